/*
 * Holds one drawing project in memory and carries out the calls that create, read, change, search,
 * select and delete its contents. Calls check their arguments and answer with a status code.
 * Records are numbered from 1, and deleting one blanks its slot, so the other numbers stay valid;
 * a point also has a number of its own that leads to its record. Layers are numbered from 0 and
 * found by name through an index that must be rebuilt when names or numbers change. The selection
 * is a rising list of record numbers, which its binary searches depend on.
 */
#include "cad/engine/drawing_engine.h"

#include "cad/engine/project_file.h"
#include "platform/win/codepage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>

namespace Vyk::drawing_engine {
namespace {

// Changes A to Z alone and does not depend on the locale; bytes of other characters pass through
// unchanged.
char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Layer names are compared without regard to ASCII case.
std::string LayerKey(std::string_view name)
{
    std::string key(name);
    std::transform(key.begin(), key.end(), key.begin(), LowerAscii);
    return key;
}

// Bit n of the mask stands for kind n, so kind 3 needs the value 8. The range keeps the shift
// within an int. Mask 0 matches nothing here, while ValidRec and SearchObject take 0 as every
// kind.
bool KindInMask(std::int32_t kind, std::int32_t mask)
{
    return kind > 0 && kind < 31 && (mask & (1 << kind)) != 0;
}

// The upper limit for the indexes, counted from 1, of a record's vertices or elements. A PLINE
// stores x and y one after the other, so 6 numbers are 3 vertices; a text counts its bytes.
std::int32_t CountOf(const Record& r)
{
    switch (r.kind) {
    case kPoint: return 1;
    case kPline: return static_cast<std::int32_t>(r.coords.size() / 2);
    case kSet: return static_cast<std::int32_t>(r.elements.size());
    case kText: return static_cast<std::int32_t>(r.text.size());
    default: return 0;
    }
}

// Which kinds DeleteObjectsOnLayer (k, layer) removes.
bool KindInGroup(std::int32_t kind, std::int32_t group)
{
    // Group 4 gathers every kind that the first four do not name, such as blocks.
    switch (group) {
    case 0: return kind == kPoint;
    case 1: return kind == kPline;
    case 2: return kind == kText;
    case 3: return kind == kSet;
    default: return kind != kPoint && kind != kPline && kind != kText && kind != kSet;
    }
}

// A circle PLINE: header value 1 marks it, the third header value keeps the radius.
constexpr std::size_t kPlineCircleFlag = 1;
constexpr std::size_t kPlineRadius = 2;

// Settings written whole as doubles, integers and texts; a text longer than a
// path refuses the write.
template <class Reals, class Ints, class Texts>
std::int32_t StoreSettings(Reals& reals, Ints& ints, Texts& texts, const Reals& newReals, const Ints& newInts,
                           const Texts& newTexts)
{
    // All texts are checked before the first assignment, so a refused write leaves the old
    // settings complete.
    for (const std::string& t : newTexts) {
        if (t.size() > kMaxPath)
            return kNameTooLong;
    }
    reals = newReals;
    ints = newInts;
    texts = newTexts;
    return kOk;
}

} // namespace

// Lookups by name use the layer index alone, so it has to match the model's layers from the start.
Context::Context()
{
    IndexLayers();
}

std::int32_t Context::ContextCreate(std::unique_ptr<Context>& context)
{
    context = std::make_unique<Context>();
    return kOk;
}

std::int32_t Context::ContextDestroy(std::unique_ptr<Context>& context)
{
    context.reset();
    return kOk;
}

// The single way another model comes in. All that refers to records by number, or describes the
// old project, has to be reset with it; a new member of that sort belongs here too.
void Context::Reset(ProjectModel model)
{
    m_model = std::move(model);
    IndexLayers();
    m_undo.clear(); // snapshots of another project must not come back
    m_selection.clear();
    m_tracking = false;
    m_created.clear();
    m_dirty = false;
    // Counted once here and then kept in step by AddRecord, RemoveRecord and DeleteObjectsOnLayer.
    // CanCreate relies on it instead of going through the records.
    m_live = static_cast<std::int32_t>(std::count_if(m_model.records.begin(), m_model.records.end(),
                                                     [](const Record& r) { return r.kind != kDeleted; }));
}

// ---- Project and file -------------------------------------------------------

std::int32_t Context::CloseProject()
{
    Reset(ProjectModel());
    return kOk;
}

std::int32_t Context::NewProject(std::string_view, std::int32_t& lockStatus)
{
    Reset(ProjectModel());
    lockStatus = kLockNotLocked;
    return kOk;
}

std::int32_t Context::ReadProject(std::string_view path, std::int32_t& lockStatus)
{
    lockStatus = kLockNotLocked;
    if (path.size() > kMaxPath)
        return kFileCannotBeOpened;
    // Read into a separate model, so a failed read leaves the open project, its selection and its
    // dirty flag untouched.
    ProjectModel model;
    const std::int32_t status = ReadProjectFile(win::ToSystemPath(path), model);
    if (status == kOk)
        Reset(std::move(model));
    return status;
}

std::int32_t Context::WriteProject(std::int32_t, std::string_view path, std::int32_t& lockStatus)
{
    lockStatus = kLockNotLocked;
    if (path.empty() || path.size() > kMaxPath)
        return kFileCannotBeWritten;
    // The dirty flag falls only after a successful write, so a failed one still counts as unsaved
    // work.
    const std::int32_t status = WriteProjectFile(win::ToSystemPath(path), m_model);
    if (status == kOk)
        m_dirty = false;
    return status;
}

// Reads the header without touching the open project. Slots 1, 8 and 9 are filled and the others
// stay 0; a failure leaves all twelve at 0.
std::int32_t Context::ReadProjectHeader(std::string_view path, std::array<std::int32_t, 12>& outputs)
{
    outputs.fill(0);
    std::int32_t major = 0, records = 0, points = 0;
    const std::int32_t status = ReadProjectFileHeader(win::ToSystemPath(path), major, records, points);
    if (status != kOk)
        return status;
    // The same scale as GetDbaseVersion: major version 2 is reported as 200.
    outputs[1] = major * 100;
    outputs[8] = records;
    outputs[9] = points;
    return kOk;
}

std::int32_t Context::SetAppVersion(std::int32_t a, std::int32_t b)
{
    m_model.settings.appVersion = {a, b};
    return kOk;
}

std::int32_t Context::SetDirtyFlag(std::int32_t flag)
{
    m_dirty = flag != 0;
    return kOk;
}

std::int32_t Context::IsProjectDirty(std::int32_t& flag) const
{
    flag = m_dirty ? 1 : 0;
    return kOk;
}

// Nothing is moved together: deleted records keep their slots, and so record numbers held by
// callers stay valid.
std::int32_t Context::CompressProject()
{
    return kOk;
}

// Of the three limits the first is the one that creating records is measured against. Setting it
// below the present number of records removes none; it just refuses new ones.
std::int32_t Context::SetMaxObjects(std::int32_t, std::int32_t a, std::int32_t b, std::int32_t c)
{
    if (a < 0 || b < 0 || c < 0)
        return kInvalidArgument;
    m_model.settings.maxObjects = {a, b, c};
    return kOk;
}

std::int32_t Context::GetMaxObjects(std::int32_t& a, std::int32_t& b, std::int32_t& c) const
{
    a = m_model.settings.maxObjects[0];
    b = m_model.settings.maxObjects[1];
    c = m_model.settings.maxObjects[2];
    return kOk;
}

std::int32_t Context::GetEngineVersion(std::int32_t& version) const
{
    version = kEngineVersion;
    return kOk;
}

std::int32_t Context::GetDbaseVersion(std::int32_t& version) const
{
    version = kFormatMajor * 100;
    return kOk;
}

std::int32_t Context::SetUserSettings(std::int32_t which, std::int32_t value)
{
    m_model.settings.userSettings[which] = value;
    return kOk;
}

std::int32_t Context::GetUnitSettings(std::array<double, 3>& reals, std::array<std::int32_t, 3>& ints,
                                      std::array<std::string, 6>& texts) const
{
    reals = m_model.settings.unitReals;
    ints = m_model.settings.unitInts;
    texts = m_model.settings.unitTexts;
    return kOk;
}

std::int32_t Context::SetUnitSettings(const std::array<double, 3>& reals, const std::array<std::int32_t, 3>& ints,
                                      const std::array<std::string, 6>& texts)
{
    Settings& s = m_model.settings;
    const std::int32_t status = StoreSettings(s.unitReals, s.unitInts, s.unitTexts, reals, ints, texts);
    if (status == kOk)
        Touch();
    return status;
}

std::int32_t Context::GetLinkSettings(std::array<double, 3>& reals, std::array<std::int32_t, 10>& ints,
                                      std::array<std::string, 4>& texts) const
{
    reals = m_model.settings.linkReals;
    ints = m_model.settings.linkInts;
    texts = m_model.settings.linkTexts;
    return kOk;
}

std::int32_t Context::SetLinkSettings(const std::array<double, 3>& reals, const std::array<std::int32_t, 10>& ints,
                                      const std::array<std::string, 4>& texts)
{
    Settings& s = m_model.settings;
    const std::int32_t status = StoreSettings(s.linkReals, s.linkInts, s.linkTexts, reals, ints, texts);
    if (status == kOk)
        Touch();
    return status;
}

std::int32_t Context::GetContourSettings(std::array<double, 3>& reals, std::array<std::int32_t, 13>& ints,
                                         std::array<std::string, 3>& texts) const
{
    reals = m_model.settings.contourReals;
    ints = m_model.settings.contourInts;
    texts = m_model.settings.contourTexts;
    return kOk;
}

std::int32_t Context::SetContourSettings(const std::array<double, 3>& reals, const std::array<std::int32_t, 13>& ints,
                                         const std::array<std::string, 3>& texts)
{
    Settings& s = m_model.settings;
    const std::int32_t status = StoreSettings(s.contourReals, s.contourInts, s.contourTexts, reals, ints, texts);
    if (status == kOk)
        Touch();
    return status;
}

std::int32_t Context::GetDisplaySettings(double& real, std::array<std::int32_t, 14>& ints) const
{
    real = m_model.settings.displayReal;
    ints = m_model.settings.displayInts;
    return kOk;
}

std::int32_t Context::SetDisplaySettings(double real, const std::array<std::int32_t, 14>& ints)
{
    m_model.settings.displayReal = real;
    m_model.settings.displayInts = ints;
    Touch();
    return kOk;
}

std::int32_t Context::GetGridSettings(std::int32_t view, GridSettings& grid) const
{
    if (view < 0 || view >= kViewCount)
        return kInvalidArgument;
    grid = m_model.settings.grids[static_cast<std::size_t>(view)];
    return kOk;
}

std::int32_t Context::SetGridSettings(std::int32_t view, const GridSettings& grid)
{
    if (view < 0 || view >= kViewCount)
        return kInvalidArgument;
    m_model.settings.grids[static_cast<std::size_t>(view)] = grid;
    Touch();
    return kOk;
}

// ---- Records ----------------------------------------------------------------

Record* Context::LiveRecord(std::int32_t record)
{
    // Keeps the tests in the const version alone. Casting const away is allowed, as this overload
    // is called on a Context that is not const.
    return const_cast<Record*>(std::as_const(*this).LiveRecord(record));
}

// Record n lies in slot n - 1. A deleted record gives null just like a number out of range. The
// pointer holds only until a record is added, since the vector may then move its contents.
const Record* Context::LiveRecord(std::int32_t record) const
{
    if (record < 1 || static_cast<std::size_t>(record) > m_model.records.size())
        return nullptr;
    const Record& r = m_model.records[static_cast<std::size_t>(record) - 1];
    return r.kind == kDeleted ? nullptr : &r;
}

// pointRecords is indexed by the point number itself, so slot 0 is unused. An entry of 0 marks a
// deleted point, and LiveRecord turns that into null.
const Record* Context::LivePoint(std::int32_t pointNumber) const
{
    if (pointNumber < 1 || static_cast<std::size_t>(pointNumber) >= m_model.pointRecords.size())
        return nullptr;
    return LiveRecord(m_model.pointRecords[static_cast<std::size_t>(pointNumber)]);
}

bool Context::ValidLayer(std::int32_t layer) const
{
    return layer >= 0 && static_cast<std::size_t>(layer) < m_model.layers.size();
}

std::int32_t Context::CanCreate() const
{
    // Counts live records, so deleting makes room although the slots remain.
    return m_live < m_model.settings.maxObjects[0] ? kOk : kTooManyObjects;
}

// Adding may move all records in memory: pointers and references taken before this call must not
// be used after it. The caller has already checked the limit.
std::int32_t Context::AddRecord(Record record)
{
    m_model.records.push_back(std::move(record));
    const auto number = static_cast<std::int32_t>(m_model.records.size());
    ++m_live;
    // Numbers are noted as they are made and therefore rise, which ChangeRecStatus needs when it
    // turns this list into the selection.
    if (m_tracking)
        m_created.push_back(number);
    Touch();
    return number;
}

// Expects a valid layer, since it indexes the layers unchecked, and a limit already tested. The
// point takes its colour from the layer.
std::int32_t Context::AddPoint(double x, double y, double z, std::int32_t layer, std::int32_t view, std::string name,
                               std::int32_t& pointNumber, std::int32_t& record)
{
    Record r;
    r.kind = kPoint;
    r.layer = layer;
    r.colour = m_model.layers[static_cast<std::size_t>(layer)].values[kLayerColour];
    r.view = view;
    r.coords = {x, y, z};
    r.name = std::move(name);
    // The highest number goes up and is not lowered by deletion, so the number of a deleted point
    // is not handed out again.
    r.pointNumber = ++m_model.highestPoint;
    record = AddRecord(std::move(r));
    // The table must hold an entry for every number up to the highest, so it grows by one before
    // the new entry is set.
    m_model.pointRecords.resize(static_cast<std::size_t>(m_model.highestPoint) + 1, 0);
    m_model.pointRecords[static_cast<std::size_t>(m_model.highestPoint)] = record;
    pointNumber = m_model.highestPoint;
    return kOk;
}

// The caller must have checked that the record is live; a second removal would count m_live down
// twice. SETs that list a removed point keep its number, and readers have to expect that.
void Context::RemoveRecord(std::int32_t record)
{
    Record& r = m_model.records[static_cast<std::size_t>(record) - 1];
    // Must come before the record is blanked, as that wipes the point number needed here.
    if (r.kind == kPoint)
        m_model.pointRecords[static_cast<std::size_t>(r.pointNumber)] = 0;
    r = Record{};
    --m_live;
    Select(record, false);
    // Keys are ordered by set first, so the values of one record lie in a separate run for each
    // set. The run goes from the lowest key of this record up to the lowest key of the next. Each
    // interned name is tried, as it may name a set.
    for (std::int32_t set = 0; set < static_cast<std::int32_t>(m_model.attributeNames.size()); ++set) {
        auto first = m_model.attributeValues.lower_bound(AttributeKey{set, record, INT32_MIN, INT32_MIN});
        auto last = m_model.attributeValues.lower_bound(AttributeKey{set, record + 1, INT32_MIN, INT32_MIN});
        m_model.attributeValues.erase(first, last);
    }
    Touch();
}

std::int32_t Context::GetObjectCount(std::int32_t& count) const
{
    // Deleted slots are included: this is the highest record number, not the number of live
    // records. A loop over it has to test each record.
    count = static_cast<std::int32_t>(m_model.records.size());
    return kOk;
}

std::int32_t Context::ValidRec(std::int32_t record, std::int32_t kindMask) const
{
    const Record* r = LiveRecord(record);
    if (!r)
        return kInvalidRecord;
    return kindMask == 0 || KindInMask(r->kind, kindMask) ? kOk : kWrongRecordKind;
}

std::int32_t Context::ValidPoint(std::int32_t pointNumber) const
{
    return LivePoint(pointNumber) ? kOk : kInvalidPoint;
}

std::int32_t Context::GetRecInfo(std::int32_t record, std::int32_t& type, std::int32_t& layer, std::int32_t& info3,
                                 std::int32_t& info4, std::int32_t& link, std::int32_t& info6, std::int32_t& info7,
                                 std::int32_t& flags, std::int32_t& count) const
{
    const Record* r = LiveRecord(record);
    if (!r)
        return kInvalidRecord;
    type = r->kind;
    layer = r->layer;
    info3 = r->colour;
    info4 = r->info4;
    link = r->link;
    info6 = r->info6;
    info7 = r->info7;
    // Bit 0x80 is worked out from the selection on each call and not taken from the stored flags
    // alone. The binary search needs the selection sorted.
    flags = r->flags | (std::binary_search(m_selection.begin(), m_selection.end(), record) ? 0x80 : 0);
    count = CountOf(*r);
    return kOk;
}

// One value goes to every field whose bit is set: mask 1 | 0x400 with value 3 gives the record
// colour 3 and layer 3.
std::int32_t Context::SetRecInfo(std::int32_t record, std::int32_t mask, std::int32_t value)
{
    Record* r = LiveRecord(record);
    if (!r)
        return kInvalidRecord;
    constexpr std::int32_t kKnown = 1 | 2 | 8 | 16 | 32 | 0x80 | 0x400;
    // A single unknown bit refuses the whole call, so nothing is half applied. For the same reason
    // the layer is tested before the first field is written.
    if (mask == 0 || (mask & ~kKnown) != 0)
        return kInvalidArgument;
    if ((mask & 0x400) != 0 && !ValidLayer(value))
        return kInvalidLayer;
    if (mask & 1)
        r->colour = value;
    if (mask & 2)
        r->info4 = value;
    if (mask & 8)
        r->link = value;
    if (mask & 16)
        r->info6 = value;
    if (mask & 32)
        r->info7 = value;
    if (mask & 0x400)
        r->layer = value;
    // The selection is not a field of the record: any value but 0 puts the number into the sorted
    // list, and 0 takes it out.
    if (mask & 0x80)
        Select(record, value != 0);
    Touch();
    return kOk;
}

std::int32_t Context::GetRecName(std::int32_t record, std::int32_t size, std::string& name) const
{
    const Record* r = LiveRecord(record);
    if (!r)
        return kInvalidRecord;
    if (size < 1)
        return kInvalidArgument;
    // The size includes a terminating zero: a name of five bytes read with size 4 returns its
    // first three.
    name = r->name.substr(0, static_cast<std::size_t>(size) - 1);
    return kOk;
}

std::int32_t Context::PutRecName(std::int32_t record, std::int32_t length, std::string_view name)
{
    Record* r = LiveRecord(record);
    if (!r)
        return kInvalidRecord;
    if (length < 0)
        return kInvalidArgument;
    // Cut to the given length first, so just the part that is kept has to fit the limit. A length
    // beyond the end takes the whole name.
    const std::string_view cut = name.substr(0, static_cast<std::size_t>(length));
    if (cut.size() > kMaxRecordName)
        return kNameTooLong;
    r->name = cut;
    Touch();
    return kOk;
}

std::int32_t Context::DeleteRecs(std::int32_t record)
{
    if (!LiveRecord(record))
        return kInvalidRecord;
    RemoveRecord(record);
    return kOk;
}

std::int32_t Context::CopyRec(std::int32_t record, std::int32_t& copy)
{
    const Record* r = LiveRecord(record);
    if (!r)
        return kInvalidRecord;
    if (const std::int32_t status = CanCreate(); status != kOk)
        return status;
    // A full copy is needed, because adding a record may move the vector and leave r pointing at
    // old memory.
    Record duplicate = *r;
    // A copied point needs a point number of its own. AddPoint makes the record and enters the
    // number; the duplicate then overwrites that record with all fields of the original, such as
    // its colour, which AddPoint took from the layer.
    if (duplicate.kind == kPoint) {
        std::int32_t pointNumber = 0;
        AddPoint(duplicate.coords[0], duplicate.coords[1], duplicate.coords[2], duplicate.layer, duplicate.view,
                 duplicate.name, pointNumber, copy);
        // Set before the overwrite, as the duplicate still carries the number of the original
        // point.
        duplicate.pointNumber = pointNumber;
        m_model.records[static_cast<std::size_t>(copy) - 1] = std::move(duplicate);
    } else {
        copy = AddRecord(std::move(duplicate));
    }
    // Collected first and inserted after the loop, so the map is not changed while it is walked,
    // and the new entries are not met again.
    std::vector<std::pair<AttributeKey, AttributeValue>> values;
    for (const auto& [key, value] : m_model.attributeValues) {
        if (key.record == record)
            values.emplace_back(AttributeKey{key.set, copy, key.attribute, key.element}, value);
    }
    m_model.attributeValues.insert(values.begin(), values.end());
    return kOk;
}

// ---- Points -----------------------------------------------------------------

std::int32_t Context::NewPtRec(double x, double y, double z, std::int32_t layer, std::int32_t view, std::int32_t,
                               std::int32_t& pointNumber, std::int32_t& record)
{
    if (!ValidLayer(layer))
        return kInvalidLayer;
    if (view < 0 || view >= kViewCount)
        return kInvalidArgument;
    if (const std::int32_t status = CanCreate(); status != kOk)
        return status;
    return AddPoint(x, y, z, layer, view, std::string(), pointNumber, record);
}

std::int32_t Context::PtRec2PtNum(std::int32_t record, std::int32_t& pointNumber) const
{
    const Record* r = LiveRecord(record);
    if (!r)
        return kInvalidRecord;
    if (r->kind != kPoint)
        return kWrongRecordKind;
    pointNumber = r->pointNumber;
    return kOk;
}

std::int32_t Context::PtNum2PtRec(std::int32_t pointNumber, std::int32_t& record) const
{
    if (!LivePoint(pointNumber))
        return kInvalidPoint;
    record = m_model.pointRecords[static_cast<std::size_t>(pointNumber)];
    return kOk;
}

std::int32_t Context::GetPtXyz(std::int32_t pointNumber, double& x, double& y, double& z) const
{
    const Record* r = LivePoint(pointNumber);
    if (!r)
        return kInvalidPoint;
    x = r->coords[0];
    y = r->coords[1];
    z = r->coords[2];
    return kOk;
}

std::int32_t Context::PutPtXyz(std::int32_t pointNumber, double x, double y, double z)
{
    if (!LivePoint(pointNumber))
        return kInvalidPoint;
    // LivePoint gives a const record, so the record is reached once more through its number,
    // already known to be valid.
    Record& r =
        m_model.records[static_cast<std::size_t>(m_model.pointRecords[static_cast<std::size_t>(pointNumber)]) - 1];
    r.coords = {x, y, z};
    Touch();
    return kOk;
}

std::int32_t Context::FirstAvailablePt(std::int32_t& pointNumber) const
{
    // The next number that AddPoint will give. Gaps left by deleted points are not offered.
    pointNumber = m_model.highestPoint + 1;
    return kOk;
}

std::int32_t Context::PutPtArray(const double* x, const double* y, const double* z, const char* names,
                                 std::int32_t count, std::int32_t layer, std::int32_t view, std::int32_t, std::int32_t,
                                 std::int32_t, std::int32_t, std::int32_t, unsigned char*, std::int32_t& written,
                                 std::int32_t* pointNumbers, std::int32_t* records,
                                 std::array<std::int32_t, 5>& further)
{
    // Cleared before the checks, so these five are 0 even when the call is refused.
    further.fill(0);
    // The arrays may be null when count is 0; the call then writes 0 points and succeeds. names
    // may be null at any count, and the points then have no names.
    if (count < 0 || (count > 0 && (!x || !y || !z || !pointNumbers || !records)))
        return kInvalidArgument;
    if (!ValidLayer(layer))
        return kInvalidLayer;
    if (view < 0 || view >= kViewCount)
        return kInvalidArgument;
    // The whole batch is tested before the first point, so either all are added or none. The sum
    // is formed in 64 bits, as a large count could overflow an int.
    if (static_cast<std::int64_t>(m_live) + count > m_model.settings.maxObjects[0])
        return kTooManyObjects;
    for (std::int32_t i = 0; i < count; ++i) {
        std::string name;
        if (names) {
            // Names lie in slots of fixed width, one after the other. strnlen stops at the slot's
            // end, since a name that fills its slot has no terminating zero.
            const char* slot = names + static_cast<std::size_t>(i) * kPointNameSlot;
            name.assign(slot, strnlen(slot, kPointNameSlot));
        }
        AddPoint(x[i], y[i], z[i], layer, view, std::move(name), pointNumbers[i], records[i]);
    }
    written = count;
    return kOk;
}

std::int32_t Context::PutPtLabel(std::int32_t record, double a, double b, double c, double d, double e, std::int32_t f,
                                 std::int32_t g, std::int32_t h, std::int32_t i, std::int32_t j, std::int32_t k)
{
    Record* r = LiveRecord(record);
    if (!r)
        return kInvalidRecord;
    if (r->kind != kPoint)
        return kWrongRecordKind;
    // All nine reals are replaced: the last four become 0, whatever they held before.
    r->reals = {a, b, c, d, e, 0.0, 0.0, 0.0, 0.0};
    r->ints = {f, g, h, i, j, k};
    Touch();
    return kOk;
}

// ---- PLINE records -----------------------------------------------------------

std::int32_t Context::NewPlineRec(std::int32_t layer, std::int32_t view, std::int32_t count, const double* pairs,
                                  std::int32_t& record)
{
    if (!ValidLayer(layer))
        return kInvalidLayer;
    if (view < 0 || view >= kViewCount || count < 1 || !pairs)
        return kInvalidArgument;
    if (const std::int32_t status = CanCreate(); status != kOk)
        return status;
    Record r;
    r.kind = kPline;
    r.layer = layer;
    r.colour = m_model.layers[static_cast<std::size_t>(layer)].values[kLayerColour];
    r.view = view;
    // count is in vertices and pairs holds x and y for each, so twice as many numbers are read;
    // the caller must supply them all.
    r.coords.assign(pairs, pairs + 2 * static_cast<std::size_t>(count));
    // Marks the line as having no elevation of its own. ConvertRec turns the mark into 0 for its
    // points.
    r.reals[1] = kNoElevation;
    record = AddRecord(std::move(r));
    return kOk;
}

std::int32_t Context::CreatePlineCircle(double x, double y, double radius, std::int32_t view, std::int32_t layer,
                                        std::int32_t& record)
{
    // Written as a negated comparison so that a NaN, for which every comparison is false, is
    // refused together with 0 and negative values.
    if (!(radius > 0.0) || !std::isfinite(radius))
        return kInvalidArgument;
    // The circle is stored as a PLINE with one vertex, its centre; the mark and the radius are
    // added once NewPlineRec has checked the layer, view and limit.
    const double centre[2] = {x, y};
    std::int32_t made = 0;
    if (const std::int32_t status = NewPlineRec(layer, view, 1, centre, made); status != kOk)
        return status;
    Record& r = m_model.records[static_cast<std::size_t>(made) - 1];
    r.ints[kPlineCircleFlag] = 1;
    r.reals[kPlineRadius] = radius;
    record = made;
    return kOk;
}

std::int32_t Context::PlineGetRadius(std::int32_t record, double& radius) const
{
    const Record* r = LiveRecord(record);
    if (!r)
        return kInvalidRecord;
    if (r->kind != kPline || r->ints[kPlineCircleFlag] != 1)
        return kWrongRecordKind;
    radius = r->reals[kPlineRadius];
    return kOk;
}

std::int32_t Context::PlineGetHeader(std::int32_t record, std::int32_t& h1, double& station, double& elevation) const
{
    const Record* r = LiveRecord(record);
    if (!r)
        return kInvalidRecord;
    if (r->kind != kPline)
        return kWrongRecordKind;
    h1 = r->ints[0];
    station = r->reals[0];
    elevation = r->reals[1];
    return kOk;
}

std::int32_t Context::PlineSetHeader(std::int32_t record, std::int32_t h1, double station, double elevation)
{
    Record* r = LiveRecord(record);
    if (!r)
        return kInvalidRecord;
    if (r->kind != kPline)
        return kWrongRecordKind;
    // Touches the first integer and the first two reals alone. The circle mark and the radius lie
    // behind them, so a circle stays a circle.
    r->ints[0] = h1;
    r->reals[0] = station;
    r->reals[1] = elevation;
    Touch();
    return kOk;
}

std::int32_t Context::PlineGetCp(std::int32_t record, std::int32_t i, double& x, double& y) const
{
    const Record* r = LiveRecord(record);
    if (!r)
        return kInvalidRecord;
    if (r->kind != kPline)
        return kWrongRecordKind;
    if (i < 1 || i > CountOf(*r))
        return kInvalidIndex;
    // Vertices count from 1 and take two numbers each: vertex 3 has its x at index 4 and its y at
    // index 5.
    x = r->coords[2 * static_cast<std::size_t>(i - 1)];
    y = r->coords[2 * static_cast<std::size_t>(i - 1) + 1];
    return kOk;
}

std::int32_t Context::PlineMoveCp(double x, double y, std::int32_t record, std::int32_t i)
{
    Record* r = LiveRecord(record);
    if (!r)
        return kInvalidRecord;
    if (r->kind != kPline)
        return kWrongRecordKind;
    if (i < 1 || i > CountOf(*r))
        return kInvalidIndex;
    r->coords[2 * static_cast<std::size_t>(i - 1)] = x;
    r->coords[2 * static_cast<std::size_t>(i - 1) + 1] = y;
    Touch();
    return kOk;
}

std::int32_t Context::PlineAddCp(double x, double y, std::int32_t record, std::int32_t i)
{
    Record* r = LiveRecord(record);
    if (!r)
        return kInvalidRecord;
    if (r->kind != kPline)
        return kWrongRecordKind;
    // The new vertex takes place i and the later ones move up by one. One past the last is allowed
    // and appends.
    if (i < 1 || i > CountOf(*r) + 1)
        return kInvalidIndex;
    const auto at = r->coords.begin() + 2 * (i - 1);
    r->coords.insert(at, {x, y});
    Touch();
    return kOk;
}

std::int32_t Context::PlineDeleteCp(std::int32_t record, std::int32_t i)
{
    Record* r = LiveRecord(record);
    if (!r)
        return kInvalidRecord;
    if (r->kind != kPline)
        return kWrongRecordKind;
    // The last remaining vertex cannot be deleted, so a PLINE keeps at least one.
    if (i < 1 || i > CountOf(*r) || CountOf(*r) < 2)
        return kInvalidIndex;
    const auto at = r->coords.begin() + 2 * (i - 1);
    r->coords.erase(at, at + 2);
    Touch();
    return kOk;
}

std::int32_t Context::PlineReverse(std::int32_t record, std::int32_t first, std::int32_t last)
{
    Record* r = LiveRecord(record);
    if (!r)
        return kInvalidRecord;
    if (r->kind != kPline)
        return kWrongRecordKind;
    if (first < 1 || last < first || last > CountOf(*r))
        return kInvalidIndex;
    // Swaps whole vertices from both ends towards the middle: for 2..5 first 2 with 5, then 3 with
    // 4. Reversing the plain list of numbers would also exchange x and y within each vertex.
    for (std::int32_t a = first, b = last; a < b; ++a, --b) {
        std::swap(r->coords[2 * std::size_t(a - 1)], r->coords[2 * std::size_t(b - 1)]);
        std::swap(r->coords[2 * std::size_t(a - 1) + 1], r->coords[2 * std::size_t(b - 1) + 1]);
    }
    Touch();
    return kOk;
}

// The azimuth is in degrees, clockwise from the positive y axis, in the range from 0 to below 360.
// Due east gives 90; due west gives -90 and so 270. Two equal points give distance 0 and azimuth
// 0.
std::int32_t Context::Inverse(double x1, double y1, double x2, double y2, double& azimuth, double& distance)
{
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    distance = std::hypot(dx, dy);
    // dx comes first, the reverse of the usual atan2(y, x), which is what measures the angle from
    // the y axis.
    azimuth = std::atan2(dx, dy) * 180.0 / std::numbers::pi;
    if (azimuth < 0.0)
        azimuth += 360.0;
    // A tiny negative angle plus 360 can round to exactly 360, which would break the range.
    if (azimuth >= 360.0)
        azimuth = 0.0;
    return kOk;
}

// ---- TEXT, BLOCK and images --------------------------------------------------

std::int32_t Context::NewTextRec(double x, double y, double z, double r4, double r5, double r6, double r7,
                                 std::int32_t i1, std::int32_t layer, std::int32_t colour, std::int32_t view,
                                 std::int32_t i2, std::int32_t i3, std::int32_t i4, std::int32_t i5,
                                 std::int32_t length, std::string_view text, std::int32_t& record)
{
    if (!ValidLayer(layer))
        return kInvalidLayer;
    if (view < 0 || view >= kViewCount || length < 0)
        return kInvalidArgument;
    const std::string_view cut = text.substr(0, static_cast<std::size_t>(length));
    if (cut.size() > kMaxText)
        return kNameTooLong;
    if (const std::int32_t status = CanCreate(); status != kOk)
        return status;
    Record r;
    r.kind = kText;
    r.layer = layer;
    // The record's colour comes from the layer. The caller's own colour is kept apart, as the last
    // of the integers.
    r.colour = m_model.layers[static_cast<std::size_t>(layer)].values[kLayerColour];
    r.view = view;
    r.text = cut;
    r.reals = {x, y, z, r4, r5, r6, r7, 0.0, 0.0};
    r.ints = {i1, i2, i3, i4, i5, colour};
    record = AddRecord(std::move(r));
    return kOk;
}

std::int32_t Context::GetTextRec(std::int32_t record, std::int32_t size, std::array<std::int32_t, 4>& ints,
                                 std::array<double, 7>& reals, std::string& text) const
{
    const Record* r = LiveRecord(record);
    if (!r)
        return kInvalidRecord;
    if (r->kind != kText)
        return kWrongRecordKind;
    if (size < 1)
        return kInvalidArgument;
    // The first four integers and seven reals are returned; the fifth integer and the colour
    // stored by NewTextRec are not part of this answer.
    std::copy_n(r->ints.begin(), 4, ints.begin());
    std::copy_n(r->reals.begin(), 7, reals.begin());
    text = r->text.substr(0, static_cast<std::size_t>(size) - 1);
    return kOk;
}

std::int32_t Context::ModifyTextRec(std::int32_t record, const std::array<double, 7>& reals,
                                    const std::array<std::int32_t, 4>& ints, std::int32_t count, std::string_view text)
{
    Record* r = LiveRecord(record);
    if (!r)
        return kInvalidRecord;
    if (r->kind != kText)
        return kWrongRecordKind;
    if (count < 0)
        return kInvalidArgument;
    const std::string_view cut = text.substr(0, static_cast<std::size_t>(count));
    if (cut.size() > kMaxText)
        return kNameTooLong;
    // The counterpart of GetTextRec: what that call does not return stays unchanged in the record.
    std::copy(reals.begin(), reals.end(), r->reals.begin());
    std::copy(ints.begin(), ints.end(), r->ints.begin());
    r->text = cut;
    Touch();
    return kOk;
}

std::int32_t Context::GetBlockInsert(std::int32_t record, std::string& name, std::array<std::int32_t, 5>& ints,
                                     std::array<double, 9>& reals) const
{
    const Record* r = LiveRecord(record);
    if (!r)
        return kInvalidRecord;
    if (r->kind != kBlock)
        return kWrongRecordKind;
    // A block's name is kept in the text field. GetRecName reads another field and so does not
    // return it.
    name = r->text;
    std::copy_n(r->ints.begin(), 5, ints.begin());
    reals = r->reals;
    return kOk;
}

std::int32_t Context::NewBlockInsert(std::int32_t info7, std::string_view name, std::int32_t layer, std::int32_t info3,
                                     const std::array<std::int32_t, 5>& ints, const std::array<double, 9>& reals,
                                     std::int32_t& record)
{
    if (!ValidLayer(layer))
        return kInvalidLayer;
    if (name.empty())
        return kInvalidArgument;
    if (name.size() > kMaxRecordName)
        return kNameTooLong;
    if (const std::int32_t status = CanCreate(); status != kOk)
        return status;
    Record r;
    r.kind = kBlock;
    r.layer = layer;
    // Taken from the caller, unlike the new points, PLINEs, texts and SETs, which get the colour
    // of their layer.
    r.colour = info3;
    r.info7 = info7;
    r.text = name;
    std::copy(ints.begin(), ints.end(), r.ints.begin());
    r.reals = reals;
    record = AddRecord(std::move(r));
    return kOk;
}

std::int32_t Context::ModifyBlockInsert(std::int32_t record, std::string_view name,
                                        const std::array<std::int32_t, 5>& ints, const std::array<double, 9>& reals)
{
    Record* r = LiveRecord(record);
    if (!r)
        return kInvalidRecord;
    if (r->kind != kBlock)
        return kWrongRecordKind;
    if (name.empty())
        return kInvalidArgument;
    if (name.size() > kMaxRecordName)
        return kNameTooLong;
    r->text = name;
    std::copy(ints.begin(), ints.end(), r->ints.begin());
    r->reals = reals;
    Touch();
    return kOk;
}

std::int32_t Context::NumImages(std::int32_t& count) const
{
    count = static_cast<std::int32_t>(m_model.images.size());
    return kOk;
}

// Images are not records: they have their own list, counted from 0, and are left out of the record
// limit.
std::int32_t Context::GetImageInfo(std::int32_t index, std::array<double, 4>& values, std::int32_t& mode,
                                   std::int32_t& view, std::string& path) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_model.images.size())
        return kInvalidIndex;
    const Image& image = m_model.images[static_cast<std::size_t>(index)];
    values = image.values;
    mode = image.mode;
    view = image.view;
    path = image.path;
    return kOk;
}

