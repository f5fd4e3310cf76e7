/*
 * Maps a status number to a fixed English text through one switch that has a case for each
 * enumerator of Status.
 */
#include "cad/engine/engine_status.h"

namespace Vyk::drawing_engine {

// The returned pointer is to a string literal, so it stays valid for the whole run and the caller
// must not free or change it.
const char* StatusText(std::int32_t status)
{
    // The switch is over a plain integer, not over Status, so compilers do not point out an
    // enumerator left without a case; a new status needs its line here too.
    switch (status) {
    case kOk: return "Success";
    case kInvalidRecord: return "Invalid record";
    case kInvalidPoint: return "Invalid point";
    case kInvalidLayer: return "Invalid layer";
    case kNameTooLong: return "Name too long";
    case kTooManyObjects: return "Too many objects";
    case kFileCannotBeOpened: return "File cannot be opened";
    case kNotProjectFile: return "Not a project file of this system";
    case kProjectFileDamaged: return "Project file damaged";
    case kNewerFormat: return "Project file of a newer format";
    case kNotSupported: return "Not supported";
    case kInvalidArgument: return "Invalid argument";
    case kWrongRecordKind: return "Wrong record kind";
    case kInvalidIndex: return "Invalid element index";
    case kDuplicateLayer: return "Layer exists";
    case kLayerNotEmpty: return "Layer holds records";
    case kLayerZero: return "Layer 0 cannot be deleted";
    case kUnknownAttribute: return "Unknown attribute";
    case kAttributeTypeMismatch: return "Attribute of another type or size";
    case kNoAttributeValue: return "No attribute value";
    case kBadDefinitionFile: return "Attribute definition file cannot be used";
    case kFileCannotBeWritten: return "File cannot be written";
    case kNotFound: return "Not found";
    case kDwgNotSupported: return "DWG is not supported";
    case kDgnNotSupported: return "DGN is not supported";
    case kNoTerrainModels: return "terrain models are not supported";
    case kBinaryDxf: return "binary DXF is not supported";
    case kDxfDamaged: return "DXF file damaged";
    case kDxfNumberUnwritable: return "value not writable as a DXF number";
    // Numbers outside the enumeration, such as -1 or 29, end here, so the result is never null.
    default: return "Unknown status";
    }
}

} // namespace Vyk::drawing_engine
