// Layers, selections and listings of a drawing project.
#include "cad/drawing/ansi_text.h"
#include "cad/drawing/drawing_messages.h"
#include "cad/drawing/tm_project_file.h"

#include <cstring>

namespace engine = Vyk::drawing_engine;

namespace {

constexpr const char* kSurveyLines = "SURVEYLINES";
// Places in the nine-value array of GetLayerInfo and SetLayerInfo, beside those the engine has
// names for.
constexpr std::size_t kLinkFlag = 3;
constexpr std::size_t kValue10 = 7;
// A mask has one bit for each record type. SelectByLayer and SelectByView take such masks, whereas
// SelectByType takes the plain type code.
constexpr std::int32_t kPointMask = 1 << engine::kPoint;
constexpr std::int32_t kPlineMask = 1 << engine::kPline;
constexpr std::int32_t kSetMask = 1 << engine::kSet;
constexpr std::int32_t kTextMask = 1 << engine::kText;
constexpr std::int32_t kAttributeMask = 1 << engine::kAttribute;

// The kind codes of the callers are not the engine's type codes. Codes 1 and 2 both mean
// polylines, and a code outside 0 to 5, such as the -1 passed by GetLayerInfo, selects every kind.
std::int32_t CountMask(int kindCode)
{
    switch (kindCode) {
    case 0: return kPointMask;
    case 1:
    case 2: return kPlineMask;
    case 3: return kSetMask;
    case 4: return kTextMask;
    case 5: return kAttributeMask;
    default: return engine::kEveryKindMask;
    }
}

// Narrower than CountMask: only 0 to 3 filter here, so 4 and 5 select every kind instead of texts
// or attributes.
std::int32_t ViewMask(int kindCode)
{
    return kindCode >= 0 && kindCode <= 3 ? CountMask(kindCode) : engine::kEveryKindMask;
}

// Null becomes an empty name and a long name is cut to kMaxLayerName. Setting and looking up must
// both use the cut form, or a long name would not be found again.
std::string LayerNameArgument(const char* name)
{
    return Vyk::drawing::CutAnsi(name ? name : "", engine::kMaxLayerName);
}

} // namespace

// ---- Names and the current layer --------------------------------------------------

bool CTMProjectFile::SetLayerName(std::int32_t layer, const char* name)
{
    return Keep(m_engine->SetLayerName(Layer(layer), LayerNameArgument(name))) == 0;
}

int CTMProjectFile::SetCurrentLayerByName(const char* name)
{
    const std::string cut = LayerNameArgument(name);
    std::int32_t index = -1;
    // The index is looked up only after the engine has accepted the layer, and m_currentLayer
    // changes only when both calls succeed. Otherwise the answer is -1.
    if (Keep(m_engine->SetCurrentLayer(cut)) != 0 || Keep(m_engine->GetLayerIndex(cut, index)) != 0)
        return -1;
    m_currentLayer = index;
    return index;
}

bool CTMProjectFile::SetCurrentLayerByIndex(std::int32_t layer)
{
    // The engine takes its current layer by name, so the index is translated first. m_currentLayer
    // follows only after the engine has agreed.
    if (Keep(m_engine->SetCurrentLayer(GetLayerName(layer).View())) != 0)
        return false;
    SetCurrentLayerIndex(layer);
    return true;
}

int CTMProjectFile::MakeSurveyLinesLayerCurrent()
{
    // The return value of AddLayer is not used; the answer depends on whether the layer can be
    // made current.
    AddLayer(kSurveyLines);
    return SetCurrentLayerByName(kSurveyLines);
}

// Changes only the remembered index and makes no call to set the engine's current layer;
// SetCurrentLayerByIndex does both.
int CTMProjectFile::SetCurrentLayerIndex(std::int32_t layer)
{
    // With 5 layers, 7 becomes 4 and -2 becomes 0. The inner max keeps the upper bound at 0 when
    // there are no layers, because std::clamp needs bounds in ascending order.
    m_currentLayer = std::clamp(layer, 0, std::max(GetLayerCount() - 1, 0));
    return m_currentLayer;
}