std::int32_t Context::NewImage(double a, double c, double d, double b, std::int32_t mode, std::int32_t view,
                               std::string_view path, std::int32_t& index)
{
    if (path.empty() || view < 0 || view >= kViewCount)
        return kInvalidArgument;
    if (path.size() > 255)
        return kNameTooLong;
    // The parameters arrive in the order a, c, d, b but are stored as a, b, c, d, the order in
    // which GetImageInfo returns them.
    m_model.images.push_back(Image{std::string(path), {a, b, c, d}, mode, view});
    index = static_cast<std::int32_t>(m_model.images.size() - 1);
    Touch();
    return kOk;
}

// ---- SET records ---------------------------------------------------------------

std::int32_t Context::NewSetRec(std::int32_t layer, std::int32_t view, std::int32_t count,
                                const std::int32_t* pointNumbers, std::int32_t& record)
{
    if (!ValidLayer(layer))
        return kInvalidLayer;
    if (view < 0 || view >= kViewCount || count < 1 || !pointNumbers)
        return kInvalidArgument;
    for (std::int32_t i = 0; i < count; ++i) {
        // An element may be a negated point number, so the point is looked up by its absolute
        // value. INT32_MIN has none, and std::abs of it is undefined. 0 is refused, as there is no
        // point 0.
        if (pointNumbers[i] == INT32_MIN || !LivePoint(std::abs(pointNumbers[i])))
            return kInvalidPoint;
    }
    if (const std::int32_t status = CanCreate(); status != kOk)
        return status;
    Record r;
    r.kind = kSet;
    r.layer = layer;
    r.colour = m_model.layers[static_cast<std::size_t>(layer)].values[kLayerColour];
    r.view = view;
    // Stored with their signs, so GetSetPoint can return a negative number and its caller must
    // allow for that.
    r.elements.assign(pointNumbers, pointNumbers + count);
    record = AddRecord(std::move(r));
    return kOk;
}

