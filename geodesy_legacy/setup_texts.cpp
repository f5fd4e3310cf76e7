/*
 * Supplies the texts that describe a geodetic setup: names of datums, spheroids, transformations,
 * projections and height models, entries for selection lists, and the label and value rows of the
 * transformer's properties. Fixed texts live in a table that is registered as string resources on
 * the first lookup through GeodeticText. The record functions return an empty text when a name is
 * missing, and the functions that take a whole setup turn that into a placeholder. List entries
 * carry a slot, type or model id as item data, and later changes find their entry by that data,
 * not by its position.
 */
#include "geodesy_legacy/setup_texts.h"

#include "core/angle_text.h"
#include "core/list_sink.h"
#include "core/number_text.h"
#include "geodesy_legacy/datum_trafo.h"
#include "geodesy_legacy/geodesy_math.h"
#include "geodesy_legacy/geodetic_messages.h"
#include "geodesy_legacy/geodetic_setup.h"
#include "geodesy_legacy/geoid_info.h"
#include "geodesy_legacy/height_model_checks.h"
#include "geodesy_legacy/shift_list.h"
#include "projdb/datum_tests.h"

#include <mutex>
#include <vector>

namespace setup_texts_detail {

// One fallback text for a resource id, kept as single-byte characters.
struct TextResource
{
    unsigned id;
    const char* text;
};

// The literal with \xE9 is split in two because the following "e" is a hex digit and would
// otherwise be read as part of the escape. Ids 42177 and 42236 hold the same words but serve
// different callers: the first stands in for a height model, the second for a datum name.
constexpr TextResource kGeodeticTexts[] = {
    {42446, "Not Applicable"},
    {42447, "Cassini-Soldner"},
    {42448, "Equirectangular (Spherical Earth)"},
    {42449, "Laborde Oblique Mercator"},
    {42450, "Hotine Oblique Mercator (Variant A)"},
    {42451, "Lambert Conic Conformal (One Standard Parallel)"},
    {42452, "Lambert Conic Conformal (Two Standard Parallels)"},
    {42453, "Transverse Mercator (South Orientated)"},
    {42454, "Geographical Grid (Lat/Lon)"},
    {42455, "Lambert Conic Conformal (1SP West Orientated)"},
    {42456, "Lambert Conic Conformal (2SP Belgium)"},
    {42457, "Lambert Conic Conformal (2SP Michigan)"},
    {42458, "Mercator"},
    {42459, "New Zealand Map Grid"},
    {42460, "Hotine Oblique Mercator (Variant B)"},
    {42461, "Plate Carr\xE9" "e (Spherical Earth)"},
    {42462, "Stereographic (RDNAPTRANS)"},
    {42463, "Lambert Azimuthal Equal Area"},
    {42464, "Albers Equal Area"},
    {42465, "Krovak"},
    {42466, "American Polyconic"},
    {42467, "Tunisia Mining Grid"},
    {42468, "Stereographic"},
    {42469, "Tangent Plane"},
    {42470, "Transverse Mercator (North Orientated)"},
    {42471, "Transverse Mercator (South Hemisphere)"},
    {42472, "Universal Transverse Mercator (North Hemisphere)"},
    {42473, "Universal Transverse Mercator (South Hemisphere)"},
    {42474, "Any Other Projection"},
    {42841, "Local Grid (Point and Azimuth)"},
    {42842, "Local Grid (Two Common Points)"},
    {42843, "Local Grid (P6 Seismic Bin Grid)"},
    {42844, "Vertical Perspective"},
    {42177, "Survey Datum"},
    {42236, "Survey Datum"},
    {42213, "Second Datum"},
    {42806, "Undefined"},
    {42721, "Not Used"},
    {42710, "None"},
    {42719, "Not Defined"},
    {42623, "Defined"},
};

// Links a projection or local grid type number to the resource id of its name.
struct TypeResource
{
    int type;
    unsigned id;
};

// Searched from the front by GetProjectionTypeName, so the order of the rows does not matter as
// long as each type appears once. Type 0 has a name of its own, "Not Applicable", and is therefore
// not the same as an unknown type, which yields an empty text.
constexpr TypeResource kProjectionTypeNames[] = {
    {0, 42446},  {1, 42472},  {2, 42473},  {3, 42470},  {4, 42471},  {5, 42451},   {6, 42452},
    {7, 42458},  {8, 42447},  {9, 42460},  {10, 42468}, {11, 42459}, {12, 42469},  {13, 42450},
    {14, 42462}, {15, 42461}, {16, 42448}, {17, 42466}, {18, 42463}, {19, 42464},  {20, 42455},
    {21, 42456}, {22, 42457}, {23, 42453}, {24, 42449}, {25, 42465}, {26, 42467},  {27, 42844},
    {999, 42474}, {1000, 42454}, {1001, 42841}, {1002, 42842}, {1003, 42843},
};

// The order in which projection types are offered. It holds each type from 1 to 23 once; types 24
// to 27 and those from 999 up have names above but are not offered. The length 23 is repeated as
// the limit in ProjectionTypeAtListPosition, so both must change together.
constexpr int kProjectionListOrder[23] = {1, 2, 3, 4, 23, 7, 13, 9, 8, 5, 20, 6, 21, 22, 19, 17, 18, 10, 14, 11, 15, 16, 12};

// Makes the table's texts available through LoadStringResource. Called on each lookup, it does its
// work just once.
void RegisterGeodeticTexts()
{
    static std::once_flag once;
    // Threads that arrive during the first call wait here until the whole table is registered, so
    // none of them looks up a text too early.
    std::call_once(once, [] {
        // An id that already yields a text keeps it, so resources registered before the first
        // lookup take precedence over this table.
        for (const TextResource& r : kGeodeticTexts)
            if (LoadStringResource(r.id).IsEmpty())
                RegisterStringResource(r.id, CString(r.text));
    });
}

// Works on its own copy, as the argument is passed by value. Leading blanks stay.
CString TrimmedRight(CString text)
{
    text.TrimRight();
    return text;
}

// Replaces an empty text by "Undefined"; the setup-level functions use it so that a caller has
// something to show.
CString OrUndefined(const CString& text)
{
    return text.IsEmpty() ? GeodeticText(42806) : text;
}

// Adds an entry and attaches its number. A negative index from AddString means there is no entry
// to attach data to, so the result is false. The cast through intptr_t keeps the sign, which
// matters because second datums are stored under negative numbers.
bool AddListEntry(Vyk::IListSink& list, const CString& text, int data)
{
    const int index = list.AddString(text);
    return index >= 0 && list.SetItemData(index, static_cast<std::uintptr_t>(static_cast<std::intptr_t>(data)));
}

// Reverses the casts of AddListEntry, so an entry stored with -2 reads back as -2.
int ItemDataAt(const Vyk::IListSink& list, int index)
{
    return static_cast<int>(static_cast<std::intptr_t>(list.GetItemData(index)));
}

// Selects again the entry with the data selected before, else the entry with data 0.
void RestoreSelection(Vyk::IListSink& list, bool keepSelection, int selectedData, bool hadSelection)
{
    // The old data counts only if something was selected, since otherwise it was read at a
    // negative index. When the list has no entry with data 0 either, -1 is passed on to SetCurSel.
    int index = -1;
    if (keepSelection && hadSelection)
        index = FindListItemByData(&list, selectedData);
    if (index < 0)
        index = FindListItemByData(&list, 0);
    list.SetCurSel(index);
}

} // namespace setup_texts_detail