// Empties the terrain model bookkeeping along with setting the index, so nothing noted for earlier
// layers is carried over.
void CTMProjectFile::ResetLayerState(std::int32_t layer)
{
    SetCurrentLayerIndex(layer);
    m_dtmLinkedLayers.clear();
    m_layersWithoutDtm.clear();
    m_dtmLinked.clear();
    m_dtmFailed.clear();
}

// ---- Properties ------------------------------------------------------------------------

bool CTMProjectFile::GetLayerState(std::int32_t layer, std::int32_t& colour, std::int32_t& colour2, bool& visible,
                                   bool& locked, bool& isolated, bool& current, bool* dtmLinked)
{
    // From here on the resolved index counts: the isolation and current tests below compare with
    // it, not with the number the caller passed.
    layer = Layer(layer);
    double value1 = 0.0, value2 = 0.0;
    std::array<std::int32_t, 9> values{};
    // On failure none of the output arguments has been written yet, so they keep the caller's
    // values.
    if (Keep(m_engine->GetLayerInfo(layer, value1, value2, values)) != 0)
        return false;
    colour = values[engine::kLayerColour];
    colour2 = values[engine::kLayerColour2];
    visible = values[engine::kLayerVisible] == 1;
    locked = values[engine::kLayerLocked] == 1;
    std::int32_t on = 0, isolatedLayer = -1;
    // The isolation has to be switched on and name this very layer. A failed query reads as not
    // isolated and leaves m_lastStatus alone.
    isolated = m_engine->GetLayerIsolate(on, isolatedLayer) == 0 && on == 1 && isolatedLayer == layer;
    current = layer == m_currentLayer;
    std::int32_t a = 0, b = 0, c = 0, linked = 0;
    // No terrain model answer is an error here: only a linked one counts.
    m_engine->CheckDtm(layer, a, b, c, linked);
    if (dtmLinked)
        *dtmLinked = linked == 1;
    return true;
}

// The layer field is the input and the other fields are filled from it. SetLayerColours,
// SetLayerVisible and SetLayerLocked read a record here, change it and hand it to PutLayerInfo.
bool CTMProjectFile::GetLayerInfo(TMLayerInfo& info)
{
    bool visible = false, locked = false, isolated = false, current = false, linked = false;
    if (!GetLayerState(info.layer, info.colour, info.colour2, visible, locked, isolated, current, &linked))
        return false;
    info.visible = visible;
    info.locked = locked;
    info.isolated = isolated;
    info.current = current;
    info.dtmLinked = linked;
    const std::string name = Vyk::drawing::CutAnsi(GetLayerName(Layer(info.layer)).View(), engine::kMaxLayerName);
    // The copy below brings no terminating zero of its own; it comes from clearing the whole field
    // first, and the name has to be shorter than the field.
    std::memset(info.name, 0, sizeof info.name);
    std::memcpy(info.name, name.data(), name.size());
    // Counting runs through the engine's selection, so reading a layer's info also changes what is
    // selected. A failed count gives 0 and the method still returns true.
    info.objectCount = CountLayerRecords(name.c_str(), -1);
    return true;
}

bool CTMProjectFile::PutLayerInfo(const TMLayerInfo& info)
{
    const std::int32_t layer = Layer(info.layer);
    // The name may fill its field without a terminating zero, so the length is bounded by the
    // field size before a string is made of it.
    const std::string name = LayerNameArgument(std::string(info.name, strnlen(info.name, sizeof info.name)).c_str());
    if (Keep(m_engine->SetLayerName(layer, name)) != 0)
        return false;
    double value1 = 0.0, value2 = 0.0;
    std::array<std::int32_t, 9> values{};
    // The present values are read first because SetLayerInfo writes all of them: the link flag and
    // the two reals have no field in the calls above and would otherwise be lost.
    if (Keep(m_engine->GetLayerInfo(layer, value1, value2, values)) != 0)
        return false;
    values[engine::kLayerColour] = info.colour;
    values[engine::kLayerColour2] = info.colour2;
    values[engine::kLayerVisible] = info.visible ? 1 : 0;
    values[engine::kLayerLocked] = info.locked ? 1 : 0;
    // Every write through this method clears this value, whereas SetLayerProperties and
    // SetLayerLinkFlag keep what was read.
    values[kValue10] = 0;
    if (Keep(m_engine->SetLayerInfo(value1, value2, layer, values)) != 0)
        return false;
    // A cleared flag does not end an isolation: only ClearLayerIsolation does.
    if (info.isolated)
        Keep(m_engine->SetLayerIsolate(1, layer));
    // The new name has been set by now, so the layer is found under it. A cleared current flag
    // changes nothing: the current layer stays until another one takes its place.
    if (info.current && Keep(m_engine->SetCurrentLayer(name)) == 0)
        Keep(m_engine->GetLayerIndex(name, m_currentLayer));
    return m_lastStatus == 0;
}

