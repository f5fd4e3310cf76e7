#pragma once
// Texts of the setup database's definitions: record names, the English texts
// of the shared enumerations (coordinate types, datum and height selectors,
// filter, vessel-object selector, object, system, node and observation
// types), two lookups in the suite's shared-text library, and tree items of
// definitions with an icon chosen by type. Records are the stored byte
// arrays (observation 240, node 128, object 384, system 776 bytes), read
// only. Nothing here fails; texts are in the ANSI code page.
#include "core/tree_sink.h"
#include "platform/mfc/cstring.h"

#include <cstdint>

class CObsDefList;
class CSysDefList;

// ---- Names ------------------------------------------------------------------
// The record's name up to its terminator (within its field); empty for null.
CString GetObservationDefName(const std::uint8_t* obs);
CString GetNodeDefName(const std::uint8_t* node);
CString GetDefinitionName(const std::uint8_t* obj);
CString GetSystemDefName(const std::uint8_t* sys);
// The same, `fallback` for null.
CString GetObservationDefNameOr(const std::uint8_t* obs, const CString& fallback);
CString GetNodeDefNameOr(const std::uint8_t* node, const CString& fallback);
CString GetDefinitionNameOr(const std::uint8_t* obj, const CString& fallback);
CString GetSystemDefNameOr(const std::uint8_t* sys, const CString& fallback);

// ---- Enumeration texts ------------------------------------------------------
// With `upper` the text is in upper case ("GEOGRAPHIC").
// "Geographic", "Local Grid", "ECEF X,Y,Z", "Projection", else "Undefined".
CString GetCoordinateTypeText(int type, bool upper);
// "Geo", "Grid", "ECEF", "Proj", else "???".
CString GetCoordinateTypeAbbreviation(int type, bool upper);
// -3 "GRS80", -2 "WGS84", -1 "Auto", 0 "Survey", else "Datum<n + 1>".
CString GetDatumSelectorText(int selector, bool upper);
// 0 "Datum", 1 "Geoid", 2 "Level", 9 "Setup", else "Height<n>".
CString GetHeightSelectorText(int selector, bool upper);
CString GetFilterTypeText(int type);
CString GetVesselObjectSelectorText(int selector);
CString GetObjectTypeText(int type);
CString GetSystemTypeText(int type);
CString GetNodeTypeText(int type);
// `combined` gives the text of a whole multi-component observation
// ("Position" for 30); systemType matters only for type 52 (callers without
// a system pass 0).
CString GetObservationTypeText(int type, bool combined, int systemType);
// The object's name for selector 0 or the object's own id, "Vessel Object
// <n>" for another positive selector, else the selector text; "???" for
// a null object.
CString GetVesselObjectText(int selector, const std::uint8_t* obj);

// Shared texts of the suite's text library: the name of a height-source
// (tide strategy) kind, and of a second kind code.
CString GetHeightSourceResourceText(int kind);
CString GetKindResourceText(int code);
// The shared-text ids behind the two (exposed for the table's tests).
unsigned HeightSourceResourceId(int kind);
unsigned KindResourceId(int code);

// ---- Icons and tree items ---------------------------------------------------
// Offsets added to a caller's base image index; 0 for other types.
int GetObservationTypeIcon(int type);
int GetNodeTypeIcon(int type, bool variable, bool fixed);
int GetObjectTypeIcon(int type, int objectId);

// One item appended under `parent`: the record's name, image and selected
// image base plus the type's icon offset (a system: base plus its type), the
// record's address as item data. Returns the item (kNoTreeItem when the sink
// refuses it or the record is null).
Vyk::TreeItemHandle InsertObservationItem(Vyk::ITreeSink& tree, Vyk::TreeItemHandle parent, const std::uint8_t* obs,
                                          int base);
Vyk::TreeItemHandle InsertNodeItem(Vyk::ITreeSink& tree, Vyk::TreeItemHandle parent, const std::uint8_t* node,
                                   int base);
Vyk::TreeItemHandle InsertObjectItem(Vyk::ITreeSink& tree, Vyk::TreeItemHandle parent, const std::uint8_t* obj,
                                     int base);
Vyk::TreeItemHandle InsertSystemItem(Vyk::ITreeSink& tree, Vyk::TreeItemHandle parent, const std::uint8_t* sys,
                                     int base);
// Mode 0: each system (but type 18, and 16 when hideOffsetSystems) with its
// observations under it, a system left without any removed again; mode 1:
// every observation directly under `parent`; other modes nothing. Null
// lists count as empty.
void InsertDefinitionTree(int mode, Vyk::TreeItemHandle parent, Vyk::ITreeSink& tree, const CObsDefList* observations,
                          const CSysDefList* systems, bool hideOffsetSystems);
// Hands back what it is given.
inline const std::uint8_t* PassDefinitionThrough(const std::uint8_t* record)
{
    return record;
}