// Registers the table before looking up, so the first caller gets its text no matter which
// function it comes through.
CString GeodeticText(unsigned id)
{
    setup_texts_detail::RegisterGeodeticTexts();
    return LoadStringResource(id);
}

// Joins a name and a qualifier after trimming blanks from the right of both. Style 2 uses angle
// brackets, 3 square brackets, and other values round ones: "ED50 " with "North" gives "ED50
// <North>" in style 2. An empty qualifier returns the trimmed name without brackets, so callers
// need not test for it.
CString FormatNameWithQualifier(const CString& name, const CString& qualifier, int style)
{
    using setup_texts_detail::TrimmedRight;
    const CString n = TrimmedRight(name);
    const CString q = TrimmedRight(qualifier);
    if (q.IsEmpty())
        return n;
    CString out;
    if (style == 2)
        out.Format("%s <%s>", n.GetString(), q.GetString());
    else if (style == 3)
        out.Format("%s [%s]", n.GetString(), q.GetString());
    else
        out.Format("%s (%s)", n.GetString(), q.GetString());
    return out;
}

// Cuts the name at its first "(" before adding the model label, so an earlier qualifier is
// replaced and not stacked: "ED50 (A)" with label "B" becomes "ED50 (B)". The cut happens even
// when the label is empty.
CString QualifyNameWithModel(const CString& name, int optionId, int optionType, bool forceDescription)
{
    return FormatNameWithQualifier(name.SpanExcluding("("), ShiftModelLabel(optionId, optionType, forceDescription),
                                   1);
}

// Bit 0 of the flags asks for the model label, which is added only if the record's option type is
// a datum option shift. A null record or a blank name gives an empty text, and callers rely on
// that to choose their own placeholder.
CString GetDatumRecordName(const DatumRecord* datum, int flags, bool forceDescription)
{
    if (datum == nullptr)
        return CString();
    const CString name = setup_texts_detail::TrimmedRight(datum->GetName());
    if (name.IsEmpty())
        return name;
    if ((flags & 1) != 0 && IsDatumOptionShiftType(datum->GetOptionType()))
        return QualifyNameWithModel(name, datum->GetOptionId(), datum->GetOptionType(), forceDescription);
    return name;
}

// Follows the same rules as GetDatumRecordName, but for the ellipsoid name; the label still comes
// from the datum's option.
CString GetSpheroidRecordName(const DatumRecord* datum, int flags, bool forceDescription)
{
    if (datum == nullptr)
        return CString();
    const CString name = setup_texts_detail::TrimmedRight(datum->GetEllipsoidName());
    if (name.IsEmpty())
        return name;
    if ((flags & 1) != 0 && IsDatumOptionShiftType(datum->GetOptionType()))
        return QualifyNameWithModel(name, datum->GetOptionId(), datum->GetOptionType(), forceDescription);
    return name;
}

