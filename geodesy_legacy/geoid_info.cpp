/*
 * Translates the numeric codes of height models to and from text, and builds model records from an
 * id, from the geodesy library or from XML. InitFromId is the main path: it sets defaults, then
 * either takes a built-in record or loads one from the source chosen by a process-wide setting,
 * reads the grid file's header and counts the grid cells. The parsers and name functions share the
 * code tables, while the range tests further down rely on how those codes are grouped. Rows,
 * Columns and Cells are derived from the extents, so UpdateGridSize has to run after the extents
 * change.
 */
#include "geodesy_legacy/geoid_info.h"

#include "core/file_functions.h"
#include "core/unicode.h"
#include "geo2/catalogue/geo2_initializer.h"
#include "geo2/grids/grid_model_parameters.h"
#include "geo2/items/datum_ellipsoid.h"
#include "geodesy_legacy/geo_file_search.h"
#include "geodesy_legacy/geodetic_messages.h"
#include "settings/project_settings.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>

// survey/navigation.h's rounding, declared alone: that header's constants
// clash with this library's own in its unity translation unit.
int RoundToInt(double x);

namespace {

// 1 loads from the geodesy library, 0 from XML; with another value Load and Save both fail. It is
// shared by all records and atomic, so threads may read it while another sets it.
std::atomic<int> g_heightModelSource{1};

// One line of a code table. Lookups by code fall back to a table's first row, so that row must be
// the wanted default.
struct sGeoidCodeRow
{
    int code;
    const char* name;
    const char* description;
};

// clang-format off
const sGeoidCodeRow kCalcOptionRows[] = {
    {0, "manual", "manual geoid height value"},
    {1, "dll", "(internal or external) DLL"},
    {10, "bilinear", "linear interpolation in grid"},
    {11, "spline", "spline interpolation in grid"},
    {12, "potent", "potential coefficient model"},
    {13, "clenqt", "potential coefficient function"},
    {30, "line", "linear interpolation lines"},
    {31, "pro", "ZurarUdadi project support"},
    {32, "tin", "triangulated irregular network"},
};

// Codes have gaps, so rows are searched and not indexed. The tens carry meaning for the
// Is...FileOption tests: 10 to 19 geographic, 20 to 26 grid coordinates, 30 to 35 lines, 40 to 42
// TIN. A new code must fit its group or those tests need a change.
const sGeoidCodeRow kFileOptionRows[] = {
    {0, "manual", "manual geoid height value"},
    {1, "geodll", "(internal or external) DLL based on geographicals"},
    {2, "griddll", "(internal or external) DLL based on grid coordinates"},
    {3, "linedll", "(internal or external) DLL based on grid coordinates"},
    {10, "lldlld", "min lat, max lat, del lat, min lon, max lon, del lon"},
    {11, "lllldd", "min lat, max lat, min lon, max lon, del lat, del lon"},
    {12, "ife", "binary (Institut fuer Erdmessung, Hannover, Germany)"},
    {13, "ngs", "binary (National Geodetic Survey, Silver Spring, MD, USA)"},
    {14, "llh", "ASCII lat lon height per line without min max information"},
    {15, "ausgeoid", "ASCII height lat lon (AUSGeoid format, Geoscience Australia)"},
    {16, "nga", "binary (National Geospatial-Intelligence Agency (GEOINT), USA)"},
    {17, "nrcan", "binary (Natural Resources Canada, Ottawa, Ontario, Canada)"},
    {18, "ign", "ASCII height precision with min max information (IGN, France)"},
    {19, "dsbb", "binary Surfer grid file (Golden Software, Golden, CO, USA)"},
    {20, "eednnd", "min east, max east, del east, min north, max north, del north"},
    {21, "eenndd", "min east, max east, min north, max north, del east, del north"},
    {22, "enh", "ASCII east north height per line without min max information"},
    {23, "OSTN02", "ASCII east north height (OSTNO2 format, Ordnance Survey UK)"},
    {24, "OSGM02", "ASCII east north height (OSGMO2 format, Ordnance Survey UK)"},
    {25, "xxdyyd", "min x, max x, del x, min y, max y, del y (local grid)"},
    {26, "xxyydd", "min x, max x, min y, max y, del x, del y (local grid)"},
    {27, "nvt2", "binary (Natural Resources Canada, Ottawa, Ontario, Canada)"},
    {28, "gtx", "manual geoid height value"},
    {30, "line", "survey line coordinates from ASCII east north height"},
    {31, "pro", "survey line coordinates from ZurarUdadi project file"},
    {32, "vyk", "survey line coordinates from serialized archive file"},
    {33, "simrad", "survey line coordinates (Kongsberg Simrad, Germany)"},
    {34, "sz", "survey line coordinates (SZ Dateien, Germany)"},
    {35, "csv", "survey line coordinates (BMVIT, Austria, Profil2000)"},
    {40, "tin", "TIN triangle mesh from ASCII east north height"},
    {41, "pro", "TIN triangle mesh from ZurarUdadi project file"},
    {42, "zkfvom", "TIN triangle mesh from Vyk Zelvo graphics file"},
};

// Codes 0 and 1 are angular, 2 and 3 linear, as IsLinearFileUnit expects. The grid model numbers
// the same units from 1.
const sGeoidCodeRow kFileUnitRows[] = {
    {0, "degrees", "latitude longitude in degrees"},
    {1, "seconds", "latitude longitude in seconds"},
    {2, "meters", "eastings northings in meters"},
    {3, "units", "eastings northings in units"},
};

const sGeoidCodeRow kStatusRows[] = {
    {0, "fixed", "Fixed"},
    {1, "enabled", "Enabled"},
    {2, "disabled", "Disabled"},
    {3, "invalid", "Invalid"},
};
// clang-format on

template <std::size_t N>
const sGeoidCodeRow& GeoidCodeRow(const sGeoidCodeRow (&rows)[N], int code)
{
    // An unknown code gives the first row instead of an error, so the reference returned is always
    // valid.
    for (const sGeoidCodeRow& row : rows)
        if (row.code == code)
            return row;
    return rows[0];
}

// "pro" stands for the project's own model files: it reads as the first three
// characters of the project geoid file extension (normally "zkf").
CString ReplaceProOption(const CString& text)
{
    // Other text passes through unchanged. With the extension "zkfvom", "pro" becomes "zkf", which
    // ParseCalcOption turns into 32 and ParseFileOption into 42.
    if (text.CompareNoCase("pro") != 0)
        return text;
    return GetProjectGeoidFileExt().Left(3);
}

// Both are negative to stay apart from 0, which stands for the survey datum.
constexpr int kWgs84FileDatum = -2;
constexpr int kGrs80FileDatum = -3;

} // namespace

