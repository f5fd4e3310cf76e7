#pragma once
// Monitor settings as the acquisition program publishes them in
// "MONITOR_SETT" and the relay server sends them on (message 25): a list of
// dynamic moon pool, seabed collision and layback tolerance monitors, each
// behind its kind number. The serialised form is the shared-memory content
// and the wire payload, byte for byte. Not synchronised: whoever shares one
// between threads guards it.
#include "core/serializable.h"
#include "survey/unique_ptr_with_id_container.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Vyk::Monitor {

enum eMonitorSettingsType : std::int32_t {
    MONITOR_SETTINGS_DYNAMIC_MOON_POOL = 6,
    MONITOR_SETTINGS_SEABED_COLLISION = 7,
    MONITOR_SETTINGS_LAYBACK_TOLERANCE = 8,
};

// The common part of every monitor settings record: id (0 = not assigned)
// and name.
class CMonitorSettings : public ISerializable
{
public:
    ~CMonitorSettings() override = default;

    void serialize_to(IArchive& archive, unsigned flags) const override;
    // Resets the record, then reads the common part. Throws IArchiveException
    // code 7 for a version other than 1 and for data that ends early.
    void serialize_from(IArchive& archive) override;
    // Back to the defaults of the kind, name and id included. Never fails.
    virtual void Reset();
    virtual std::int32_t GetType() const = 0;
    virtual std::int32_t GetCategory() const = 0;
    // Doubles compare exactly. Never fails.
    virtual bool IsEqual(const CMonitorSettings& other) const = 0;
    virtual bool IsDifferent(const CMonitorSettings& other) const { return !IsEqual(other); }
    // False when other is of another kind (see each kind for what then
    // changes). Throws std::bad_alloc only.
    virtual bool CopyFrom(const CMonitorSettings& other) = 0;

    std::uint32_t GetId() const { return m_id; }
    void SetId(std::uint32_t id) { m_id = id; }
    std::string GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }

protected:
    bool CommonEqual(const CMonitorSettings& other) const;

private:
    std::uint32_t m_id = 0;
    std::string m_name;
};

class CDynamicMoonPoolSettings : public CMonitorSettings
{
public:
    void serialize_to(IArchive& archive, unsigned flags) const override;
    // Throws IArchiveException code 7 for a kind version other than 1 and for
    // data that ends early; an entry count beyond the bytes left fails before
    // reading the entries. An entry whose key repeats replaces the earlier one.
    void serialize_from(IArchive& archive) override;
    void Reset() override;
    std::int32_t GetType() const override { return MONITOR_SETTINGS_DYNAMIC_MOON_POOL; }
    std::int32_t GetCategory() const override { return 1; }
    bool IsEqual(const CMonitorSettings& other) const override;
    // Other kinds: false, this record then holds its defaults with the
    // other's name and id.
    bool CopyFrom(const CMonitorSettings& other) override;

    std::int32_t GetFirstId() const { return m_firstId; }
    void SetFirstId(std::int32_t value) { m_firstId = value; }
    std::int32_t GetSecondId() const { return m_secondId; }
    void SetSecondId(std::int32_t value) { m_secondId = value; }
    const std::string& GetFilePath() const { return m_filePath; }
    void SetFilePath(const std::string& path) { m_filePath = path; }
    // The file name of FilePath up to its first dot ("moon" for
    // C:\dir\moon.pool.txt); "" when the path has no separator ("\" or "/")
    // or the name no dot. Never fails.
    std::string GetFileBaseName() const;

    // Sets or replaces the entry of key. Never fails beyond std::bad_alloc.
    void SetEntry(double key, double value) { m_tableEntries[key] = value; }
    // False when index is not below the entry count. Never fails.
    bool GetEntry(std::size_t index, double& key, double& value) const;
    const std::map<double, double>& GetTableEntries() const { return m_tableEntries; }

private:
    std::int32_t m_firstId = -1;
    std::int32_t m_secondId = -1;
    std::string m_filePath;
    std::map<double, double> m_tableEntries;
};