std::int32_t Context::GetSetPoint(std::int32_t set, std::int32_t i, std::int32_t& pointNumber) const
{
    const Record* r = LiveRecord(set);
    if (!r)
        return kInvalidRecord;
    if (r->kind != kSet)
        return kWrongRecordKind;
    if (i < 1 || i > CountOf(*r))
        return kInvalidIndex;
    pointNumber = r->elements[static_cast<std::size_t>(i) - 1];
    return kOk;
}

std::int32_t Context::SetAddPt(std::int32_t, std::int32_t set, std::int32_t position, std::int32_t pointNumber)
{
    Record* r = LiveRecord(set);
    if (!r)
        return kInvalidRecord;
    if (r->kind != kSet)
        return kWrongRecordKind;
    if (pointNumber == INT32_MIN || !LivePoint(std::abs(pointNumber)))
        return kInvalidPoint;
    // The position is brought into range instead of refused, unlike in PlineAddCp: with 3
    // elements, 9 becomes 4 and appends, while 0 or less becomes 1 and inserts at the front.
    const std::int32_t at = std::max(1, std::min(position, CountOf(*r) + 1));
    r->elements.insert(r->elements.begin() + (at - 1), pointNumber);
    Touch();
    return kOk;
}

std::int32_t Context::SetDelPt(std::int32_t, std::int32_t set, std::int32_t first, std::int32_t last)
{
    Record* r = LiveRecord(set);
    if (!r)
        return kInvalidRecord;
    if (r->kind != kSet)
        return kWrongRecordKind;
    if (first < 1 || last < first || last > CountOf(*r))
        return kInvalidIndex;
    // Both ends are included: 2 to 3 removes two elements. The full range is allowed and leaves an
    // empty SET, a case CloseRec has to refuse.
    r->elements.erase(r->elements.begin() + (first - 1), r->elements.begin() + last);
    Touch();
    return kOk;
}