int CTMProjectFile::GetLayerColour(std::int32_t layer)
{
    TMLayerInfo info{};
    info.layer = Layer(layer);
    // The result is not checked: after a failed read the caller gets the colour an unread record
    // starts with, and only m_lastStatus shows the difference.
    GetLayerInfo(info);
    return info.colour;
}

bool CTMProjectFile::SetLayerColours(std::int32_t layer, std::int32_t colour, std::int32_t colour2)
{
    TMLayerInfo info{};
    info.layer = Layer(layer);
    if (!GetLayerInfo(info))
        return false;
    info.colour = colour;
    // A second colour of -1 means the same as the first: 5 and -1 store 5 and 5.
    info.colour2 = colour2 == -1 ? colour : colour2;
    return PutLayerInfo(info);
}

// The whole record is read and written back to change one flag, so name, colours and lock stay as
// they were. The value at kValue10 is cleared on the way by PutLayerInfo.
bool CTMProjectFile::SetLayerVisible(std::int32_t layer, bool on)
{
    TMLayerInfo info{};
    info.layer = Layer(layer);
    if (!GetLayerInfo(info))
        return false;
    info.visible = on;
    return PutLayerInfo(info);
}

bool CTMProjectFile::SetLayerLocked(std::int32_t layer, bool on)
{
    TMLayerInfo info{};
    info.layer = Layer(layer);
    if (!GetLayerInfo(info))
        return false;
    info.locked = on;
    return PutLayerInfo(info);
}

// Works on the engine's values directly: the name is not rewritten, no records are counted and the
// value at kValue10 survives. A colour2 of -1 is stored as it is, unlike in SetLayerColours. False
// for isolate or makeCurrent leaves the present isolation and current layer untouched.
bool CTMProjectFile::SetLayerProperties(std::int32_t layer, std::int32_t colour, std::int32_t colour2, bool visible,
                                        bool locked, bool isolate, bool makeCurrent)
{
    layer = Layer(layer);
    double value1 = 0.0, value2 = 0.0;
    std::array<std::int32_t, 9> values{};
    if (Keep(m_engine->GetLayerInfo(layer, value1, value2, values)) != 0)
        return false;
    values[engine::kLayerColour] = colour;
    values[engine::kLayerColour2] = colour2;
    values[engine::kLayerVisible] = visible ? 1 : 0;
    values[engine::kLayerLocked] = locked ? 1 : 0;
    if (Keep(m_engine->SetLayerInfo(value1, value2, layer, values)) != 0)
        return false;
    if (isolate)
        Keep(m_engine->SetLayerIsolate(1, layer));
    if (makeCurrent) {
        const CString name = GetLayerName(layer);
        if (Keep(m_engine->SetCurrentLayer(name.View())) == 0)
            Keep(m_engine->GetLayerIndex(name.View(), m_currentLayer));
    }
    return m_lastStatus == 0;
}

// A layer that cannot be read counts as not locked; m_lastStatus tells the two cases apart.
bool CTMProjectFile::IsLayerLocked(std::int32_t layer)
{
    double value1 = 0.0, value2 = 0.0;
    std::array<std::int32_t, 9> values{};
    return Keep(m_engine->GetLayerInfo(Layer(layer), value1, value2, values)) == 0 && values[engine::kLayerLocked] == 1;
}