// Builds "<from> to <to>". Bit 0 of the flags adds option labels to the two datum names, bit 1
// adds the transformation's own model in angle brackets. If a record is null or either datum has
// no name the whole text is empty, so half a name such as "ED50 to " cannot appear.
CString GetTransformationRecordName(const DatumTransformationRecord* transformation, const DatumRecord* from,
                                    const DatumRecord* to, int flags, bool forceDescription)
{
    if (transformation == nullptr || from == nullptr || to == nullptr)
        return CString();
    // Just bit 0 is handed on; bit 1 concerns the transformation and is handled below.
    const CString fromName = GetDatumRecordName(from, flags & 1, forceDescription);
    if (fromName.IsEmpty())
        return CString();
    const CString toName = GetDatumRecordName(to, flags & 1, forceDescription);
    if (toName.IsEmpty())
        return CString();
    CString name;
    name.Format("%s to %s", fromName.GetString(), toName.GetString());
    if ((flags & 2) != 0 && IsTransformationShiftType(transformation->shiftType))
        name = FormatNameWithQualifier(
            name, ShiftModelLabel(transformation->shiftModelId, transformation->shiftType, forceDescription), 2);
    return name;
}

// Reads the name straight from the bytes of a projection record: 60 bytes of text from offset 16,
// followed by the option id at 76 and the option type at 78, both 16 bits wide.
CString GetProjectionRecordName(Vyk::RecordBytes::ConstBytes projection, int flags, bool forceDescription)
{
    namespace rb = Vyk::RecordBytes;
    std::string text = rb::ReadText(projection, 16, 60);
    // Drops whatever follows the first NUL in the fixed field. A name that fills all 60 bytes has
    // no NUL; find then returns npos and substr keeps the full text.
    text = text.substr(0, text.find('\0'));
    CString name(text.c_str());
    name.Trim();
    const int optionType = rb::ReadInt16(projection, 78);
    if ((flags & 1) != 0 && IsProjectionGridShiftType(optionType))
        return QualifyNameWithModel(name, rb::ReadInt16(projection, 76), optionType, forceDescription);
    return name;
}

// Returns an empty text for a type that is not in the table, unlike type 0, which has a name.
CString GetProjectionTypeName(int type)
{
    for (const auto& r : setup_texts_detail::kProjectionTypeNames)
        if (r.type == type)
            return GeodeticText(r.id);
    return CString();
}

// With bit 0 set and a grid shift option, the bracketed part of the type's name gives way to the
// model label, because QualifyNameWithModel cuts at the first "(".
CString GetProjectionTypeNameWithOption(int type, int optionId, int optionType, int flags, bool forceDescription)
{
    const CString name = GetProjectionTypeName(type);
    if ((flags & 1) != 0 && IsProjectionGridShiftType(optionType))
        return QualifyNameWithModel(name, optionId, optionType, forceDescription);
    return name;
}

// Positions count from 1: position 5 reads entry 4 of the order and gives type 23. Positions
// outside 1 to 23 give -1.
int ProjectionTypeAtListPosition(int position)
{
    if (position < 1 || position > 23)
        return -1;
    return setup_texts_detail::kProjectionListOrder[position - 1];
}

// --- Names from a setup --------------------------------------------------------

CString GetSetupDatumName(const GeodeticSetup& setup, int slot)
{
    // The two failures read differently: a slot out of range is "Undefined", while a valid slot
    // without a name falls back to "Survey Datum", whichever slot it is.
    if (slot < 0 || slot >= GeodeticSetup::kDatumSlots)
        return GeodeticText(42806);
    const DatumRecord datum = setup.GetDatum(slot);
    const CString name = GetDatumRecordName(&datum, 1, false);
    return name.IsEmpty() ? GeodeticText(42236) : name;
}

CString GetSurveyDatumName(const GeodeticSetup& setup)
{
    return GetSetupDatumName(setup, 0);
}

CString GetSetupSpheroidName(const GeodeticSetup& setup, int slot)
{
    const DatumRecord datum = setup.GetDatum(slot);
    // Flags of 0 leave the option label out, so the spheroid appears under its plain name.
    return setup_texts_detail::OrUndefined(GetSpheroidRecordName(&datum, 0, false));
}

CString GetSetupTransformationName(const GeodeticSetup& setup, int slot)
{
    // The range is tested before the record is read, so a bad slot yields "Undefined" and reaches
    // no record.
    if (slot < 0 || slot >= GeodeticSetup::kTransformationSlots)
        return GeodeticText(42806);
    const DatumTransformationRecord t = setup.GetTransformation(slot);
    const DatumRecord* from = nullptr;
    const DatumRecord* to = nullptr;
    // The from and to pointers refer to elements of this array, so it has to stay alive until the
    // name has been built.
    DatumRecord datums[GeodeticSetup::kDatumSlots];
    for (int i = 0; i < GeodeticSetup::kDatumSlots; ++i) {
        datums[i] = setup.GetDatum(i);
        // Id 0 marks an unused slot. Without this test an empty datum would match a transformation
        // whose own from or to id is 0.
        if (datums[i].GetId() == 0)
            continue;
        // The first slot with the id wins when several carry it. If no slot matches, the pointer
        // stays null, the name comes out empty and the result is "Undefined".
        if (from == nullptr && datums[i].GetId() == t.fromDatum)
            from = &datums[i];
        if (to == nullptr && datums[i].GetId() == t.toDatum)
            to = &datums[i];
    }
    return setup_texts_detail::OrUndefined(GetTransformationRecordName(&t, from, to, 0, false));
}