std::int32_t Context::SetReverseElems(std::int32_t, std::int32_t set, std::int32_t first, std::int32_t last)
{
    Record* r = LiveRecord(set);
    if (!r)
        return kInvalidRecord;
    if (r->kind != kSet)
        return kWrongRecordKind;
    if (first < 1 || last < first || last > CountOf(*r))
        return kInvalidIndex;
    std::reverse(r->elements.begin() + (first - 1), r->elements.begin() + last);
    Touch();
    return kOk;
}

// Appends the first element or vertex to the end unless the end already equals it, so closing
// twice adds nothing more. A record with a single one counts as closed.
std::int32_t Context::CloseRec(std::int32_t record)
{
    Record* r = LiveRecord(record);
    if (!r)
        return kInvalidRecord;
    if (r->kind == kSet) {
        if (r->elements.empty())
            return kInvalidIndex;
        // The signs take part in the comparison: a SET from 5 to -5 is not closed and gets another
        // 5.
        if (r->elements.back() != r->elements.front())
            r->elements.push_back(r->elements.front());
    } else if (r->kind == kPline) {
        if (r->coords.size() < 2)
            return kInvalidIndex;
        const std::size_t n = r->coords.size();
        // Compares the coordinates exactly, without a tolerance: ends that differ by a rounding
        // error get a further vertex.
        if (r->coords[n - 2] != r->coords[0] || r->coords[n - 1] != r->coords[1])
            r->coords.insert(r->coords.end(), {r->coords[0], r->coords[1]});
    } else {
        return kWrongRecordKind;
    }
    Touch();
    return kOk;
}