bool CTMProjectFile::IsLayerLinkFlagSet(std::int32_t layer)
{
    double value1 = 0.0, value2 = 0.0;
    std::array<std::int32_t, 9> values{};
    return Keep(m_engine->GetLayerInfo(Layer(layer), value1, value2, values)) == 0 && values[kLinkFlag] == 1;
}

bool CTMProjectFile::IsLayerValue10Set(std::int32_t layer)
{
    double value1 = 0.0, value2 = 0.0;
    std::array<std::int32_t, 9> values{};
    return Keep(m_engine->GetLayerInfo(Layer(layer), value1, value2, values)) == 0 && values[kValue10] == 1;
}

// The layer's own flag is necessary but not sufficient, since an isolation hides the other layers.
// With layer 2 isolated, layer 3 gives false even if its flag is 1.
bool CTMProjectFile::IsLayerVisible(std::int32_t layer)
{
    layer = Layer(layer);
    double value1 = 0.0, value2 = 0.0;
    std::array<std::int32_t, 9> values{};
    if (Keep(m_engine->GetLayerInfo(layer, value1, value2, values)) != 0 || values[engine::kLayerVisible] != 1)
        return false;
    std::int32_t on = 0, isolated = -1;
    // When the query fails or no layer is isolated, the layer's own flag has already decided.
    if (m_engine->GetLayerIsolate(on, isolated) == 0 && on == 1 && isolated != -1)
        return isolated == layer;
    return true;
}

// Returns a status, 0 for success. Switching on takes two steps, the layer's flag and then the
// project's link settings.
std::int32_t CTMProjectFile::SetLayerLinkFlag(std::int32_t layer, bool on)
{
    layer = Layer(layer);
    double value1 = 0.0, value2 = 0.0;
    std::array<std::int32_t, 9> values{};
    if (Keep(m_engine->GetLayerInfo(layer, value1, value2, values)) != 0)
        return m_lastStatus;
    values[kLinkFlag] = on ? 1 : 0;
    // Switching off ends here: the link settings are not reset when one layer drops its link.
    if (Keep(m_engine->SetLayerInfo(value1, value2, layer, values)) != 0 || !on)
        return m_lastStatus;
    // The link settings' status is the answer but not the project's last status.
    std::array<double, 3> reals{};
    std::array<std::int32_t, 10> ints{};
    std::array<std::string, 4> texts;
    // The settings are read and written back as a whole, so that changing one number keeps all the
    // others.
    std::int32_t status = m_engine->GetLinkSettings(reals, ints, texts);
    if (status == 0) {
        ints[3] = 1;
        status = m_engine->SetLinkSettings(reals, ints, texts);
    }
    return status;
}

// Gives -1 both when no layer is isolated and when the query fails.
int CTMProjectFile::GetIsolatedLayer()
{
    std::int32_t on = 0, layer = -1;
    return Keep(m_engine->GetLayerIsolate(on, layer)) == 0 && on == 1 ? layer : -1;
}

// The 0 switches the isolation off, the counterpart of the 1 passed by PutLayerInfo and
// SetLayerProperties. IsLayerVisible then goes by the layers' own flags again.
std::int32_t CTMProjectFile::ClearLayerIsolation()
{
    return Keep(m_engine->SetLayerIsolate(0, m_currentLayer));
}

// ---- Deleting ----------------------------------------------------------------------------