// Gives the name of the projection's type, with the extra name in round brackets if there is one.
// Projection type 0 means none is set and gives "Undefined", not the table's "Not Applicable".
CString GetSetupProjectionName(const GeodeticSetup& setup, const CString* extraName)
{
    CString name;
    if (setup.GetProjectionType() != 0) {
        name = GetProjectionTypeNameWithOption(setup.GetProjectionType(), setup.GetOptionId(), setup.GetOptionType(),
                                               0, false);
        if (extraName != nullptr)
            name = FormatNameWithQualifier(name, *extraName, 1);
    }
    return setup_texts_detail::OrUndefined(name);
}

// Counterpart of GetSetupProjectionName that starts from the setup's own name and not from its
// type. With type 0 that name is ignored, even if the setup has one.
CString GetSetupProjectionLabel(const GeodeticSetup& setup, const CString* extraName)
{
    CString name;
    if (setup.GetProjectionType() != 0) {
        name = setup.GetName();
        name.Trim();
        if (extraName != nullptr)
            name = FormatNameWithQualifier(name, *extraName, 1);
    }
    return setup_texts_detail::OrUndefined(name);
}

CString GetHeightModelText1(int id)
{
    return CGeoidInfo(id).DatumName;
}

CString GetHeightModelText2(int id)
{
    return CGeoidInfo(id).ShortName;
}

// Chooses between the model's datum name (true) and its short name (false).
CString GetHeightModelTextByFlag(int id, bool first)
{
    return first ? GetHeightModelText1(id) : GetHeightModelText2(id);
}

// A level model takes precedence over a geoid model. Level ids start above 1000, so 1000 itself
// means none: level 1003 with geoid 12 names model 1003, level 1000 with geoid 12 names model 12.
// With neither, or without a setup, the heights are labelled "Survey Datum".
CString GetSetupHeightModelName(const GeodeticSetup* setup)
{
    if (setup != nullptr) {
        const HeightModelBlock chart = setup->GetChartDatumModel();
        if (chart.GetLevelId() > 1000)
            return setup_texts_detail::OrUndefined(GetHeightModelText1(chart.GetLevelId()));
        if (chart.GetGeoidId() > 0)
            return setup_texts_detail::OrUndefined(GetHeightModelText1(chart.GetGeoidId()));
    }
    return GeodeticText(42177);
}

// Looks at the geoid id alone, even when a level model is set. Without a setup it asks for id 0,
// the value that means no geoid.
CString GetSetupGeoidModelText(const GeodeticSetup* setup)
{
    return setup_texts_detail::OrUndefined(
        GetHeightModelText1(setup != nullptr ? setup->GetChartDatumModel().GetGeoidId() : 0));
}

// Looks at the level id alone. Without a setup it asks for 1000, the value that means no level
// model.
CString GetSetupLevelModelText(const GeodeticSetup* setup)
{
    return setup_texts_detail::OrUndefined(
        GetHeightModelText1(setup != nullptr ? setup->GetChartDatumModel().GetLevelId() : 1000));
}

// Applies the precedence of GetSetupHeightModelName, level before geoid, to the two ids held in
// one packed number.
CString GetHeightModelDisplayName(int packedId, bool first)
{
    const int level = LevelIdFromPacked(packedId);
    const int geoid = GeoidIdFromPacked(packedId);
    int id = 0;
    if (level > 1000)
        id = level;
    else if (geoid > 0)
        id = geoid;
    else
        return GeodeticText(42177);
    return setup_texts_detail::OrUndefined(GetHeightModelTextByFlag(id, first));
}

// --- Selection lists -------------------------------------------------------------

bool FillDatumList(Vyk::IListSink* list, const GeodeticSetup* setup)
{
    if (list == nullptr)
        return false;
    // Emptying the list first makes a repeated call replace the entries and not append to them.
    list->ResetContent();
    if (setup == nullptr) {
        setup_texts_detail::AddListEntry(*list, GeodeticText(42236), 0);
    } else {
        for (int slot = 0; slot < GeodeticSetup::kDatumSlots; ++slot) {
            const DatumRecord datum = setup->GetDatum(slot);
            // Unused slots and nameless datums are passed over, so positions and slots can differ:
            // with slots 0 and 2 in use, the second entry carries data 2. Read the item data to
            // get the slot.
            if (datum.GetId() == 0)
                continue;
            const CString name = GetDatumRecordName(&datum, 1, false);
            if (!name.IsEmpty())
                setup_texts_detail::AddListEntry(*list, name, slot);
        }
    }
    return list->GetCount() > 0;
}