std::int32_t Context::GetBegStation(std::int32_t record, double& station) const
{
    const Record* r = LiveRecord(record);
    if (!r)
        return kInvalidRecord;
    if (r->kind != kSet && r->kind != kPline)
        return kWrongRecordKind;
    station = r->reals[0];
    return kOk;
}

// Turns a PLINE into a SET: each vertex becomes a new point and the SET lists them in order. The
// PLINE is removed at the end, and its attribute values go with it.
std::int32_t Context::ConvertRec(std::int32_t record, std::int32_t kind, std::int32_t, std::int32_t, std::int32_t layer)
{
    const Record* r = LiveRecord(record);
    if (!r)
        return kInvalidRecord;
    if (kind != kSet)
        return kNotSupported;
    if (r->kind != kPline)
        return kWrongRecordKind;
    if (!ValidLayer(layer))
        return kInvalidLayer;
    const std::int32_t count = CountOf(*r);
    // Room for all points and the SET is needed while the PLINE still exists: 3 vertices take 4
    // new records. Testing it here keeps the work from stopping halfway.
    if (static_cast<std::int64_t>(m_live) + count + 1 > m_model.settings.maxObjects[0])
        return kTooManyObjects;
    // Copied because each AddPoint may move the records, after which r is no longer valid. The
    // elevation, view and station are saved for the same reason.
    const std::vector<double> coords = r->coords;
    const double elevation = r->reals[1] == kNoElevation ? 0.0 : r->reals[1];
    const std::int32_t view = r->view;
    const double station = r->reals[0];
    std::vector<std::int32_t> numbers(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t pointRecord = 0;
        AddPoint(coords[2 * std::size_t(i)], coords[2 * std::size_t(i) + 1], elevation, layer, view, std::string(),
                 numbers[std::size_t(i)], pointRecord);
    }
    std::int32_t set = 0;
    const std::int32_t status = NewSetRec(layer, view, count, numbers.data(), set);
    if (status == kOk) {
        // The station lies in the first real for both kinds, so GetBegStation gives the same
        // answer for the new SET.
        m_model.records[static_cast<std::size_t>(set) - 1].reals[0] = station;
        RemoveRecord(record);
    }
    return status;
}

