/*
 * Turns an integer datum shift code into an entry with its type, kind, spheroids, description and
 * accuracy. A process-wide setting picks the source: with 1, CShiftList is a cache that Find fills
 * on demand through AddFromLibrary, from the fixed table or the geodesy library; with 0, Load
 * reads a text file through ParseLine and Find only searches what was read, so Load must come
 * first. The list owns its entries, and a pointer from Find lasts until RemoveAll, a new read or
 * the end of the list. The free lookup functions at the end work on a temporary list and return
 * values, not pointers.
 */
#include "geodesy_legacy/shift_list.h"

#include "core/unicode.h"
#include "core/vlog.h"
#include "geo2/catalogue/geo2_initializer.h"
#include "geo2/catalogue/shift_method_code.h"
#include "geo2/grids/grid_model_parameters.h"
#include "geo2/items/datum_ellipsoid.h"
#include "geo2/items/datum_meridian.h"
#include "geodesy_legacy/geo_file_search.h"
#include "geodesy_legacy/geodesy_math.h"
#include "geodesy_legacy/geodetic_messages.h"
#include "geodesy_legacy/spheroid_list.h"
#include "platform/mfc/cexception.h"
#include "platform/mfc/cstdiofile.h"
#include "platform/win/codepage.h"
#include "settings/data_folders.h"

#include <atomic>
#include <cstdlib>
#include <exception>
#include <limits>