int GetHeightModelSource()
{
    return g_heightModelSource.load();
}

void SetHeightModelSource(int source)
{
    g_heightModelSource.store(source);
}

CString HeightModelStatusName(int status)
{
    // Without the test an unknown status such as 7 would fall back to the first row and read as
    // "fixed"; mapped to 3 it reads as "invalid".
    return GeoidCodeRow(kStatusRows, IsKnownStatus(status) ? status : 3).name;
}

CString HeightModelStatusLabel(int status)
{
    return GeoidCodeRow(kStatusRows, IsKnownStatus(status) ? status : 3).description;
}

// Unrecognised or empty text gives 3, so a damaged status never turns a model on.
int ParseHeightModelStatus(const CString& text)
{
    for (const sGeoidCodeRow& row : kStatusRows)
        if (text.CompareNoCase(row.name) == 0)
            return row.code;
    return 3;
}

CString CalcOptionName(int code)
{
    return GeoidCodeRow(kCalcOptionRows, code).name;
}

CString CalcOptionDescription(int code)
{
    return GeoidCodeRow(kCalcOptionRows, code).description;
}

int ParseCalcOption(const CString& text)
{
    const CString option = ReplaceProOption(text);
    if (option.IsEmpty())
        return 0;
    // Row 0 is left out because 0 is also the result for no match. "pro" reaches 31 only if the
    // project extension itself begins with "pro".
    for (const sGeoidCodeRow& row : kCalcOptionRows)
        if (row.code != 0 && option.CompareNoCase(row.name) == 0)
            return row.code;
    if (option.CompareNoCase("zkf") == 0 || option.CompareNoCase("zkfvom") == 0)
        return 32;
    return 0;
}