// The surface statistics a seabed collision monitor may use, by number: names
// ("Average"), suffixes (" (Average)") and the order in which they are
// offered (4, 0, 2, 1, 3; 4 has neither name nor suffix). Never fails.
struct SurfaceNames
{
    static const std::map<std::uint16_t, std::string>& Names();
    static const std::map<std::uint16_t, std::string>& Suffixes();
    static const std::array<std::uint16_t, 5>& Order();
};

class CSeabedCollisionSettings : public CMonitorSettings
{
public:
    void serialize_to(IArchive& archive, unsigned flags) const override;
    // Throws IArchiveException code 7 for a kind version other than 1 and for
    // data that ends early. A SurfacePath with the extension ".grd" (any case)
    // that names nothing on this computer is moved to the ".statgrid" file
    // beside it (load_statgrid): that path and the layer + 1 when the grid has
    // it, else "" or -1; a grid that does not open does not fail the read.
    void serialize_from(IArchive& archive) override;
    void Reset() override;
    std::int32_t GetType() const override { return MONITOR_SETTINGS_SEABED_COLLISION; }
    std::int32_t GetCategory() const override { return 1; }
    bool IsEqual(const CMonitorSettings& other) const override;
    // Other kinds: false, this record then holds its defaults with the
    // other's name and id.
    bool CopyFrom(const CMonitorSettings& other) override;

    std::int32_t GetFirstId() const { return m_firstId; }
    void SetFirstId(std::int32_t value) { m_firstId = value; }
    double GetParameter() const { return m_parameter; }
    void SetParameter(double value) { m_parameter = value; }
    const std::string& GetSurfacePath() const { return m_surfacePath; }
    void SetSurfacePath(const std::string& path) { m_surfacePath = path; }
    std::int32_t GetSurfaceLayer() const { return m_surfaceLayer; }
    void SetSurfaceLayer(std::int32_t layer) { m_surfaceLayer = layer; }
    std::uint16_t GetSurfaceKind() const { return m_surfaceKind; }
    void SetSurfaceKind(std::uint16_t kind) { m_surfaceKind = kind; }
    std::int32_t GetSecondId() const { return m_secondId; }
    void SetSecondId(std::int32_t value) { m_secondId = value; }
    // The text after the last separator ("\" or "/") of SurfacePath; "" when
    // it has none. Never fails.
    std::string GetSurfaceFileName() const;

private:
    std::int32_t m_firstId = -1;
    double m_parameter = 60.0;
    std::string m_surfacePath;
    std::int32_t m_surfaceLayer = -1;
    std::uint16_t m_surfaceKind = 2;
    std::int32_t m_secondId = -1;
};

struct ToleranceTable
{
    std::string FirstFile;
    std::string SecondFile;
    // x -> (first value, second value).
    std::map<double, std::pair<double, double>> TolerancePoints;
};

class CLaybackToleranceSettings : public CMonitorSettings
{
public:
    void serialize_to(IArchive& archive, unsigned flags) const override;
    // Throws IArchiveException code 7 for data that ends early, and when a
    // table or point count is beyond the bytes left. A kind version above 1
    // stops reading without an error: the kind fields keep their defaults
    // and the bytes after the version are left to the next reader.
    void serialize_from(IArchive& archive) override;
    void Reset() override;
    std::int32_t GetType() const override { return MONITOR_SETTINGS_LAYBACK_TOLERANCE; }
    std::int32_t GetCategory() const override { return 2; }
    // The tables' FirstFile and SecondFile are not compared.
    bool IsEqual(const CMonitorSettings& other) const override;
    // Other kinds: false with nothing changed.
    bool CopyFrom(const CMonitorSettings& other) override;