namespace {

// Shared by all lists and read again at each Load and Find, so a change also affects lists that
// already exist. Being atomic covers a single read or write, not a Load followed by a Find.
std::atomic<int> g_shiftModelSource{1};

constexpr double kShiftDegreesPerRadian = 57.29577951308232;

// The table fills this by position, so a new or moved field means changing every row.
struct sShiftRow
{
    // from and to are spheroid codes. projection is nonzero only in the two rows of type 15, and
    // there to is 0.
    int code, type, kind, count, from, to, projection;
    const char* file;
    const char* description;
    double accuracy;
};

// clang-format off
const sShiftRow kShiftTable[] = {
    {0, 0, 1, 7, 0, 0, 0, "", "Helmert 7-Parameter Transformation", 0},
    {1, 1, 1, 7, 7, 23, 0, "", "WGS84 to ED50 via ED87 (Interpolation)", 1.28},
    {51, 4, 1, 10, 2, 24, 0, "", "ETRS89 to RD (RDNAPTRANS 2000)", 0.01},
    {52, 5, 1, 10, 2, 24, 0, "", "ETRS89 to RD (RDNAPTRANS 2004)", 0.01},
    {53, 6, 1, 7, 1, 24, 0, "", "ETRS89 to OSGB36 Grid (OSTN02)", 0.1},
    {54, 7, 1, 7, 30, 24, 0, "", "ETRS89 to Irish Grid (OSi/OSNI)", 0.4},
    {55, 16, 1, 7, 1, 24, 0, "", "ETRS89 to OSGB36 Grid (OSTN15)", 0.1},
    {58, 8, 1, 10, 2, 24, 0, "", "ETRS89 to RD (RDNAPTRANS 2008)", 0.01},
    {59, 9, 1, 7, 2, 24, 0, "", "ETRS89 to RD (RDNAPTRANS 2018)", 0.01},
    {60, 20, 1, 7, 0, 0, 0, "", "Time-dependent Helmert Transformation", 0},
    {61, 11, 1, 3, 0, 0, 0, "", "Abridged Molodensky Transformation", 0},
    {100, 10, 1, 10, 0, 0, 0, "", "Molodensky 10-Parameter Transformation", 0},
    {101, 1, 1, 7, 7, 23, 0, "", "WGS84 to ED50 via ED87 (South of 62N)", 1.28},
    {157, 15, 2, 0, 7, 0, 6, "BD72LB72", "BD72/LB72 correctiegrid (Belgium)", 0.01},
    {158, 15, 2, 0, 2, 0, 14, "RDNAPTRANS", "RDNAPTRANS correctiegrid", 0.01},
    {159, 19, 1, 7, 2, 24, 0, "", "ETRS89 to Pseudo-RD (2018)", 0.01},
    {201, 1, 1, 7, 7, 23, 0, "", "WGS84 to ED50 via ED87 (OGP S&P 10)", 4.6},
};
// clang-format on

int ReadShiftInt(const CString& text)
{
    // strtoll gives 0 for text without a leading number and stops at the first character that does
    // not fit. Larger values are clamped, not wrapped: "99999999999" becomes 2147483647.
    const long long value = std::strtoll(text.GetString(), nullptr, 10);
    if (value > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

// The next ','-separated field from start; empty past the end.
CString NextShiftField(const CString& line, int& start)
{
    // A start equal to the length is still valid: it is the empty field after a trailing comma.
    // With "a,b" start goes 0, 2, 4, and 4 is past the length 3, so further calls keep giving
    // empty text.
    if (start > line.GetLength())
        return CString();
    const int comma = line.Find(',', start);
    const CString field = comma < 0 ? line.Mid(start) : line.Mid(start, comma - start);
    start = comma < 0 ? line.GetLength() + 1 : comma + 1;
    return field;
}

// The spheroid code of a model's ellipsoid: 0 for an invalid one.
int ModelSpheroid(const Vyk::geo2::datum_ellipsoid& ellipsoid, int type)
{
    // Written as a negated comparison so that a NaN axis is rejected as well. A flattening of 0, a
    // sphere, passes.
    if (!(ellipsoid.a() > 0.0) || ellipsoid.f() < 0.0)
        return 0;
    // Type 3 gets 24 whatever the ellipsoid is. GRS80 is asked before WGS84, so an ellipsoid that
    // passes both tests gets 24, not 23.
    if (type == 3 || ellipsoid.is_grs80(4, 1e-4))
        return 24;
    if (ellipsoid.is_wgs84(4, 1e-4))
        return 23;
    // This can be -1, no such spheroid in the file, which differs from the 0 for an invalid
    // ellipsoid.
    return SpheroidCodeOf(ellipsoid);
}

} // namespace

int GetShiftModelSource()
{
    return g_shiftModelSource;
}

void SetShiftModelSource(int source)
{
    g_shiftModelSource = source;
}

bool IsPrimeMeridianCode(int code)
{
    return (code >= 8901 && code <= 8920) || code == 1026;
}

bool IsBuiltInShiftCode(int code)
{
    // Keep these codes the same as those of kShiftTable. A code listed here without a row would
    // give an entry with id -1, and a row not listed here would be bypassed, as AddFromLibrary
    // would ask the geodesy library instead.
    switch (code) {
    case 0:
    case 100:
    case 60:
    case 61:
    case 1:
    case 101:
    case 201:
    case 53:
    case 55:
    case 54:
    case 51:
    case 52:
    case 58:
    case 59:
    case 159:
    case 158:
    case 157: return true;
    default: return false;
    }
}

CShiftInfo MakePrimeMeridianShiftInfo(int code)
{
    CShiftInfo info;
    // The caller recognises an unknown code by the id, which is still -1.
    if (!IsPrimeMeridianCode(code))
        return info;
    const auto meridian = Vyk::geo2::datum_meridian::from_code(code);
    info.m_nId = code;
    info.m_nType = 8900;
    info.m_nKind = 1;
    info.m_nParameterCount = 1;
    info.m_nFromSpheroid = 0;
    info.m_nToSpheroid = 0;
    info.m_nProjectionType = 0;
    info.m_strDescription = Utf8ToAnsi(meridian.name());
    // For type 8900 the accuracy field carries the longitude. The library's value is in radians
    // and is stored in degrees: 0.1 becomes about 5.73.
    info.m_dAccuracy = meridian.longitude() * kShiftDegreesPerRadian;
    return info;
}

CShiftInfo MakeShiftInfo(int code)
{
    // Prime meridians have no row in the table, so they must be taken out before the search.
    if (IsPrimeMeridianCode(code))
        return MakePrimeMeridianShiftInfo(code);
    CShiftInfo info;
    for (const auto& row : kShiftTable) {
        if (row.code != code)
            continue;
        info.m_nId = row.code;
        info.m_nType = row.type;
        info.m_nKind = row.kind;
        info.m_nParameterCount = row.count;
        info.m_nFromSpheroid = row.from;
        info.m_nToSpheroid = row.to;
        info.m_nProjectionType = row.projection;
        info.m_strFile = row.file;
        info.m_strDescription = row.description;
        info.m_dAccuracy = row.accuracy;
        break;
    }
    return info;
}

int SpheroidCodeOf(const Vyk::geo2::datum_ellipsoid& ellipsoid)
{
    // The spheroid file is read again on each call. When it cannot be opened the list is empty,
    // both searches fail and the result is -1.
    CSpheroidList list;
    list.Load();
    const int authorityCode = ellipsoid.authority().code();
    // FindByCode also compares the alternative codes, so an authority code can be found there.
    // Without a positive code the search goes straight to the axes.
    const CSpheroidInfo* info = authorityCode > 0 ? list.FindByCode(authorityCode) : nullptr;
    if (info == nullptr)
        info = list.FindByAxes(ellipsoid.a(), ellipsoid.inverse_flattening());
    return info != nullptr ? info->m_nCode : -1;
}

bool CShiftInfo::Matches(int spheroidA, int spheroidB, int id) const
{
    // Each end is tested by itself, which makes the order irrelevant: the entry 7 to 23 matches
    // the pair 23, 7. An entry with the same spheroid at both ends needs only that one in the
    // pair.
    const bool fromIn = m_nFromSpheroid == spheroidA || m_nFromSpheroid == spheroidB;
    const bool toIn = m_nToSpheroid == spheroidA || m_nToSpheroid == spheroidB;
    return fromIn && toIn && m_nId == id;
}

void CShiftInfo::SetFromModel(const Vyk::geo2::grid_model_parameters& model)
{
    const int code = model.vyk_id();
    // For these codes the fixed entry replaces everything, and the model's own names, ellipsoids
    // and accuracy are not used.
    if (IsPrimeMeridianCode(code) || IsBuiltInShiftCode(code)) {
        *this = MakeShiftInfo(code);
        return;
    }
    const std::string& fileName = model.file_name();
    m_nId = code;
    // The type comes first because the parameter count and both spheroids below depend on it.
    m_nType = Vyk::geo2::db::shift_method_code(model.method_authority().code(), fileName, 1);
    m_nKind = fileName.empty() ? 1 : 2;
    m_nParameterCount = GetShiftParameterCount(m_nType);
    m_nFromSpheroid = ModelSpheroid(model.source_ellipsoid(), m_nType);
    m_nToSpheroid = m_nType == 3 ? 0 : ModelSpheroid(model.target_ellipsoid(), m_nType);
    m_nProjectionType = 0;
    // File, description and accuracy are written only when the model supplies them, otherwise the
    // old values stay. Start from a fresh entry, as AddFromLibrary does.
    if (!fileName.empty())
        m_strFile = FindShiftFile(Utf8ToAnsi(fileName), CString());
    if (!model.name().empty()) {
        m_strDescription = Utf8ToAnsi(model.name());
    } else if (!fileName.empty()) {
        // A model without a name is described by its file's title, followed by the area in
        // parentheses when there is one.
        m_strDescription = FileTitleFromPath(Utf8ToAnsi(fileName), true);
        const std::string& area = model.area().name();
        if (!area.empty())
            m_strDescription += " (" + Utf8ToAnsi(area) + ")";
    }
    if (model.is_parameter_set(Vyk::geo2::grid_param_accuracy))
        m_dAccuracy = model.accuracy();
}

void CShiftInfo::ParseLine(const CString& line, int version)
{
    // A negative version leaves the entry at what it held before.
    if (version < 0)
        return;
    // start is moved on by each NextShiftField call, so the statements below must stay in the
    // order of the fields in the line.
    int start = 0;
    m_nId = ReadShiftInt(NextShiftField(line, start));
    const CString kind = NextShiftField(line, start);
    m_nKind = kind == "A" ? 1 : (kind == "F" ? 2 : 0);
    // In version 0 the type stays as it was, -1 in a new entry, and the parameter count is then
    // the one for -1.
    if (version > 0)
        m_nType = ReadShiftInt(NextShiftField(line, start));
    m_nFromSpheroid = ReadShiftInt(NextShiftField(line, start));
    // One field has two meanings, chosen by the type. In version 1,
    // "157,F,15,7,6,BD72LB72,Grid,0.01" gives from 7, to 0 and projection 6; with another type the
    // 6 would be the to spheroid and the projection 0.
    const int next = ReadShiftInt(NextShiftField(line, start));
    m_nToSpheroid = m_nType == 15 ? 0 : next;
    m_nProjectionType = m_nType == 15 ? next : 0;
    m_strFile = NextShiftField(line, start);
    m_strDescription = NextShiftField(line, start);
    m_dAccuracy = std::strtod(NextShiftField(line, start).GetString(), nullptr);
    if (IsPrimeMeridianCode(m_nId)) {
        // The field is packed degrees, minutes and seconds here: 2.2014025 means 2 degrees 20
        // minutes 14.025 seconds, stored as about 2.337229.
        m_dAccuracy = PackedDmsToDegrees(m_dAccuracy);
        m_nParameterCount = 1;
    } else {
        m_nParameterCount = GetShiftParameterCount(m_nType);
    }
}

void CShiftList::RemoveAll()
{
    // GetNext moves pos on before the entry is deleted. The base class frees only its nodes, so
    // the entries have to go first.
    for (POSITION pos = GetHeadPosition(); pos != nullptr;)
        delete GetNext(pos);
    CList::RemoveAll();
}

int CShiftList::Load()
{
    switch (GetShiftModelSource()) {
    // No entry is added here; Find makes them one at a time.
    case 1: EnsureGeodesyLibrary(); return HasGeo2ShiftModels() ? 1 : 0;
    case 0: return ReadFile();
    default: return 0;
    }
}

int CShiftList::IsAvailable() const
{
    switch (GetShiftModelSource()) {
    // Unlike Load, this asks without starting the geodesy library first.
    case 1: return HasGeo2ShiftModels() ? 1 : 0;
    case 0: return GeoFileExists(DefaultFilePath()) ? 1 : 0;
    default: return 0;
    }
}

CString CShiftList::DefaultFilePath()
{
    return FindGeodeticListFile(kFileName);
}

int CShiftList::ReadFile()
{
    return ReadFile(DefaultFilePath());
}

int CShiftList::ReadFile(const char* path)
{
    // The old entries go even when the file then cannot be opened.
    RemoveAll();
    CStdioFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite | CFile::typeText))
        return 0;
    try {
        CString line;
        bool haveVersion = false;
        int version = 0;
        while (file.ReadString(line)) {
            // Comments may stand before the version line. The first other line is used up as the
            // version line even if it is empty or has no 'V', so an entry placed there would not
            // be read.
            if (!haveVersion) {
                if (!line.IsEmpty() && line[0] == '#')
                    continue;
                version = !line.IsEmpty() && line[0] == 'V' ? ReadShiftInt(line.Mid(1)) : 0;
                haveVersion = true;
                continue;
            }
            if (line.IsEmpty() || line[0] == '#')
                continue;
            auto* info = new CShiftInfo;
            info->ParseLine(line, version);
            AddTail(info);
        }
    } catch (CException* error) {
        VLog::PrintEx(VLog::AllowMessageBox, VLog::Error, "%s", error->GetErrorMessage().GetString());
        // MFC throws its exceptions by pointer, and the handler has to delete them. Abort then
        // closes the file without throwing again.
        error->Delete();
        file.Abort();
        return 0;
    }
    file.Close();
    return 1;
}