bool CTMProjectFile::DeleteLayer(std::int32_t layer, bool confirm)
{
    // Tested before Layer resolves the number, so that -1 cannot lead to a deletion.
    if (layer == -1)
        return false;
    layer = Layer(layer);
    const CString name = GetLayerName(layer);
    if (confirm) {
        CString text;
        if (layer == 0)
            text = "All objects on Layer 0 will be deleted\n(The layer itself can not be deleted)";
        else
            text.Format("Layer %s will be deleted, inclusive all objects", name.GetString());
        m_message = text;
        // Cancelling is not a failure and returns true, so a caller cannot conclude from true that
        // the layer is gone.
        if (!Vyk::drawing::AskOkCancel(text))
            return true;
    }
    // The objects go before the layer they lie on. The statuses of these calls are not kept.
    for (std::int32_t k = 0; k <= 4; ++k)
        m_engine->DeleteObjectsOnLayer(k, layer);
    // Resets the last status so that only the removal of the layer itself decides the result. For
    // layer 0, which stays, the answer is therefore true.
    Keep(0);
    if (layer > 0) {
        Keep(m_engine->DeleteLayer(layer));
        // Layers behind the deleted one move down by one, and the remembered index has to follow.
        // After deleting layer 2, a current layer 5 becomes 4, a current layer 2 becomes 0 and a
        // current layer 1 stays.
        if (m_lastStatus == 0 && m_currentLayer >= layer)
            SetCurrentLayerIndex(m_currentLayer == layer ? 0 : m_currentLayer - 1);
    }
    if (confirm && m_lastStatus != 0) {
        CString text;
        text.Format("Could not delete layer %s", name.GetString());
        ShowMessage(text);
    }
    return m_lastStatus == 0;
}

bool CTMProjectFile::DeleteLayerByName(const char* name, bool confirm)
{
    return DeleteLayer(GetLayerIndex(name), confirm);
}

// ---- Layer lists ------------------------------------------------------------------------

int CTMProjectFile::FillLayerComboBox(Vyk::IListSink& combo, bool skipLayerZero)
{
    combo.ResetContent();
    for (int layer = skipLayerZero ? 1 : 0; layer < GetLayerCount(); ++layer) {
        const int item = combo.AddString(GetLayerName(layer));
        // With layer zero skipped, an item's position no longer equals its layer index, so the
        // index travels as item data.
        combo.SetItemData(item, static_cast<std::uintptr_t>(layer));
    }
    return combo.GetCount();
}

int CTMProjectFile::FillLayerListBox(Vyk::IListWindow& list, bool skipLayerZero)
{
    list.SetRedraw(false);
    list.ResetContent();
    for (int layer = skipLayerZero ? 1 : 0; layer < GetLayerCount(); ++layer) {
        CString text = GetLayerName(layer);
        std::int32_t a = 0, b = 0, c = 0, linked = 0;
        // The suffix makes the item text differ from the layer name, so a choice has to be read
        // back through the item data.
        if (m_engine->CheckDtm(layer, a, b, c, linked) == 0 && linked == 1)
            text += " (linked)";
        const int item = list.AddString(text);
        list.SetItemData(item, static_cast<std::uintptr_t>(layer));
    }
    list.SetRedraw(true);
    return list.GetCount();
}

// Both arrays are filled in step: names[i] belongs to the layer indexes[i].
int CTMProjectFile::GetLayerNames(CStringArray& names, CDWordArray& indexes, bool skipLayerZero)
{
    names.RemoveAll();
    indexes.RemoveAll();
    for (int layer = skipLayerZero ? 1 : 0; layer < GetLayerCount(); ++layer) {
        names.Add(GetLayerName(layer));
        indexes.Add(static_cast<DWORD>(layer));
    }
    return static_cast<int>(names.GetSize());
}

// ---- Selection and counting ------------------------------------------------------------

std::vector<std::int32_t> CTMProjectFile::SelectedRecords()
{
    std::vector<std::int32_t> records;
    std::int32_t record = 0;
    // Each search starts just behind the last hit and the loop ends at the first status other than
    // 0. With records 3 and 7 selected, from takes the values 1, 4 and 8.
    for (std::int32_t from = 1; m_engine->Search4SelectRec(0, 0, from, 0, record) == 0; from = record + 1)
        records.push_back(record);
    return records;
}

// A failed selection also gives 0; m_lastStatus tells it from an empty layer.
int CTMProjectFile::CountLayerRecords(const char* layerName, int kindCode)
{
    std::int32_t count = 0;
    if (Keep(m_engine->SelectByLayer(LayerNameArgument(layerName), CountMask(kindCode), 0, 3, 0)) != 0)
        return 0;
    Keep(m_engine->SelectFlagCount(0, 0, count));
    return count;
}