bool FillProjectionTypeList(Vyk::IListSink* list)
{
    if (list == nullptr)
        return false;
    list->ResetContent();
    // Each entry carries its type number as data, since the display order does not follow the
    // numbers.
    for (int type : setup_texts_detail::kProjectionListOrder)
        setup_texts_detail::AddListEntry(*list, GetProjectionTypeName(type), type);
    return list->GetCount() > 0;
}

bool FillLocalGridTypeList(Vyk::IListSink* list)
{
    if (list == nullptr)
        return false;
    list->ResetContent();
    // Type 0, shown as "Not Applicable", is the entry for having no local grid.
    for (int type : {0, 1001, 1002})
        setup_texts_detail::AddListEntry(*list, GetProjectionTypeName(type), type);
    return list->GetCount() > 0;
}

bool FillGridTypeList(Vyk::IListSink* list, const GeodeticSetup* setup)
{
    if (list == nullptr)
        return false;
    list->ResetContent();
    const int projectionType = setup != nullptr ? setup->GetProjectionType() : 0;
    // With a local grid the project's own name gets data 1 and the underlying projection gets 9.
    // Without one, the projection itself takes data 1, so what 1 stands for depends on the setup.
    if (setup != nullptr && setup->GetLocalGridType() != 0) {
        CString name = setup->GetName();
        name.Trim();
        setup_texts_detail::AddListEntry(*list, name, 1);
        setup_texts_detail::AddListEntry(*list, GetProjectionTypeName(projectionType), 9);
    } else {
        setup_texts_detail::AddListEntry(*list, GetProjectionTypeName(projectionType), 1);
    }
    list->SetCurSel(0);
    return list->GetCount() > 0;
}

// Fills the list with geoid models, then gives the entry with data 0 the text of the survey datum.
bool SetSurveyDatumItem(Vyk::IListSink* list, const CString& text, int firstId, int selectedId, int onlyUsable,
                        bool longText)
{
    if (list == nullptr)
        return false;
    FillGeoidModelCombo(list, firstId, selectedId, onlyUsable, longText);
    const int index = FindListItemByData(list, 0);
    if (index >= 0) {
        // The entry is exchanged by deleting it and inserting a new one at the same index, which
        // keeps the order. The data belongs to the deleted entry and has to be set again, or later
        // searches for 0 would miss it.
        list->DeleteString(index);
        const int inserted = list->InsertString(index, text.IsEmpty() ? GeodeticText(42236) : text);
        list->SetItemData(inserted, 0);
        list->SetCurSel(inserted);
    }
    return list->GetCount() > 0;
}

// Changes the text of the entry that stands for a datum slot; a negative slot is treated as slot
// 0. If the slot has no entry the texts stay as they are, but the selection is still set.
bool SetDatumItem(Vyk::IListSink* list, const CString& text, int slot, bool keepSelection)
{
    if (list == nullptr)
        return false;
    const int data = slot < 0 ? 0 : slot;
    // The selection is remembered by its data before the list changes, because deleting an entry
    // can clear the selection or move its index.
    const int selected = list->GetCurSel();
    const int selectedData = setup_texts_detail::ItemDataAt(*list, selected);
    const int index = FindListItemByData(list, data);
    if (index >= 0) {
        list->DeleteString(index);
        const int inserted = list->InsertString(index, text.IsEmpty() ? GeodeticText(42236) : text);
        list->SetItemData(inserted, static_cast<std::uintptr_t>(static_cast<std::intptr_t>(data)));
    }
    setup_texts_detail::RestoreSelection(*list, keepSelection, selectedData, selected >= 0);
    return list->GetCount() > 0;
}

// Puts in the second datum, or replaces it. It is stored under the negative slot, so slot 2 gets
// data -2 and does not collide with the entry SetDatumItem keeps under 2. A negative slot uses -1.
bool SetSecondDatumItem(Vyk::IListSink* list, const CString& text, int slot, bool keepSelection)
{
    if (list == nullptr)
        return false;
    const int data = slot < 0 ? -1 : -slot;
    const int selected = list->GetCurSel();
    const int selectedData = setup_texts_detail::ItemDataAt(*list, selected);
    const int old = FindListItemByData(list, data);
    if (old >= 0)
        list->DeleteString(old);
    // Searched after the deletion, since removing an earlier entry moves the later ones up.
    // Inserting at this index places the second datum directly before the entry with data 0.
    const int position = FindListItemByData(list, 0);
    const int inserted = list->InsertString(position, text.IsEmpty() ? GeodeticText(42213) : text);
    list->SetItemData(inserted, static_cast<std::uintptr_t>(static_cast<std::intptr_t>(data)));
    setup_texts_detail::RestoreSelection(*list, keepSelection, selectedData, selected >= 0);
    return list->GetCount() > 0;
}

// Returns the position of the first entry with the given data, or -1 if there is none or the list
// is null. Callers test for a negative result before they delete or replace an entry.
int FindListItemByData(const Vyk::IListSink* list, int data)
{
    if (list == nullptr)
        return -1;
    for (int i = 0; i < list->GetCount(); ++i)
        if (setup_texts_detail::ItemDataAt(*list, i) == data)
            return i;
    return -1;
}