std::int32_t Context::SearchObject(double x, double y, double dx, double dy, std::int32_t view, std::int32_t kindMask,
                                   std::int32_t& found) const
{
    found = 0;
    // The larger of the two reaches is used for both directions, so the search area is a circle
    // and not a rectangle.
    const double tolerance = std::max(std::abs(dx), std::abs(dy));
    double best = INFINITY;
    const auto consider = [&](double d, std::int32_t record) {
        // With the strict comparison the lower record number wins between equal distances. An
        // infinite distance does not pass, so a record without vertices is not found.
        if (d <= tolerance && d < best) {
            best = d;
            found = record;
        }
    };
    const auto toSegment = [&](double ax, double ay, double bx, double by) {
        const double vx = bx - ax, vy = by - ay;
        const double length2 = vx * vx + vy * vy;
        // t is the foot of the perpendicular as a fraction of the segment. For (0,0) to (10,0) and
        // a search at (12,3) it is 1.2, cut to 1, so the distance is taken to the end point, about
        // 3.6. A segment without length uses t = 0.
        double t = length2 > 0.0 ? ((x - ax) * vx + (y - ay) * vy) / length2 : 0.0;
        t = std::clamp(t, 0.0, 1.0);
        return std::hypot(ax + t * vx - x, ay + t * vy - y);
    };
    const auto toPolyline = [&](const std::vector<std::array<double, 2>>& vertices) {
        double d = INFINITY;
        if (vertices.size() == 1)
            d = std::hypot(vertices[0][0] - x, vertices[0][1] - y);
        for (std::size_t k = 0; k + 1 < vertices.size(); ++k)
            d = std::min(d, toSegment(vertices[k][0], vertices[k][1], vertices[k + 1][0], vertices[k + 1][1]));
        return d;
    };
    for (std::size_t i = 0; i < m_model.records.size(); ++i) {
        const Record& r = m_model.records[i];
        if (r.kind == kDeleted || r.view != view)
            continue;
        // Mask 0 searches every kind.
        if (kindMask != 0 && (kindMask & (1 << r.kind)) == 0)
            continue;
        const auto number = static_cast<std::int32_t>(i + 1);
        std::vector<std::array<double, 2>> vertices;
        switch (r.kind) {
        case kPoint: consider(std::hypot(r.coords[0] - x, r.coords[1] - y), number); break;
        case kText:
        case kBlock: consider(std::hypot(r.reals[0] - x, r.reals[1] - y), number); break;
        case kPline:
            if (r.ints[kPlineCircleFlag] == 1 && r.coords.size() >= 2) {
                // Measured to the circle's line and not its centre: with radius 5, a spot 3 from
                // the centre is 2 away.
                consider(std::abs(std::hypot(r.coords[0] - x, r.coords[1] - y) - r.reals[kPlineRadius]), number);
                break;
            }
            for (std::size_t k = 0; k + 1 < r.coords.size(); k += 2)
                vertices.push_back({r.coords[k], r.coords[k + 1]});
            consider(toPolyline(vertices), number);
            break;
        case kSet:
            for (const std::int32_t element : r.elements) {
                const Record* p = LivePoint(std::abs(element));
                // A deleted point is left out, and its neighbours are then joined directly for the
                // search.
                if (p)
                    vertices.push_back({p->coords[0], p->coords[1]});
            }
            consider(toPolyline(vertices), number);
            break;
        default: break;
        }
    }
    // Finding nothing is not an error: found stays 0, which is no valid record number.
    return kOk;
}

