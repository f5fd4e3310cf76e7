#pragma once
// The datum shift methods of the older library, by integer code. With the
// model source 1 (the programs' setting) a list starts empty and each lookup
// of a new code makes its entry: built-in and prime-meridian codes from a
// fixed table, every other code from the geodesy library's shift model list.
// With source 0 the list is read once from "SHIFTS.DAT":
//   '#' lines, then a version line ("V<n>", else version 0), then one entry
//   per line that is neither empty nor a comment, fields separated by ',':
//   id, kind letter ("A" parameters, "F" file), [type: version > 0 only],
//   from spheroid, to spheroid (the projection type for type 15), file,
//   description, accuracy. A prime meridian's accuracy field is its packed
//   sexagesimal longitude (DDD.MMSSsss). Numbers are read leniently; no line
//   is rejected.
#include "platform/mfc/clist.h"
#include "platform/mfc/cobject.h"
#include "platform/mfc/cstring.h"

#include <cstdint>

namespace Vyk::geo2 {
class datum_ellipsoid;
class grid_model_parameters;
} // namespace Vyk::geo2

// The fields of a shift method, with their defaults.
struct sShiftInfoFields
{
    int m_nId = -1;
    int m_nType = -1; // the older shift type; 8900 a prime meridian
    int m_nKind = -1; // 1 parameters, 2 a file
    int m_nParameterCount = 0;
    int m_nFromSpheroid = -1; // spheroid codes of SPHEROID.DAT; 0 none
    int m_nToSpheroid = -1;
    int m_nProjectionType = -1; // type 15: the projection the grid belongs to
    CString m_strFile;
    CString m_strDescription;
    double m_dAccuracy = 0.0; // metres; a prime meridian's longitude in degrees
};

class CShiftInfo : public CObject, public sShiftInfoFields
{
public:
    CShiftInfo() = default;
    CShiftInfo(const CShiftInfo& other) : CObject(), sShiftInfoFields(other) {}
    CShiftInfo& operator=(const CShiftInfo& other)
    {
        sShiftInfoFields::operator=(other);
        return *this;
    }

    // Back to the defaults.
    void Clear() { sShiftInfoFields::operator=(sShiftInfoFields()); }
    // Both spheroids among a and b (either order) and the id equal.
    bool Matches(int spheroidA, int spheroidB, int id) const;
    // The entry of a geodesy-library model (see the source for the rules).
    void SetFromModel(const Vyk::geo2::grid_model_parameters& model);
    // One line of "SHIFTS.DAT" in that file's version.
    void ParseLine(const CString& line, int version);
};

// The fixed table; the default entry for any other code.
CShiftInfo MakeShiftInfo(int code);
// The prime meridian's entry (name and longitude of the built-in meridian);
// the default entry for any other code.
CShiftInfo MakePrimeMeridianShiftInfo(int code);
bool IsPrimeMeridianCode(int code); // 8901..8920, 1026
bool IsBuiltInShiftCode(int code);
// The spheroid code of a geodesy-library ellipsoid: by its authority code,
// else by its axes, in the default SPHEROID.DAT; -1 when none.
int SpheroidCodeOf(const Vyk::geo2::datum_ellipsoid& ellipsoid);

// 1 in the programs (the geodesy library), 0 "SHIFTS.DAT"; tests set it.
int GetShiftModelSource();
void SetShiftModelSource(int source);

class CShiftList : public CList<CShiftInfo*, CShiftInfo*>
{
public:
    static constexpr const char* kFileName = "SHIFTS.DAT";

    CShiftList() : CList(10) {}
    ~CShiftList() override { RemoveAll(); }
    CShiftList(const CShiftList&) = delete;
    CShiftList& operator=(const CShiftList&) = delete;

    // Deletes every entry.
    void RemoveAll();
    // Source 1: starts the geodesy library once and answers whether it holds
    // shift models (the list is unchanged); source 0: ReadFile.
    int Load();
    int IsAvailable() const;
    // "SHIFTS.DAT" of the current folder, else of data folder 23: 1 after a
    // complete read; 0 when it cannot be opened or reading fails (logged with
    // a message box where boxes are on; what was read stays).
    int ReadFile();
    int ReadFile(const char* path);
    static CString DefaultFilePath();

    // The first entry of the code; with source 1 a missing one is made
    // (AddFromLibrary). Null when none.
    CShiftInfo* Find(int code);
    // 1 with the fields, else 0 with -1 (count: that of type -1, 7).
    int GetIdAndType(int code, int& id, int& type);
    int GetInfo(int code, int& id, int& type, int& kind, int& count);
    int GetIdAndType(int code, std::int16_t& id, std::int16_t& type);
    int GetInfo(int code, std::int16_t& id, std::int16_t& type, std::int16_t& kind, std::int16_t& count);
    // The table's entry, or the library model's; appended. Null when neither knows it.
    CShiftInfo* AddFromLibrary(int code);
};

// Each loads a shift list and looks the model up.
CString ShiftModelDescription(int modelId);
CString ShiftModelFileName(int modelId);
double ShiftModelAccuracy(int modelId);
// The description for option type 8900 or with useDescription; else the
// shift type name of the option type.
CString ShiftModelLabel(int modelId, int optionType, bool useDescription);
