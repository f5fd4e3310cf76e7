#pragma once
// Statuses of the drawing-engine stand-in. Every engine call returns one of
// these; 0 is success, and every other value has one English text.
#include <cstdint>

namespace Vyk::drawing_engine {

enum Status : std::int32_t {
    kOk = 0,
    kInvalidRecord = 1,          // no live record of that number
    kInvalidPoint = 2,           // no point of that number
    kInvalidLayer = 3,           // no layer of that index or name
    kNameTooLong = 4,            // a name beyond its field size
    kTooManyObjects = 5,         // the objects limit of the project is reached
    kFileCannotBeOpened = 6,     // missing, unreadable or not a regular file
    kNotProjectFile = 7,         // not a project file of this system
    kProjectFileDamaged = 8,     // cut short, bad checksum or inconsistent contents
    kNewerFormat = 9,            // written by a newer major format version
    kNotSupported = 10,          // a call or format this engine does not provide
    kInvalidArgument = 11,       // an argument outside its range
    kWrongRecordKind = 12,       // the record is not of the kind the call needs
    kInvalidIndex = 13,          // an element, control point or image index out of range
    kDuplicateLayer = 14,        // a layer of that name exists (case ignored)
    kLayerNotEmpty = 15,         // the layer still holds records
    kLayerZero = 16,             // layer 0 cannot be deleted
    kUnknownAttribute = 17,      // no such definition set or attribute
    kAttributeTypeMismatch = 18, // the attribute has another type or size
    kNoAttributeValue = 19,      // the record holds no value of that attribute
    kBadDefinitionFile = 20,     // the attribute-definition file cannot be used
    kFileCannotBeWritten = 21,   // the project file could not be written
    kNotFound = 22,              // nothing (more) selected or found
    kDwgNotSupported = 23,       // no DWG reader or writer on this system
    kDgnNotSupported = 24,       // no DGN reader or writer on this system
    kNoTerrainModels = 25,       // terrain models are not held
    kBinaryDxf = 26,             // binary DXF is not read
    kDxfDamaged = 27,            // a DXF file that cannot be read whole
    kDxfNumberUnwritable = 28,   // a value no DXF number holds: not finite, or too long to write
};

// The English text of a status; "Unknown status" for any other value.
const char* StatusText(std::int32_t status);

} // namespace Vyk::drawing_engine