// The three list functions here differ in the first id they pass: 0 for height and geoid models,
// 1000 for level models, matching the values that mean no model of that kind.
bool FillSetupHeightModelList(Vyk::IListSink* list, int selectedId)
{
    return FillHeightModelCombo(list, 0, selectedId, 0, true);
}

bool FillSetupGeoidModelList(Vyk::IListSink* list, int selectedId)
{
    return FillGeoidModelCombo(list, 0, selectedId, 0, true);
}

bool FillSetupLevelModelList(Vyk::IListSink* list, int selectedId)
{
    return FillLevelModelCombo(list, 1000, selectedId, 0, true);
}

bool FillSetupHeightModelFileList(Vyk::IListSink* list, const CString& folder)
{
    return FillHeightModelFileCombo(list, folder, {CString("gtx"), CString("bin")}, false);
}

// --- Property texts of the transformer -------------------------------------------

namespace setup_texts_detail {

// Trims the value in place and returns its length, so a property function returns 0 whenever it
// has nothing to show, even if the label was set.
int FinishProperty(CString& value)
{
    value.Trim();
    return value.GetLength();
}

// The format must contain exactly one conversion for a double, because the value is passed on
// unchecked.
CString FormatNumber(const char* format, double value)
{
    CString text;
    text.Format(format, value);
    return text;
}

// An id without a description reads "Not Used", so the option rows are not left empty.
CString ModelDescriptionOrNotUsed(int modelId)
{
    const CString text = ShiftModelDescription(modelId);
    return text.IsEmpty() ? GeodeticText(42721) : text;
}

// Rows 0 to 10 of the transformation and rate tables.
void TransformationRow(const GeodeticSetup& setup, int slot, const DatumTransformationRecord& values, int row,
                       CString& label, CString& value)
{
    static const char* const kLabels[] = {"Datumshift",      "From datum to datum", "X shift (dX)",
                                          "Y shift (dY)",    "Z shift (dZ)",        "X rotation (Rx)",
                                          "Y rotation (Ry)", "Z rotation (Rz)",     "Scale correction",
                                          "Rotation convention", "Datumshift option"};
    // For a row out of range the label and value stay as the caller prepared them, which is
    // "Undefined" and empty.
    if (row < 0 || row > 10)
        return;
    label = kLabels[row];
    // The numbers in rows 2 to 8 come from the values argument, which may be a record of rates.
    // The convention and the option are taken from the transformation itself, so both tables show
    // the same text in rows 9 and 10.
    const DatumTransformationRecord t = setup.GetTransformation(slot);
    switch (row) {
    case 0: value = "Datumshift"; break;
    case 1: value = GetSetupTransformationName(setup, slot); break;
    case 2: value = FormatNumber("%+.6lf", values.dX); break;
    case 3: value = FormatNumber("%+.6lf", values.dY); break;
    case 4: value = FormatNumber("%+.6lf", values.dZ); break;
    case 5: value = FormatNumber("%+.8lf \"", values.rX); break;
    case 6: value = FormatNumber("%+.8lf \"", values.rY); break;
    case 7: value = FormatNumber("%+.8lf \"", values.rZ); break;
    case 8: value = FormatNumber("%+.10lf ppm", values.ppm); break;
    case 9:
        // Other flag values leave the value empty, and the property function then returns 0.
        if (t.flags == 1)
            value = "Coordinate frame rotation";
        else if (t.flags == 0)
            value = "Position vector rotation";
        break;
    case 10: value = ModelDescriptionOrNotUsed(t.shiftModelId); break;
    default: break;
    }
}

CString AngleText(double radians, bool latitude)
{
    return FormatAngle(0, radians * 57.29577951308232, latitude, false);
}

} // namespace setup_texts_detail

// A transformer in state 0 has no datum rows to show.
int CDatumTrafo::GetDatumPropertyCount() const
{
    return GetState() != 0 ? 6 : 0;
}

int CDatumTrafo::GetDatumProperty(int slot, int row, CString& label, CString& value) const
{
    using namespace setup_texts_detail;
    // The outputs are set before any test, so a rejected call still leaves a usable label and an
    // empty value. The other property functions begin in the same way.
    label = GeodeticText(42806);
    value.Empty();
    if (GetState() == 0 || slot < 0 || slot > 4)
        return 0;
    const DatumRecord datum = m_working.GetDatum(slot);
    switch (row) {
    case 0:
        label = "Datum";
        // Slots from 2 up have no role text. The label is still set, but the value is empty and
        // the result is 0.
        value = slot == 0 ? GeodeticText(42236) : slot == 1 ? GeodeticText(42213) : CString();
        break;
    case 1:
        label = "Datum name";
        value = GetSetupDatumName(m_working, slot);
        break;
    case 2:
        label = "Spheroid name";
        value = GetSetupSpheroidName(m_working, slot);
        break;
    case 3:
        label = "Semi-major axis (a)";
        value = FormatNumber("%.3lf", datum.GetAxis());
        break;
    case 4:
        label = "Semi-minor axis (b)";
        // The semi-minor axis is worked out from the axis and the inverse flattening on each call;
        // the other numeric rows print a stored field.
        value = FormatNumber("%.3lf", SemiMinorAxis(datum.GetAxis(), datum.GetInvFlattening()));
        break;
    case 5:
        label = "Inverse flattening (1/f)";
        value = FormatNumber("%.7lf", datum.GetInvFlattening());
        break;
    case 6:
        label = "Conversion factor to meters";
        value = FormatNumber("%.14lf", datum.GetAxisUnit());
        break;
    case 7:
        // Option type 8900 changes the label alone; the value is looked up by option id either
        // way.
        label = datum.GetOptionType() == 8900 ? "Prime Meridian" : "Datum option";
        value = ModelDescriptionOrNotUsed(datum.GetOptionId());
        break;
    default: break;
    }
    return FinishProperty(value);
}