std::vector<std::int32_t> CTMProjectFile::SelectLayerRecordsInView(const char* layerName, int kindCode)
{
    const std::int32_t mask = ViewMask(kindCode);
    std::int32_t count = 0;
    // The three calls build on one another, so the first failure ends the method with an empty
    // list.
    if (Keep(m_engine->SelectByLayer(LayerNameArgument(layerName), mask, 0, 3, 0)) != 0 ||
        Keep(m_engine->SelectByView(m_viewIndex, mask, 0, 0, 0)) != 0 ||
        Keep(m_engine->SelectFlagCount(0, 0, count)) != 0)
        return {};
    // The length follows the engine's count, not the search. If 5 are counted but 4 found, the
    // last entry stays 0, which is no record number; hits beyond the count are dropped.
    std::vector<std::int32_t> records(static_cast<std::size_t>(count), 0);
    const std::vector<std::int32_t> selected = SelectedRecords();
    std::copy_n(selected.begin(), std::min(selected.size(), records.size()), records.begin());
    return records;
}

// Without a layer name the points of the whole project are counted and visibleOnly has no effect.
int CTMProjectFile::CountPoints(const char* layerName, bool countAll, bool visibleOnly)
{
    if (layerName) {
        if (visibleOnly && !IsLayerVisible(GetLayerIndex(layerName)))
            return 0;
        if (Keep(m_engine->SelectByLayer(LayerNameArgument(layerName), kPointMask, 0, 3, 0)) != 0)
            return 0;
    } else if (Keep(m_engine->SelectByType(engine::kPoint, 0, 3, 0)) != 0) {
        return 0;
    }
    int count = 0;
    for (const std::int32_t r : SelectedRecords()) {
        TMPointAttributes a{};
        // Unless countAll is set, only points outside any SET count, those with setrec 0. A point
        // whose attributes cannot be read is counted as well.
        if (countAll || !GetPointAttributes(r, a) || a.setrec == 0)
            ++count;
    }
    return count;
}

// Leaves the SETs selected in the engine for a following SelectedRecords. False stands for a
// failed selection as well as for a hidden layer, and visibleOnly matters only with a layer name.
bool CTMProjectFile::SelectSets(const char* layerName, bool visibleOnly)
{
    if (layerName) {
        if (visibleOnly && !IsLayerVisible(GetLayerIndex(layerName)))
            return false;
        return Keep(m_engine->SelectByLayer(LayerNameArgument(layerName), kSetMask, 0, 3, 0)) == 0;
    }
    return Keep(m_engine->SelectByType(engine::kSet, 0, 3, 0)) == 0;
}

int CTMProjectFile::CountSetsBySegments(const char* layerName, bool visibleOnly, bool single)
{
    if (!SelectSets(layerName, visibleOnly))
        return 0;
    int count = 0;
    for (const std::int32_t r : SelectedRecords()) {
        TMRecordInfo info{};
        // An unreadable record is given 0 segments and so falls into neither group. SETs with 1, 1
        // and 4 segments count as 2 single and 1 multiple.
        const std::int32_t segments = GetRecordInfo(r, info) ? SegmentsOf(info) : 0;
        if (single ? segments == 1 : segments > 1)
            ++count;
    }
    return count;
}

int CTMProjectFile::CountSingleSegmentSets(const char* layerName, bool visibleOnly)
{
    return CountSetsBySegments(layerName, visibleOnly, true);
}

int CTMProjectFile::CountMultiSegmentSets(const char* layerName, bool visibleOnly)
{
    return CountSetsBySegments(layerName, visibleOnly, false);
}

// Hidden layers are searched too, and a null layer name searches the whole project. -1 means
// nothing was found.
int CTMProjectFile::FindSetByName(const char* name, const char* layerName)
{
    if (!name || !SelectSets(layerName, false))
        return -1;
    for (const std::int32_t r : SelectedRecords()) {
        TMRecordInfo info{};
        std::int32_t segments = 0;
        // Only SETs of exactly one segment qualify, and the name must match in case as well. With
        // equal names the first one in search order wins.
        if (GetSegmentCount(r, info, segments) && segments == 1 && std::strcmp(info.name, name) == 0)
            return r;
    }
    return -1;
}
