#pragma once
// The session history: per survey line, what was planned, surveyed, replayed
// and re-planned, with the survey's statistics. Its MFC archive is read by
// display programs outside this repository, so the byte layout is fixed:
// every class starts with schema 0, then its fields in a fixed order.
#include "platform/mfc/carchive.h"
#include "platform/mfc/carray.h"
#include "platform/mfc/cmap.h"
#include "platform/mfc/cstring.h"
#include "platform/win/win_types.h"

#include <cstdint>

class CSurveyLine;

namespace SessionHistory {

// The address named in the version-mismatch message; the programs set it
// from their settings at start-up.
void SetSupportAddress(const CString& address);
CString GetSupportAddress();

// Schema of every history class.
inline constexpr std::int32_t kSchema = 0;

// Entry kinds.
enum eKind : std::int32_t
{
    KIND_PLANNED = 0,
    KIND_SURVEYED = 1,
    KIND_REPLAYED = 2,
    KIND_REPLAYED_2 = 3,
    KIND_REPLANNED = 4,
};

// "Planned" ... "Re-Planned"; empty for other kinds.
CString GetKindName(int kind);
COLORREF GetKindTextColor(int kind);
COLORREF GetKindBackColor(int kind);

class CStats
{
public:
    CStats() { Clear(); }
    void Clear();
    void Serialize(CArchive& ar);

    // a: elapsed seconds, b: distance.
    void Update(double a, double b);
    // The estimate q(10 + index) as a duration from now; empty when it is 0,
    // not finite or longer than ten years either way (a damaged archive), and
    // for an index outside 0 to 4. Never throws.
    CString FormatEstimate(int index) const;

    double q[15];
    double s[2];
    std::int32_t speedSelector;
};

class CColors
{
public:
    CColors() { Clear(); }
    void Clear();
    void Serialize(CArchive& ar);

    std::int32_t c[4];
};

class CLineEvent
{
public:
    CLineEvent() { Clear(); }
    void Clear();
    void Serialize(CArchive& ar);

    SYSTEMTIME time; // UTC
    std::int32_t kind;
    double e[6]; // e[0], e[1]: position x, y
};

class CMetaData
{
public:
    CMetaData() { Clear(); }
    void Clear();
    void Serialize(CArchive& ar);

    // Duration of the entry (0 unless both times are valid), planar distance
    // (0 unless the start position is set) and their speed.
    void GetDurationDistanceSpeed(double& duration, double& distance, double& speed) const;

    std::int32_t first;
    std::int32_t kind;
    std::int32_t third;
    CLineEvent start;
    CLineEvent end;
    CString texts[6];
};

class CLine
{
public:
    CLine() { Clear(); }
    explicit CLine(const CSurveyLine& line);
    void Clear();
    void Serialize(CArchive& ar);

    // "%d %s %s" of number, text and name.
    CString GetKey() const;

    std::int32_t id;
    CString name;
    CString text;
    std::int32_t number;
    std::int32_t value;
    std::int32_t colour; // EGA index 0 to 15
    std::int32_t spare;
};

class CLineHistory
{
public:
    // Flags (not archived).
    enum : std::uint32_t
    {
        FLAG_SURVEYED = 0x1,
        FLAG_REPLAYED = 0x2,
        FLAG_REPLANNED = 0x4,
    };

    CLineHistory() = default;
    CLineHistory(const CLineHistory& other);
    CLineHistory& operator=(const CLineHistory& other);

    void Clear();
    void Serialize(CArchive& ar);

    void UpdateFlags();
    bool FindLastSurveyed(CMetaData& entry) const;
    void GetTotals(double& duration, double& distance, double& speed) const;

    CLine m_line;
    CArray<CMetaData, const CMetaData&> m_entries;
    std::uint32_t m_flags = 0;
};

class CHistory
{
public:
    CHistory() = default;
    CHistory(const CHistory& other);
    CHistory& operator=(const CHistory& other);

    void Clear();
    void Serialize(CArchive& ar);

    void AddEntry(const CLine& line, const CMetaData& entry);
    bool RemoveEntry(const CSurveyLine& line, int index);
    bool Lookup(const CSurveyLine& line, CLineHistory& history) const;

    std::int32_t m_state = 0;
    CStats m_stats;
    CColors m_colors;
    CMap<CString, const CString&, CLineHistory, const CLineHistory&> m_lines;

private:
    void MarkChanged();
};

} // namespace SessionHistory