CShiftInfo* CShiftList::Find(int code)
{
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        CShiftInfo* info = GetNext(pos);
        // With duplicate codes the entry nearest the head wins, which for a file is the earlier
        // line.
        if (info->m_nId == code)
            return info;
    }
    // A made entry is appended, so the next lookup finds it in the loop. A code that the library
    // does not know leaves no entry and is asked for again each time.
    return GetShiftModelSource() == 1 ? AddFromLibrary(code) : nullptr;
}

int CShiftList::GetIdAndType(int code, int& id, int& type)
{
    const CShiftInfo* info = Find(code);
    id = info ? info->m_nId : -1;
    type = info ? info->m_nType : -1;
    return info ? 1 : 0;
}

int CShiftList::GetInfo(int code, int& id, int& type, int& kind, int& count)
{
    const CShiftInfo* info = Find(code);
    id = info ? info->m_nId : -1;
    type = info ? info->m_nType : -1;
    kind = info ? info->m_nKind : -1;
    count = info ? info->m_nParameterCount : GetShiftParameterCount(-1);
    return info ? 1 : 0;
}

int CShiftList::GetIdAndType(int code, std::int16_t& id, std::int16_t& type)
{
    int fullId = 0, fullType = 0;
    const int result = GetIdAndType(code, fullId, fullType);
    // Values must lie within -32768 to 32767 to come through the cast unchanged.
    id = static_cast<std::int16_t>(fullId);
    type = static_cast<std::int16_t>(fullType);
    return result;
}