// ---- Layers --------------------------------------------------------------------

std::int32_t Context::NumLayers(std::int32_t& count) const
{
    count = static_cast<std::int32_t>(m_model.layers.size());
    return kOk;
}

std::int32_t Context::GetLayerName(std::int32_t layer, std::string& name) const
{
    if (!ValidLayer(layer))
        return kInvalidLayer;
    name = m_model.layers[static_cast<std::size_t>(layer)].name;
    return kOk;
}

std::int32_t Context::SetLayerName(std::int32_t layer, std::string_view name)
{
    if (!ValidLayer(layer))
        return kInvalidLayer;
    if (name.empty())
        return kInvalidArgument;
    if (name.size() > kMaxLayerName)
        return kNameTooLong;
    std::int32_t other = -1;
    // A match with the layer itself is allowed, so a name can be changed in case alone.
    if (GetLayerIndex(name, other) == kOk && other != layer)
        return kDuplicateLayer;
    m_model.layers[static_cast<std::size_t>(layer)].name = name;
    // Made again whole: a project file may hold a name twice, and the next
    // layer of the old name is then the one it finds.
    IndexLayers();
    Touch();
    return kOk;
}

void Context::IndexLayers()
{
    m_layerIndex.clear();
    // emplace keeps the entry already there, so of two layers with the same name the one with the
    // lower number is found.
    for (std::size_t i = 0; i < m_model.layers.size(); ++i)
        m_layerIndex.emplace(LayerKey(m_model.layers[i].name), static_cast<std::int32_t>(i));
}

std::int32_t Context::GetLayerIndex(std::string_view name, std::int32_t& layer) const
{
    const auto found = m_layerIndex.find(LayerKey(name));
    if (found == m_layerIndex.end())
        return kInvalidLayer;
    layer = found->second;
    return kOk;
}

std::int32_t Context::NewLayer(std::int32_t colour, std::int32_t colour2, std::int32_t value5, std::int32_t visible,
                               std::int32_t locked, std::int32_t value9, std::int32_t value11, std::string_view name,
                               std::int32_t& layer)
{
    if (name.empty())
        return kInvalidArgument;
    if (name.size() > kMaxLayerName)
        return kNameTooLong;
    std::int32_t existing = -1;
    if (GetLayerIndex(name, existing) == kOk)
        return kDuplicateLayer;
    Layer l;
    l.name = name;
    // The slots at index 3 and 7 start at 0. The numbers in the parameter names count the two
    // reals first, so value5 is index 2 and value11 is index 8.
    l.values = {colour, colour2, value5, 0, visible, locked, value9, 0, value11};
    m_model.layers.push_back(std::move(l));
    layer = static_cast<std::int32_t>(m_model.layers.size() - 1);
    // One entry is enough here: the new layer comes last, so no other layer changes its number.
    m_layerIndex.emplace(LayerKey(name), layer);
    Touch();
    return kOk;
}

std::int32_t Context::SetCurrentLayer(std::string_view name)
{
    std::int32_t layer = -1;
    if (const std::int32_t status = GetLayerIndex(name, layer); status != kOk)
        return status;
    m_model.settings.currentLayer = layer;
    return kOk;
}

std::int32_t Context::GetLayerInfo(std::int32_t layer, double& value1, double& value2,
                                   std::array<std::int32_t, 9>& values) const
{
    if (!ValidLayer(layer))
        return kInvalidLayer;
    const Layer& l = m_model.layers[static_cast<std::size_t>(layer)];
    value1 = l.value1;
    value2 = l.value2;
    values = l.values;
    return kOk;
}

std::int32_t Context::SetLayerInfo(double value1, double value2, std::int32_t layer,
                                   const std::array<std::int32_t, 9>& values)
{
    if (!ValidLayer(layer))
        return kInvalidLayer;
    Layer& l = m_model.layers[static_cast<std::size_t>(layer)];
    l.value1 = value1;
    l.value2 = value2;
    l.values = values;
    Touch();
    return kOk;
}

std::int32_t Context::GetLayerIsolate(std::int32_t& on, std::int32_t& layer) const
{
    on = m_model.settings.isolateOn;
    layer = m_model.settings.isolateLayer;
    return kOk;
}

std::int32_t Context::SetLayerIsolate(std::int32_t on, std::int32_t layer)
{
    if (on != 0) {
        if (!ValidLayer(layer))
            return kInvalidLayer;
        m_model.settings.isolateOn = 1;
        m_model.settings.isolateLayer = layer;
    } else {
        m_model.settings.isolateOn = 0;
        m_model.settings.isolateLayer = -1;
    }
    return kOk;
}