    double GetParameter() const { return m_parameter; }
    void SetParameter(double value) { m_parameter = value; }
    std::int32_t GetFirstId() const { return m_firstId; }
    void SetFirstId(std::int32_t value) { m_firstId = value; }
    std::int32_t GetFirstNumber() const { return m_firstNumber; }
    void SetFirstNumber(std::int32_t value) { m_firstNumber = value; }
    std::int32_t GetSecondNumber() const { return m_secondNumber; }
    void SetSecondNumber(std::int32_t value) { m_secondNumber = value; }
    std::int32_t GetSecondId() const { return m_secondId; }
    void SetSecondId(std::int32_t value) { m_secondId = value; }
    const std::string& GetText() const { return m_text; }
    void SetText(const std::string& text) { m_text = text; }

    // Each addresses the table of key and creates an empty one when there is
    // none, the getters included. Never fail beyond std::bad_alloc.
    std::string GetFirstFile(double key);
    std::string GetSecondFile(double key);
    void SetFirstFile(double key, const std::string& path);
    void SetSecondFile(double key, const std::string& path);
    std::map<double, std::pair<double, double>> GetTolerancePoints(double key);
    void SetTolerancePoints(double key, const std::map<double, std::pair<double, double>>& points);
    const std::map<double, ToleranceTable>& GetToleranceTables() const { return m_tables; }

    // Reads a tolerance text file (a header line, then "x,a,b" lines in mode
    // 0, "x,a" in mode 1 for the first values, "x,b" in mode 2 for the second
    // values) into the table of key; lines that do not parse are skipped.
    // Returns false, changing nothing, when the file cannot be opened.
    bool ReadToleranceFile(const std::string& path, int mode, double key);

private:
    double m_parameter = 0.0;
    std::int32_t m_firstId = -1;
    std::int32_t m_firstNumber = 0;
    std::int32_t m_secondNumber = 0;
    std::int32_t m_secondId = -1;
    std::string m_text;
    std::map<double, ToleranceTable> m_tables;
};

// A new record of kind 6, 7 or 8 with its defaults; null for any other kind.
// Throws std::bad_alloc only.
std::unique_ptr<CMonitorSettings> CreateMonitorSettings(std::int32_t kind);

class CMonitorSettingsCollection : public ISerializable
{
public:
    using Records = CUniquePtrWithIdContainer<CMonitorSettings>::container_type;

    ~CMonitorSettingsCollection() override = default;

    void serialize_to(IArchive& archive, unsigned flags) const override;
    // Clears, then reads. Throws IArchiveException code 7 for a version other
    // than 1, a kind without a record ("Unsupported object type in ..."), a
    // count beyond the bytes left and data that ends early, or what a record
    // raises. Records read before the failure stay, the failing one is
    // discarded.
    void serialize_from(IArchive& archive) override;

    // Destroys every record. Never fails.
    void Clear() { m_records.clear(); }
    // Appends the record (ownership passes) and returns its id; id 0 first
    // becomes NextFreeId. A nonzero id is kept even when another record has
    // it. Throws std::bad_alloc only.
    std::uint32_t Add(std::unique_ptr<CMonitorSettings> record);
    // Destroys the first record with that id; false when none has it.
    bool Remove(std::uint32_t id);
    // The first record with that id (still owned here), or null.
    CMonitorSettings* Find(std::uint32_t id) const;
    // Null when index is not below the count.
    CMonitorSettings* At(std::size_t index) const;
    std::size_t GetCount() const { return m_records.size(); }
    const Records& GetRecords() const { return m_records.Items(); }
    // The lowest id from 1 upwards that no record has. Never fails.
    std::uint32_t NextFreeId() const { return m_records.NextFreeId(); }
    // "New Monitor", or "New Monitor n" with the first n from 1 that no record
    // is named. Never fails beyond std::bad_alloc.
    std::string MakeNewMonitorName() const;
    // Replaces the records by copies of the given ones, ids and names
    // included. Throws std::bad_alloc only.
    void CopyFrom(const Records& records);
    bool IsEqual(const CMonitorSettingsCollection& other) const;
    bool IsDifferent(const CMonitorSettingsCollection& other) const { return !IsEqual(other); }

private:
    CUniquePtrWithIdContainer<CMonitorSettings> m_records;
};

} // namespace Vyk::Monitor
