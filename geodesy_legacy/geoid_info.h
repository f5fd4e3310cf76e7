#pragma once
// One height model of the older library: a geoid model (ellipsoidal to
// orthometric height, ids 2..998) or a level model (a further correction to a
// chart or water-level datum, ids 1001..1998), with the file that holds its
// data and the options that say how to read it. The built-in ids 0, 1, 900,
// 1000 and 1900 need no source. Every other id is looked up in the current
// height-model source: 1 the geodesy library's geoid model list (the
// programs' setting), 0 the "GEOIDMODELS.xml" file of the geoid folders; any
// other source finds nothing. Lookups never throw: a model not found leaves
// the defaults with Id 0.
#include "platform/mfc/cobject.h"
#include "platform/mfc/cstring.h"

#include <cstdint>

namespace Vyk::geo2 {
class grid_model_parameters;
} // namespace Vyk::geo2

class CProjectSettings;

namespace pugi {
class xml_node;
} // namespace pugi

// 1 in the programs (the geodesy library), 0 "GEOIDMODELS.xml"; tests set it.
int GetHeightModelSource();
void SetHeightModelSource(int source);

// The fields of a height model in their declared order, with their defaults.
struct sGeoidInfoFields
{
    int Status = 0; // 0 fixed, 1 enabled, 2 disabled, 3 invalid
    int Id = 0;
    int CalcOption = 0;
    int DataOption = 0;
    int DataField = -1;
    int DataUnit = -1;
    int DataType = -1;
    int DataDatum = 0;
    int FileOption = 0;
    int FileUnit = -1;
    int FileType = -1;
    int FileDatum = 0;
    CString GeoidName = "Datum Ellipsoid";
    CString DatumName = "Undefined or Horizontal Datum";
    CString ShortName = "Horizontal Datum";
    CString GeoidData;
    CString GeoidFile;
    CString CalcFunction;
    CString MinMaxFunction;
    CString Download;
    CString Property;
    CString Reference;
    double Mask = -999.0;
    double Factor = 1.0;
    double Offset = 0.0;
    double StDev = 0.0;
    double MinLatitude = -90.0;
    double MaxLatitude = 90.0;
    double LatitudeStep = 0.0;
    double MinLongitude = -180.0;
    double MaxLongitude = 180.0;
    double LongitudeStep = 0.0;
    int Rows = -999;
    int Columns = -999;
    int Cells = -999;
    int GridCoordinates = 0;
    int LayoutCode = 0;
    int EncodingCode = 0;
    int ByteOrder = 0; // -1: header found big-endian, or rejected
};

class CGeoidInfo : public CObject, public sGeoidInfoFields
{
public:
    CGeoidInfo() = default;
    explicit CGeoidInfo(int id) { InitFromId(id); }
    // A model of the geodesy library (AssignGridModel on the defaults).
    explicit CGeoidInfo(const Vyk::geo2::grid_model_parameters& model);
    // Every field but Rows, Columns and Cells, which are recomputed.
    CGeoidInfo(const CGeoidInfo& other);
    CGeoidInfo& operator=(const CGeoidInfo& other);
    ~CGeoidInfo() override = default;