CString FileOptionName(int code)
{
    return GeoidCodeRow(kFileOptionRows, code).name;
}

CString FileOptionDescription(int code)
{
    return GeoidCodeRow(kFileOptionRows, code).description;
}

int ParseFileOption(const CString& text)
{
    const CString option = ReplaceProOption(text);
    if (option.IsEmpty())
        return 0;
    // The table's name for code 1 is "geodll", so the plain "dll" needs its own test. "zkf"
    // likewise is an alias of the "zkfvom" row.
    if (option.CompareNoCase("dll") == 0)
        return 1;
    if (option.CompareNoCase("zkf") == 0)
        return 42;
    // The first row of a name wins: "pro" gives 31, never 41.
    for (const sGeoidCodeRow& row : kFileOptionRows)
        if (option.CompareNoCase(row.name) == 0)
            return row.code;
    return 0;
}

CString FileUnitName(int code)
{
    return GeoidCodeRow(kFileUnitRows, code).name;
}

CString FileUnitDescription(int code)
{
    return GeoidCodeRow(kFileUnitRows, code).description;
}

int ParseFileUnit(const CString& text)
{
    for (const sGeoidCodeRow& row : kFileUnitRows)
        if (text.CompareNoCase(row.name) == 0)
            return row.code;
    return 0;
}

CString FileTypeName(int code)
{
    return code == 0x8000 ? "binary" : "text";
}

CString FileTypeDescription(int code)
{
    return code == 0x8000 ? "Binary Data" : "ASCII Text";
}

// Anything but "binary" counts as text, including an empty string, and gives 0x4000.
int ParseFileType(const CString& text)
{
    return text.CompareNoCase("binary") == 0 ? 0x8000 : 0x4000;
}

// The survey datum has an empty name, which ParseFileDatum reads back as 0.
CString FileDatumName(int code)
{
    if (code == kGrs80FileDatum)
        return "GRS80";
    return code == kWgs84FileDatum ? "WGS84" : "";
}

CString FileDatumDescription(int code)
{
    if (code == kGrs80FileDatum)
        return "GRS80 Datum";
    return code == kWgs84FileDatum ? "WGS84 Datum" : "Survey Datum";
}

int ParseFileDatum(const CString& text)
{
    if (text.IsEmpty())
        return 0;
    // Plain "ITRF" means WGS84, but with a suffix, as in "ITRF2000", it means GRS80. The exact
    // match must therefore come before the four-character prefix test below.
    if (text.CompareNoCase("WGS84") == 0 || text.CompareNoCase("ITRF") == 0)
        return kWgs84FileDatum;
    CString upper = text;
    upper.MakeUpper();
    if (upper.Left(4) == "ITRF" || upper == "GRS80" || upper == "NAD83" || upper == "ETRS89")
        return kGrs80FileDatum;
    return 0;
}

int CalcOptionFromGridModel(int interpolation)
{
    switch (interpolation) {
    case 1: return 11;
    case 2: return 32;
    default: return 10;
    }
}

// The two numberings are unrelated, so each pair is listed: 4 becomes 16, 9 becomes 28. Formats
// without a case, such as 6 and 8, fall back to 10.
int FileOptionFromGridModel(int fileFormat)
{
    switch (fileFormat) {
    case 0: return 10;
    case 1: return 11;
    case 2: return 12;
    case 3: return 13;
    case 4: return 16;
    case 5: return 17;
    case 7: return 19;
    case 9: return 28;
    case 10: return 20;
    case 11: return 21;
    case 20: return 42;
    default: return 10;
    }
}

// Shifts 1 to 4 down to 0 to 3, so 3 becomes 2, meters. Values outside that range give 0, degrees.
int FileUnitFromGridModel(int fileUnit)
{
    return fileUnit >= 1 && fileUnit <= 4 ? fileUnit - 1 : 0;
}

