#pragma once
// What a user reads about a project's geodesy: names of datums, spheroids,
// transformations, projections and height models of a GeodeticSetup, and the
// contents of the selection lists from which a datum, a projection type or a
// local grid is picked. The property texts are members of CDatumTrafo.
//
// Texts given by number are the program's string resources; the library
// registers its English texts at first use where the program has none.
// Texts are in the ANSI code page ("Plate Carr\xE9" with the byte 0xE9).
#include "geodesy_legacy/datum_record.h"
#include "platform/mfc/cstring.h"
#include "projdb/record_bytes.h"

struct DatumTransformationRecord;
struct GeodeticSetup;
namespace Vyk {
class IListSink;
}

// A string resource of these texts, registered in English when the program
// has none.
CString GeodeticText(unsigned id);

// Both trimmed on the right; an empty qualifier gives the name alone; style
// 2 "name <q>", 3 "name [q]", any other "name (q)".
CString FormatNameWithQualifier(const CString& name, const CString& qualifier, int style);
// The part of the name before its first "(", qualified (style 1) with the
// shift model's label.
CString QualifyNameWithModel(const CString& name, int optionId, int optionType, bool forceDescription);
// Flags bit 0: qualified with a datum option of type 3 or 8900. Null: empty.
CString GetDatumRecordName(const DatumRecord* datum, int flags, bool forceDescription);
CString GetSpheroidRecordName(const DatumRecord* datum, int flags, bool forceDescription);
// "from to to"; flags bit 0 qualifies the datum options, bit 1 the
// transformation's shift model (style 2). Empty unless all three are given.
CString GetTransformationRecordName(const DatumTransformationRecord* transformation, const DatumRecord* from,
                                    const DatumRecord* to, int flags, bool forceDescription);
// The project database's projection record (name at 16, option at 76, 78).
CString GetProjectionRecordName(Vyk::RecordBytes::ConstBytes projection, int flags, bool forceDescription);
CString GetProjectionTypeName(int type);
CString GetProjectionTypeNameWithOption(int type, int optionId, int optionType, int flags, bool forceDescription);
// Position 1 to 23 of the projection type list; -1 for any other.
int ProjectionTypeAtListPosition(int position);

// Names from a setup: "Undefined" where the result would be empty.
CString GetSetupDatumName(const GeodeticSetup& setup, int slot);
CString GetSurveyDatumName(const GeodeticSetup& setup);
CString GetSetupSpheroidName(const GeodeticSetup& setup, int slot);
CString GetSetupTransformationName(const GeodeticSetup& setup, int slot);
CString GetSetupProjectionName(const GeodeticSetup& setup, const CString* extraName);
CString GetSetupProjectionLabel(const GeodeticSetup& setup, const CString* extraName);
CString GetSetupHeightModelName(const GeodeticSetup* setup);
CString GetSetupGeoidModelText(const GeodeticSetup* setup);
CString GetSetupLevelModelText(const GeodeticSetup* setup);
CString GetHeightModelText1(int id);
CString GetHeightModelText2(int id);
CString GetHeightModelTextByFlag(int id, bool first);
CString GetHeightModelDisplayName(int packedId, bool first);

// Selection lists (item data are ints). Each returns whether the list holds
// an entry; a null list gives false.
bool FillDatumList(Vyk::IListSink* list, const GeodeticSetup* setup);
bool FillProjectionTypeList(Vyk::IListSink* list);
bool FillLocalGridTypeList(Vyk::IListSink* list);
bool FillGridTypeList(Vyk::IListSink* list, const GeodeticSetup* setup);
bool SetSurveyDatumItem(Vyk::IListSink* list, const CString& text, int firstId, int selectedId, int onlyUsable,
                        bool longText);
bool SetDatumItem(Vyk::IListSink* list, const CString& text, int slot, bool keepSelection);
bool SetSecondDatumItem(Vyk::IListSink* list, const CString& text, int slot, bool keepSelection);
// -1 when no entry has the data.
int FindListItemByData(const Vyk::IListSink* list, int data);
// The height model lists with the arguments the geodesy pages use.
bool FillSetupHeightModelList(Vyk::IListSink* list, int selectedId);
bool FillSetupGeoidModelList(Vyk::IListSink* list, int selectedId);
bool FillSetupLevelModelList(Vyk::IListSink* list, int selectedId);
bool FillSetupHeightModelFileList(Vyk::IListSink* list, const CString& folder);