std::int32_t Context::DeleteObjectsOnLayer(std::int32_t k, std::int32_t layer)
{
    if (!ValidLayer(layer))
        return kInvalidLayer;
    if (k < 0 || k > 4)
        return kInvalidArgument;
    // As RemoveRecord for each, with the selection and the attribute values
    // each gone through once: per record they took a pass over the selection
    // and a search per interned name.
    std::vector<bool> removed(m_model.records.size(), false);
    bool any = false;
    for (std::size_t i = 0; i < m_model.records.size(); ++i) {
        Record& r = m_model.records[i];
        if (r.kind == kDeleted || r.layer != layer || !KindInGroup(r.kind, k))
            continue;
        // As in RemoveRecord, the point entry is cleared while the record still holds its number.
        if (r.kind == kPoint)
            m_model.pointRecords[static_cast<std::size_t>(r.pointNumber)] = 0;
        r = Record{};
        --m_live;
        removed[i] = true;
        any = true;
    }
    // With nothing removed the project does not count as changed.
    if (!any)
        return kOk;
    // Also asked about numbers from the attribute keys, so the range is tested before the vector
    // is read.
    const auto gone = [&](std::int32_t record) {
        return record >= 1 && static_cast<std::size_t>(record) <= removed.size() &&
               removed[static_cast<std::size_t>(record) - 1];
    };
    std::erase_if(m_selection, gone);
    const auto names = static_cast<std::int32_t>(m_model.attributeNames.size());
    // Limited to the name numbers that RemoveRecord would go through, so both ways of deleting
    // drop the same values.
    std::erase_if(m_model.attributeValues, [&](const auto& entry) {
        return entry.first.set >= 0 && entry.first.set < names && gone(entry.first.record);
    });
    Touch();
    return kOk;
}

// Removes an empty layer other than 0 and closes the gap: after deleting layer 3, layer 5 is layer
// 4. Callers must not keep layer numbers across this call.
std::int32_t Context::DeleteLayer(std::int32_t layer)
{
    if (layer == 0)
        return kLayerZero;
    if (!ValidLayer(layer))
        return kInvalidLayer;
    for (const Record& r : m_model.records) {
        if (r.kind != kDeleted && r.layer == layer)
            return kLayerNotEmpty;
    }
    m_model.layers.erase(m_model.layers.begin() + layer);
    // The numbers of all later layers have changed, so the index is built again and not just
    // relieved of one entry.
    IndexLayers();
    // Every stored layer number above the gap has to follow: those in the records here, the
    // current and the isolated layer below.
    for (Record& r : m_model.records) {
        if (r.layer > layer)
            --r.layer;
    }
    Settings& s = m_model.settings;
    if (s.currentLayer == layer)
        s.currentLayer = 0;
    else if (s.currentLayer > layer)
        --s.currentLayer;
    // Isolation is switched off with its layer, as its number would now mean the next one.
    if (s.isolateLayer == layer) {
        s.isolateOn = 0;
        s.isolateLayer = -1;
    } else if (s.isolateLayer > layer) {
        --s.isolateLayer;
    }
    Touch();
    return kOk;
}

std::int32_t Context::CheckDtm(std::int32_t layer, std::int32_t& a, std::int32_t& b, std::int32_t& c,
                               std::int32_t& linked) const
{
    // A negative layer stands for the current one.
    if (layer < 0)
        layer = m_model.settings.currentLayer;
    if (!ValidLayer(layer))
        return kInvalidLayer;
    a = b = c = 0;
    linked = 0;
    // Stands in when no terrain provider is set, so the call below needs no branch of its own. It
    // is shared by all contexts.
    static TerrainProvider none;
    return (m_terrain ? *m_terrain : none).CheckDtm(*this, layer, a, b, c, linked);
}

// ---- Selection ----------------------------------------------------------------

void Context::Select(std::int32_t record, bool on)
{
    // Finds the place that keeps the list sorted. Selecting a record twice, or clearing one that
    // is not selected, changes nothing, so no number occurs twice.
    const auto it = std::lower_bound(m_selection.begin(), m_selection.end(), record);
    const bool present = it != m_selection.end() && *it == record;
    if (on && !present)
        m_selection.insert(it, record);
    else if (!on && present)
        m_selection.erase(it);
}

// Mode 3 makes a new selection from all live records; any other mode keeps those already selected
// that match. Calling with mode 3 and then 0 therefore selects what meets both conditions.
template <class Match>
void Context::ApplySelection(std::int32_t mode, Match match)
{
    if (mode == 3) {
        m_selection.clear();
        for (std::size_t i = 0; i < m_model.records.size(); ++i) {
            const Record& r = m_model.records[i];
            // Walking the records in order appends rising numbers, so the list is sorted without
            // further work.
            if (r.kind != kDeleted && match(r))
                m_selection.push_back(static_cast<std::int32_t>(i + 1));
        }
    } else {
        // Numbers are used without a test for deleted records, which relies on every deletion
        // taking its record out of the selection.
        std::erase_if(m_selection,
                      [&](std::int32_t record) { return !match(m_model.records[std::size_t(record) - 1]); });
    }
}

std::int32_t Context::SelectByType(std::int32_t kind, std::int32_t, std::int32_t mode, std::int32_t)
{
    if (mode != 0 && mode != 3)
        return kInvalidArgument;
    // kind is compared as a plain number here, while the selections by layer and view take a mask
    // of kinds.
    ApplySelection(mode, [kind](const Record& r) { return r.kind == kind; });
    return kOk;
}

std::int32_t Context::SelectByLayer(std::string_view name, std::int32_t kindMask, std::int32_t, std::int32_t mode,
                                    std::int32_t)
{
    if (mode != 0 && mode != 3)
        return kInvalidArgument;
    std::int32_t layer = -1;
    if (const std::int32_t status = GetLayerIndex(name, layer); status != kOk)
        return status;
    ApplySelection(mode, [&](const Record& r) { return r.layer == layer && KindInMask(r.kind, kindMask); });
    return kOk;
}

std::int32_t Context::SelectByView(std::int32_t view, std::int32_t kindMask, std::int32_t, std::int32_t mode,
                                   std::int32_t)
{
    if ((mode != 0 && mode != 3) || view < 0 || view >= kViewCount)
        return kInvalidArgument;
    ApplySelection(mode, [&](const Record& r) { return r.view == view && KindInMask(r.kind, kindMask); });
    return kOk;
}

std::int32_t Context::SelectFlagCount(std::int32_t, std::int32_t, std::int32_t& count) const
{
    count = static_cast<std::int32_t>(m_selection.size());
    return kOk;
}

std::int32_t Context::Search4SelectRec(std::int32_t, std::int32_t, std::int32_t from, std::int32_t,
                                       std::int32_t& record) const
{
    // Finds the first selected record at or after from. To walk the selection, start at 1 and pass
    // the last result plus 1 until kNotFound; record is left unchanged then.
    const auto it = std::lower_bound(m_selection.begin(), m_selection.end(), from);
    if (it == m_selection.end())
        return kNotFound;
    record = *it;
    return kOk;
}

// Code 3 starts noting new records with an empty selection, and code 7 ends that by selecting what
// was made in between. Starting again drops the earlier notes.
std::int32_t Context::ChangeRecStatus(std::int32_t code, std::int32_t, std::int32_t)
{
    if (code == 3) {
        m_selection.clear();
        m_created.clear();
        m_tracking = true;
        return kOk;
    }
    if (code == 7) {
        m_selection.clear();
        for (std::int32_t record : m_created) {
            // A record may have been deleted since it was made. The numbers were noted in rising
            // order, so the selection stays sorted without Select.
            if (LiveRecord(record))
                m_selection.push_back(record);
        }
        m_tracking = false;
        m_created.clear();
        return kOk;
    }
    return kInvalidArgument;
}

} // namespace Vyk::drawing_engine