// Equal systems need no datum shift and therefore have no rows. The shift pointer is tested before
// it is used, and a transformer without a shift object reports 9.
int CDatumTrafo::GetTransformationPropertyCount() const
{
    if (m_systemA == m_systemB)
        return 0;
    return m_shift && m_shift->GetCoordinateKind() == 1 ? 10 : 9;
}

// The rate table has the same layout as the transformation table, so its count is shared.
int CDatumTrafo::GetTransformationRatePropertyCount() const
{
    return GetTransformationPropertyCount();
}

int CDatumTrafo::GetTransformationProperty(int index, int row, CString& label, CString& value) const
{
    using namespace setup_texts_detail;
    label = GeodeticText(42806);
    value.Empty();
    // The index counts from 1, so 1 to 3 select slots 0 to 2. Equal systems have no transformation
    // to describe.
    if (m_systemA == m_systemB || index < 1 || index > 3)
        return 0;
    const int slot = index - 1;
    // Negative rows also take this path; TransformationRow ignores them, and the result is 0 with
    // the label "Undefined".
    if (row <= 10) {
        TransformationRow(m_working, slot, m_working.GetTransformation(slot), row, label, value);
        return FinishProperty(value);
    }
    const RotationCentreRecord centre = m_working.GetCentre(slot);
    switch (row) {
    case 11:
        label = "Rotation center point";
        // Flag values other than 0 and 1 have no text and give a result of 0.
        value = centre.flag == 0 ? GeodeticText(42719) : centre.flag == 1 ? GeodeticText(42623) : CString();
        break;
    case 12:
        label = "X rotation point (Xp)";
        value = FormatNumber("%+.6lf", centre.x);
        break;
    case 13:
        label = "Y rotation point (Yp)";
        value = FormatNumber("%+.6lf", centre.y);
        break;
    case 14:
        label = "Z rotation point (Zp)";
        value = FormatNumber("%+.6lf", centre.z);
        break;
    default: break;
    }
    return FinishProperty(value);
}

int CDatumTrafo::GetTransformationRateProperty(int index, int row, CString& label, CString& value) const
{
    using namespace setup_texts_detail;
    label = GeodeticText(42806);
    value.Empty();
    if (m_systemA == m_systemB || index < 1 || index > 3)
        return 0;
    const int slot = index - 1;
    if (row <= 10) {
        // The rates go in as the values, while the labels remain those of the transformation
        // table.
        TransformationRow(m_working, slot, m_working.GetRates(slot), row, label, value);
        return FinishProperty(value);
    }
    // The kind decides the text of row 11 only. Rows 12 to 14 print their stored epoch whatever
    // the kind is.
    const TransformationEpochRecord epochs = m_working.GetEpochs(slot);
    switch (row) {
    case 11:
        label = "Reference Epoch (t0)";
        if (epochs.kind == 0)
            value = GeodeticText(42719);
        else if (epochs.kind == 1)
            value = "Fixed Transformation Epoch (t)";
        else if (epochs.kind == 2)
            value = "Dynamic Transformation Epoch (t)";
        break;
    case 12:
        label = "Reference Epoch (t0)";
        value = FormatNumber("%.4lf", epochs.referenceEpoch);
        break;
    case 13:
        label = "Fixed Transformation Epoch (t)";
        value = FormatNumber("%.4lf", epochs.fixedEpoch);
        break;
    case 14:
        label = "Dynamic Transformation Epoch (t)";
        value = FormatNumber("%.4lf", epochs.dynamicEpoch);
        break;
    default: break;
    }
    return FinishProperty(value);
}

int CDatumTrafo::GetProjectionPropertyCount() const
{
    const int type = m_working.GetProjectionType();
    switch (type) {
    case 5: case 20: return 7;
    case 6: case 9: case 12: case 13: case 15: case 16: case 19: case 21: case 22: return 8;
    // Type 10 gets one more row when parameter 5, its standard parallel, is set.
    case 10: return m_working.GetProjectionParameter(5) != 0.0 ? 7 : 6;
    default: return type >= 1 && type <= 22 ? 6 : 0;
    }
}