// The argument is ignored: a grid model's file counts as binary whatever its shift kind.
int FileTypeFromGridModel(int)
{
    return 0x8000;
}

int FileDatumFromGridModel(const Vyk::geo2::grid_model_parameters& model)
{
    // The two ellipsoids are almost identical, so the order decides: if both tests pass, WGS84
    // wins. Neither gives 0, the survey datum.
    if (model.source_ellipsoid().is_wgs84(4, 1e-4))
        return kWgs84FileDatum;
    if (model.source_ellipsoid().is_grs80(4, 1e-4))
        return kGrs80FileDatum;
    return 0;
}

// Must match the cases of MakeBuiltIn. An id listed only here would come back from there without
// its Id set.
bool IsBuiltInHeightModelId(int id)
{
    return id == 0 || id == 1 || id == 900 || id == 1000 || id == 1900;
}

// With strict 0 either of the two datums is accepted, so this and IsGrs80FileDatum then give the
// same answer.
bool IsWgs84FileDatum(int datum, int strict)
{
    return datum == kWgs84FileDatum || (strict == 0 && datum == kGrs80FileDatum);
}

bool IsGrs80FileDatum(int datum, int strict)
{
    return datum == kGrs80FileDatum || (strict == 0 && datum == kWgs84FileDatum);
}

// The plain opposite of linear, so an unknown unit counts as angular.
bool IsAngularFileUnit(int unit)
{
    return !IsLinearFileUnit(unit);
}

bool IsLinearFileUnit(int unit)
{
    return unit == 2 || unit == 3;
}

// 27 and 28 are geographic grids although they lie beyond the grid coordinate range 20 to 26.
bool IsGeographicFileOption(int option)
{
    return option == 0 || option == 1 || (option >= 10 && option <= 19) || option == 27 || option == 28;
}

bool IsGridCoordinateFileOption(int option)
{
    return option == 2 || (option >= 20 && option <= 26);
}

bool IsLineFileOption(int option)
{
    return option == 3 || (option >= 30 && option <= 35);
}

bool IsTinFileOption(int option)
{
    return option >= 40 && option <= 42;
}

// Each DLL option also belongs to a coordinate family: 1 is geographic, 2 grid coordinates, 3
// lines. Callers that treat DLLs apart must test this first.
bool IsDllFileOption(int option)
{
    return option >= 1 && option <= 3;
}

bool IsDllCalcOption(int option)
{
    return option == 1;
}

bool IsLinearCalcOption(int option)
{
    return option == 0 || option == 10 || option == 30;
}

bool IsDllOrSplineCalcOption(int option)
{
    return option == 1 || option == 11;
}

bool IsLineCalcOption(int option)
{
    return option == 30 || option == 31;
}

bool IsTinCalcOption(int option)
{
    return option == 32;
}

// 31 is also a line option and 32 the TIN option. ResolveModelFile searches the project for the
// files of these two.
bool IsProjectFileCalcOption(int option)
{
    return option == 31 || option == 32;
}

bool IsTinModelFile(const CString& fileName)
{
    const CString ext = GetExtension(fileName, FALSE);
    return ext.CompareNoCase("zkfvom") == 0 || ext.CompareNoCase("zkf") == 0 || ext.CompareNoCase("pro") == 0;
}

bool IsProjectModelFile(const CString& fileName)
{
    return GetExtension(fileName, FALSE).CompareNoCase("pro") == 0;
}

bool IsFixedStatus(int status)
{
    return status == 0;
}

// 3 is deliberately outside, although it has a table row: it is the value that unknown statuses
// are mapped to.
bool IsKnownStatus(int status)
{
    return status >= 0 && status <= 2;
}

bool IsActiveStatus(int status)
{
    return status == 0 || status == 1;
}

// Not the opposite of IsActiveStatus: a status such as 7 or -1 is neither.
bool IsInactiveStatus(int status)
{
    return status == 2 || status == 3;
}

bool IsInvalidStatus(int status)
{
    return status == 3;
}

bool IsValidHeightModelId(int id)
{
    return id >= 0;
}