    void SetDefaults() { sGeoidInfoFields::operator=(sGeoidInfoFields()); }
    // The built-in record of 0, 1, 900, 1000 or 1900; the defaults (Id 0) otherwise.
    static CGeoidInfo MakeBuiltIn(int id);
    // Defaults; a built-in id its record; else the current source's model
    // with its grid header read, or the defaults (Id 0) when none has it.
    void InitFromId(int id);
    // The record's own Id in the current source, without resetting first and
    // without reading the grid header; false when not found.
    bool Load();
    // The geodesy library alone, whatever the source setting.
    bool LoadFromGeodesyLibrary();
    // SaveToXml for sources 0 and 1; false otherwise.
    bool Save();
    void AssignGridModel(Vyk::geo2::grid_model_parameters model);
    // Fills extents, steps, Factor, Mask and the format codes from the header
    // of GeoidFile (or the extent function of a DLL option's library).
    // False for a file that cannot be read or a header that is refused.
    bool ReadGridHeader();
    // Rows, Columns and Cells from the extents; all three -999 and the result 0
    // when a step is not positive, a count is not finite or does not fit int32,
    // or their product exceeds int32.
    int UpdateGridSize();
    bool HasId(int id) const { return Id == id; }
    // False for ids outside 0..1998 and 999; a named file that does not exist
    // sets Status 3 and gives false; else whether Status is fixed or enabled.
    bool IsUsable();
    // Resolves a model file name in place. Project model files (calculation
    // options 31, 32) are searched with the project (the current one when
    // null): false and the name unchanged when not found. Other models take
    // the search result of GeoidFile (its bare name when found nowhere).
    bool ResolveModelFile(CString& fileName, const CProjectSettings* project = nullptr) const;

    // GEOIDMODELS.xml: the element of the record's Id (fixed or enabled
    // geoid models, level models of any status); false when none.
    bool ReadFromXml();
    // The first element of the record's Id marked disabled, geoid or level
    // model; false when none.
    bool ReadDisabledFromXml();
    // Reads the children of the model element into the fields; true.
    bool ReadModelElement(const pugi::xml_node& element);
    // Inserts the record (a user model: ids 100..199 and 1100..1199) into the
    // file; false when the file cannot be read, nothing was inserted or the
    // new file could not be written (the old one then stays as it was).
    bool SaveToXml() const;
    // The record's element as text before the user-model marker; false (text
    // unchanged) for another id or a text without the marker.
    bool InsertModelText(CString& text) const;
    // Appends the record's element to the parent node; false for another id.
    bool AddModelElement(pugi::xml_node& parent) const;
};

// Code names, descriptions and parsers of the record's fields.
CString HeightModelStatusName(int status);
CString HeightModelStatusLabel(int status);
int ParseHeightModelStatus(const CString& text);
CString CalcOptionName(int code);
CString CalcOptionDescription(int code);
int ParseCalcOption(const CString& text);
CString FileOptionName(int code);
CString FileOptionDescription(int code);
int ParseFileOption(const CString& text);
CString FileUnitName(int code);
CString FileUnitDescription(int code);
int ParseFileUnit(const CString& text);
CString FileTypeName(int code);
CString FileTypeDescription(int code);
int ParseFileType(const CString& text);
CString FileDatumName(int code);
CString FileDatumDescription(int code);
int ParseFileDatum(const CString& text);

// The geodesy library's codes as record codes.
int CalcOptionFromGridModel(int interpolation);
int FileOptionFromGridModel(int fileFormat);
int FileUnitFromGridModel(int fileUnit);
int FileTypeFromGridModel(int shiftKind);
int FileDatumFromGridModel(const Vyk::geo2::grid_model_parameters& model);

bool IsBuiltInHeightModelId(int id);
bool IsWgs84FileDatum(int datum, int strict);
bool IsGrs80FileDatum(int datum, int strict);
bool IsAngularFileUnit(int unit);
bool IsLinearFileUnit(int unit);
bool IsGeographicFileOption(int option);
bool IsGridCoordinateFileOption(int option);
bool IsLineFileOption(int option);
bool IsTinFileOption(int option);
bool IsDllFileOption(int option);
bool IsDllCalcOption(int option);
bool IsLinearCalcOption(int option);
bool IsDllOrSplineCalcOption(int option);
bool IsLineCalcOption(int option);
bool IsTinCalcOption(int option);
bool IsProjectFileCalcOption(int option);
bool IsTinModelFile(const CString& fileName);
bool IsProjectModelFile(const CString& fileName);
bool IsFixedStatus(int status);
bool IsKnownStatus(int status);
bool IsActiveStatus(int status);
bool IsInactiveStatus(int status);
bool IsInvalidStatus(int status);
bool IsValidHeightModelId(int id);