int CShiftList::GetInfo(int code, std::int16_t& id, std::int16_t& type, std::int16_t& kind, std::int16_t& count)
{
    int fullId = 0, fullType = 0, fullKind = 0, fullCount = 0;
    const int result = GetInfo(code, fullId, fullType, fullKind, fullCount);
    id = static_cast<std::int16_t>(fullId);
    type = static_cast<std::int16_t>(fullType);
    kind = static_cast<std::int16_t>(fullKind);
    count = static_cast<std::int16_t>(fullCount);
    return result;
}

CShiftInfo* CShiftList::AddFromLibrary(int code)
{
    // Table codes are served without starting the geodesy library, so they work even when it holds
    // no models.
    if (IsPrimeMeridianCode(code) || IsBuiltInShiftCode(code)) {
        auto* info = new CShiftInfo(MakeShiftInfo(code));
        AddTail(info);
        return info;
    }
    try {
        EnsureGeodesyLibrary();
        const auto model = Vyk::geo2::instance().shift_models()->from_id(code);
        if (!model)
            return nullptr;
        // The unique_ptr frees the entry if SetFromModel or AddTail throws. It is released only
        // once the list holds the pointer.
        auto info = std::make_unique<CShiftInfo>();
        info->SetFromModel(*model);
        AddTail(info.get());
        return info.release();
    } catch (const std::exception& error) {
        // A library failure looks to the caller like an unknown code: null, with only a debug line
        // in the log.
        VLog::Print(VLog::Debug, "Shift model %d: %s", code, error.what());
        return nullptr;
    }
}