CGeoidInfo::CGeoidInfo(const Vyk::geo2::grid_model_parameters& model)
{
    AssignGridModel(model);
}

// CObject cannot be copied, so its part is built afresh and only the fields are taken over. The
// grid counts are worked out again from the copied extents.
CGeoidInfo::CGeoidInfo(const CGeoidInfo& other) : CObject(), sGeoidInfoFields(other)
{
    UpdateGridSize();
}

CGeoidInfo& CGeoidInfo::operator=(const CGeoidInfo& other)
{
    if (this != &other) {
        sGeoidInfoFields::operator=(other);
        UpdateGridSize();
    }
    return *this;
}

// An id without a case returns a default record whose Id is not set to it. 900 and 1900 share
// every setting and differ only in GeoidName and DatumName.
CGeoidInfo CGeoidInfo::MakeBuiltIn(int id)
{
    CGeoidInfo info;
    switch (id) {
    case 0: break;
    case 1:
        info.DatumName = "Manual Height Offset";
        info.ShortName = "Manual Offset";
        info.StDev = 0.1;
        break;
    case 900:
    case 1900:
        info.GeoidName = id == 900 ? "Local Geoid Height Model - ZKF Vertical Offset Model"
                                   : "Local Height Level Model - ZKF Vertical Offset Model";
        info.DatumName =
            id == 900 ? "Geoid Height - ZKF Vertical Offset Model" : "Height Level - ZKF Vertical Offset Model";
        info.ShortName = "ZKF Vertical Offset Model";
        info.CalcOption = 32;
        info.FileOption = 42;
        info.FileUnit = 2;
        info.FileType = 0x8000;
        info.FileDatum = 0;
        info.StDev = 0.05;
        break;
    case 1000:
        info.GeoidName = "Vertical Datum";
        info.DatumName = "No Height Level Correction Applied";
        info.ShortName = "No Level Correction";
        break;
    default: return info;
    }
    info.Id = id;
    return info;
}

void CGeoidInfo::InitFromId(int id)
{
    SetDefaults();
    if (id < 0)
        return;
    // Set before Load, because the library lookup uses Id as its key.
    Id = id;
    if (IsBuiltInHeightModelId(id)) {
        *this = MakeBuiltIn(id);
        return;
    }
    // The header's result is not checked, so a model whose grid file can't be read stays loaded.
    // The counts come last since they need the extents from the header. After a failed load the
    // defaults also clear the Id set above.
    if (Load()) {
        ReadGridHeader();
        UpdateGridSize();
    } else {
        SetDefaults();
    }
}

bool CGeoidInfo::Load()
{
    switch (GetHeightModelSource()) {
    case 1: return LoadFromGeodesyLibrary();
    case 0: return ReadFromXml();
    default: return false;
    }
}

bool CGeoidInfo::LoadFromGeodesyLibrary()
{
    // Has to run before instance() is asked for its models. A missing catalogue or unknown id
    // returns false with the record unchanged.
    EnsureGeodesyLibrary();
    const auto source = Vyk::geo2::instance().geoid_models();
    if (!source)
        return false;
    const auto model = source->from_id(Id);
    if (!model)
        return false;
    AssignGridModel(*model);
    return true;
}

// The library is only read from: with either source the record is written to XML. Other sources
// write nothing and return false.
bool CGeoidInfo::Save()
{
    const int source = GetHeightModelSource();
    return (source == 0 || source == 1) && SaveToXml();
}