int CDatumTrafo::GetProjectionProperty(int row, CString& label, CString& value) const
{
    using namespace setup_texts_detail;
    label = GeodeticText(42806);
    value.Empty();
    const int type = m_working.GetProjectionType();
    if (type < 1 || type > 22)
        return 0;
    // The meaning of p[0] to p[4] is the same for all types: latitude and longitude of the origin
    // in radians, easting, northing and scale. What p[5] and p[6] mean depends on the type, as
    // rows 7 and 8 show.
    double p[7];
    m_working.GetProjectionParameters(p);
    // Tests whether the current type is one of those listed; it copies the type and uses no other
    // state.
    const auto in = [type](std::initializer_list<int> types) {
        for (int t : types)
            if (t == type)
                return true;
        return false;
    };
    // Set when the row shows the projection option. That starts at the first row the type has no
    // parameter for: row 7 for type 7, row 8 for type 10, and row 9 for type 6, which uses both
    // p[5] and p[6].
    bool option = false;
    switch (row) {
    case 0: label = "Projection"; break;
    case 1:
        label = "Projection name";
        value = GetProjectionTypeName(type);
        break;
    case 2:
        label = "Latitude of grid origin";
        value = AngleText(p[0], true);
        break;
    case 3:
        label = "Longitude of grid origin";
        value = AngleText(p[1], false);
        break;
    case 4:
        label = "Grid Easting at grid origin";
        value = FormatNumber("%.3lf", p[2]);
        break;
    case 5:
        label = "Grid Northing at grid origin";
        value = FormatNumber("%.3lf", p[3]);
        break;
    case 6:
        if (in({1, 2, 3, 4, 23}))
            label = "Scale factor at longitude of origin";
        else if (in({9, 10, 13, 14, 15, 16, 18}))
            label = "Scale factor at grid origin";
        else if (in({11, 12, 17}))
            label = "Scale factor";
        else
            label = "Scale factor at standard parallel";
        value = FormatNumber("%.6lf", p[4]);
        break;
    case 7:
        if (in({5, 6, 8, 19, 20, 21, 22})) {
            label = "Latitude of (first) standard parallel";
            value = AngleText(p[5], true);
        } else if (in({9, 13})) {
            label = "Azimuth of central line";
            // Azimuths and grid angles are printed as plain decimal degrees, not through
            // AngleText: 0.5 radians gives 28.647889757.
            value = FormatNumber("%.9lf", p[5] * 57.29577951308232);
        } else if (in({10, 14, 15, 16, 18})) {
            label = "Latitude of standard parallel";
            value = AngleText(p[5], true);
        } else if (type == 12) {
            label = "Altitude of MSL";
            value = FormatNumber("%.3lf", p[5]);
        } else {
            option = true;
        }
        break;
    case 8:
        if (in({5, 6, 8, 19, 20, 21, 22})) {
            label = "Latitude of second standard parallel";
            value = AngleText(p[6], true);
        } else if (in({9, 13})) {
            label = "Angle from rectified to skew grid";
            value = FormatNumber("%.9lf", p[6] * 57.29577951308232);
        } else if (type == 12) {
            label = "Grid orientation";
            value = FormatNumber("%.9lf", p[6] * 57.29577951308232);
        } else if (in({15, 16})) {
            // Here p[6] is a length, so it is printed without the conversion to degrees that other
            // types need.
            label = "Radius of earth sphere";
            value = FormatNumber("%.3lf", p[6]);
        } else {
            option = true;
        }
        break;
    case 9: option = true; break;
    default: break;
    }
    // Shared by rows 7, 8 and 9, so the option reads the same in whichever row it falls.
    if (option) {
        label = "Projection option";
        value = ModelDescriptionOrNotUsed(m_working.GetOptionId());
    }
    return FinishProperty(value);
}

// A negative transformation index, or equal systems, selects the option of the datum slot;
// otherwise the model of that transformation slot is described and the datum slot is ignored. This
// index counts from 0, unlike the one of GetTransformationProperty.
CString CDatumTrafo::GetDatumOptionName(int slot, int transformationIndex) const
{
    CString text;
    if (transformationIndex < 0 || m_systemA == m_systemB) {
        const DatumRecord datum = m_working.GetDatum(slot);
        if (IsDatumOptionShiftType(datum.GetOptionType()))
            text = ShiftModelDescription(datum.GetOptionId());
    } else {
        text = setup_texts_detail::ModelDescriptionOrNotUsed(m_working.GetTransformation(transformationIndex).shiftModelId);
    }
    // "None" stands for a datum without a shift option or description. The transformation branch
    // has already put in "Not Used" for an unknown model.
    return text.IsEmpty() ? GeodeticText(42710) : text;
}

// Differs from GetDatumOptionName only in the datum branch, which names the type of the option and
// not its model.
CString CDatumTrafo::GetDatumOptionTypeName(int slot, int transformationIndex) const
{
    CString text;
    if (transformationIndex < 0 || m_systemA == m_systemB) {
        const DatumRecord datum = m_working.GetDatum(slot);
        if (IsDatumOptionShiftType(datum.GetOptionType()))
            text = GetShiftTypeName(datum.GetOptionType());
    } else {
        text = setup_texts_detail::ModelDescriptionOrNotUsed(m_working.GetTransformation(transformationIndex).shiftModelId);
    }
    return text.IsEmpty() ? GeodeticText(42710) : text;
}