namespace {

// A list for one lookup, loaded as the source says.
const CShiftInfo* LookUpShiftModel(CShiftList& list, int modelId)
{
    // The result of Load is ignored on purpose of the lookup: with source 1 table codes are found
    // regardless, and with source 0 a failed read simply finds nothing.
    list.Load();
    return list.Find(modelId);
}

} // namespace

CString ShiftModelDescription(int modelId)
{
    // The list must outlive info, which points into it. The text is copied into the result before
    // the list deletes its entries.
    CShiftList list;
    const CShiftInfo* info = LookUpShiftModel(list, modelId);
    return info ? info->m_strDescription : CString();
}

CString ShiftModelFileName(int modelId)
{
    CShiftList list;
    const CShiftInfo* info = LookUpShiftModel(list, modelId);
    return info ? info->m_strFile : CString();
}

double ShiftModelAccuracy(int modelId)
{
    CShiftList list;
    const CShiftInfo* info = LookUpShiftModel(list, modelId);
    // An unknown model gives 0.0, the same as an entry whose accuracy is 0.
    return info ? info->m_dAccuracy : 0.0;
}

CString ShiftModelLabel(int modelId, int optionType, bool useDescription)
{
    if (optionType == 8900 || useDescription)
        return ShiftModelDescription(modelId);
    // This path does not look at modelId and loads no list.
    return GetShiftTypeName(optionType);
}