void CGeoidInfo::AssignGridModel(Vyk::geo2::grid_model_parameters model)
{
    const int id = model.vyk_id();
    // A built-in id takes the fixed record, and whatever else the model holds is ignored.
    if (IsBuiltInHeightModelId(id)) {
        *this = MakeBuiltIn(id);
        return;
    }
    Status = 1;
    Id = id;
    CalcOption = CalcOptionFromGridModel(model.interpolation());
    FileOption = FileOptionFromGridModel(model.file_format());
    FileUnit = FileUnitFromGridModel(model.file_unit());
    FileType = FileTypeFromGridModel(model.shift_kind());
    FileDatum = FileDatumFromGridModel(model);
    // Empty texts and unset parameters leave the fields as they were, so a record being reused
    // should be reset first, as InitFromId does.
    const CString name = Utf8ToAnsi(model.name());
    if (!name.IsEmpty()) {
        GeoidName = name;
        DatumName = name;
    }
    const CString file = Utf8ToAnsi(model.file_name());
    if (!file.IsEmpty()) {
        // The file's title makes the short name, followed by the area in brackets if there is one.
        // Without a file the model's name serves instead.
        ShortName = FileTitleFromPath(file, true);
        const CString area = Utf8ToAnsi(model.area().name());
        if (!area.IsEmpty())
            ShortName += " (" + area + ")";
        GeoidFile = FindGeoidFile(file, CString());
    } else if (!name.IsEmpty()) {
        ShortName = name;
    }
    if (model.is_parameter_set(Vyk::geo2::grid_param_mask_value))
        Mask = model.mask_value();
    if (model.is_parameter_set(Vyk::geo2::grid_param_accuracy))
        StDev = model.accuracy();
}

int CGeoidInfo::UpdateGridSize()
{
    // -999 marks the counts as unknown and stays in all three when 0 is returned. The negated
    // comparisons also catch a step that is not a number.
    Rows = Columns = Cells = -999;
    if (!(LatitudeStep > 0.0) || !(LongitudeStep > 0.0))
        return 0;
    // Extents come from file headers: refuse counts that are not numbers or do
    // not fit, instead of converting them.
    constexpr double kIntLimit = 2147483647.0;
    // Both edges are nodes, hence the 1: latitudes 47 to 55 at 0.5 give 17 rows, longitudes 5 to
    // 15 give 21 columns, together 357 cells. Rounding absorbs steps like 1/60 that have no exact
    // binary form.
    const double rows = std::round((MaxLatitude - MinLatitude) / LatitudeStep) + 1.0;
    const double columns = std::round((MaxLongitude - MinLongitude) / LongitudeStep) + 1.0;
    // The product is tested as well, since two counts that fit can still overflow the integer
    // multiplication below.
    if (!std::isfinite(rows) || !std::isfinite(columns) || std::fabs(rows) > kIntLimit ||
        std::fabs(columns) > kIntLimit || std::fabs(rows * columns) > kIntLimit)
        return 0;
    Rows = RoundToInt((MaxLatitude - MinLatitude) / LatitudeStep) + 1;
    Columns = RoundToInt((MaxLongitude - MinLongitude) / LongitudeStep) + 1;
    Cells = Rows * Columns;
    return Cells;
}

// Not a pure query: a named file that is missing sets Status to 3, and later calls then fail even
// if the file returns. A model without a file is judged by id and status alone.
bool CGeoidInfo::IsUsable()
{
    if (Id < 0 || Id == 999 || Id > 1998)
        return false;
    if (!GeoidFile.IsEmpty() && !GeoFileExists(GeoidFile)) {
        Status = 3;
        return false;
    }
    return IsActiveStatus(Status);
}

// fileName is both input and result. On failure it holds the unresolved name, not an empty one, so
// callers must go by the return value.
bool CGeoidInfo::ResolveModelFile(CString& fileName, const CProjectSettings* project) const
{
    if (fileName.IsEmpty())
        return false;
    if (IsProjectFileCalcOption(CalcOption)) {
        const CString given = fileName;
        std::unique_ptr<CProjectSettings> current;
        if (project == nullptr) {
            // Held by current until the function returns, so the borrowed project pointer stays
            // valid during the search.
            current = std::make_unique<CProjectSettings>(FALSE);
            project = current.get();
        }
        fileName = FindGeoidFileInProject(given, project);
        if (!fileName.IsEmpty())
            return true;
        fileName = given;
        return false;
    }
    // For other options the name passed in only has to be non-empty; the search uses the model's
    // own GeoidFile and overwrites it.
    fileName = FindGeoidFile(GeoidFile, CString());
    if (!fileName.IsEmpty())
        return true;
    fileName = GeoidFile;
    return false;
}
