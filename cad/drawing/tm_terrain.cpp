// Terrain models of a project: links, heights and contours through the
// engine's terrain provider, with the linked and failed layer caches.
#include "cad/drawing/tm_project_file.h"
#include <algorithm>

namespace {

namespace tm_terrain_engine = Vyk::drawing_engine;
constexpr const char* kContourLayer = "CONT";

} // namespace

// Asks the engine about the layer's terrain model and reports true only for a zero status together
// with state 1. The caller may pass null for value, in which case the number goes into a local and
// is dropped.
bool CTMProjectFile::CheckDtm(std::int32_t layer, std::int32_t* value)
{
    std::int32_t a = 0, local = -1, b = 0, state = 0;
    std::int32_t& out = value ? *value : local;
    // Preset to -1 so that a caller does not see an old number if the engine leaves the output
    // untouched.
    out = -1;
    Keep(m_engine->CheckDtm(Layer(layer), a, out, b, state));
    return m_lastStatus == 0 && state == 1;
}

// Answers from the two caches where it can and asks the engine only on the first query for a
// layer. A failure is remembered too, so a layer once found unlinked keeps returning false until
// DtmLink succeeds for it and moves it across. The cache key is the number as passed, before
// Layer() maps it.
bool CTMProjectFile::IsDtmLayerValid(std::int32_t layer)
{
    if (m_dtmLinked.count(layer))
        return true;
    if (m_dtmFailed.count(layer))
        return false;
    const bool linked = CheckDtm(layer, nullptr);
    (linked ? m_dtmLinked : m_dtmFailed).insert(layer);
    return linked;
}

bool CTMProjectFile::DtmLink(std::int32_t layer, std::int32_t& dtm)
{
    if (Keep(m_engine->DtmLink(Layer(layer), dtm)) != 0)
        return false;
    // Both sets change together, so that a layer is not listed as linked and failed at once;
    // IsDtmLayerValid looks in the linked set first.
    m_dtmLinked.insert(layer);
    m_dtmFailed.erase(layer);
    return true;
}

// Links the layer unless the engine already reports it linked, and shows the user a message naming
// the layer if linking fails.
bool CTMProjectFile::LinkDtmLayer(std::int32_t layer)
{
    const std::int32_t resolved = Layer(layer);
    if (CheckDtm(resolved, nullptr))
        return true;
    double a = 0.0, b = 0.0;
    GetLinkSettings(a, b);
    // Writes the two extents back as just read; keep is true, so the integer settings stay as they
    // are, unlike in GenerateContours.
    SetLinkExtents(a, b, true);
    std::int32_t dtm = 0;
    if (DtmLink(resolved, dtm))
        return true;
    CString text;
    text.Format("Could not link DTM layer %s", GetLayerName(resolved).GetString());
    ShowMessage(text);
    return false;
}

bool CTMProjectFile::ComputeDtmEdge(std::int32_t layer, std::int32_t value, std::int32_t* result)
{
    std::int32_t local = 0;
    return Keep(m_engine->DtmEdge(Layer(layer), value, result ? *result : local)) == 0;
}

// Gets the height of a model at x, y and, for each non-null pointer, one of three point numbers.
// The pointers are written even when nothing was found, so check the return value before using
// them.
bool CTMProjectFile::GetDtmElevation(std::int32_t dtm, double x, double y, double& z, std::int32_t* p1,
                                     std::int32_t* p2, std::int32_t* p3)
{
    std::int32_t t1 = 0, t2 = 0, t3 = 0, t4 = 0, found = 0;
    Keep(m_engine->GetDtmElevation(dtm, x, y, t1, t2, t3, t4, found, z));
    if (p1)
        *p1 = t1;
    if (p2)
        *p2 = t2;
    if (p3)
        *p3 = t3;
    // The engine's marker for no height becomes 0.0, which is also a legitimate height. Only the
    // return value tells the two apart.
    if (z == tm_terrain_engine::kNoElevation)
        z = 0.0;
    return found != 0 && m_lastStatus == 0;
}

// Rebuilds the contours of a layer: set the link extents, link, remove the old contour layer,
// create it again, then generate into it. The result reflects the last step alone.
bool CTMProjectFile::GenerateContours(std::int32_t layer, double a, double b, double first, double third)
{
    const std::int32_t resolved = Layer(layer);
    SetLinkExtents(a, b, false);
    std::int32_t dtm = 0;
    Keep(m_engine->DtmLink(resolved, dtm));
    if (const int cont = GetLayerIndex(kContourLayer); cont >= 0) {
        for (std::int32_t kind = 0; kind <= 4; ++kind)
            m_engine->DeleteObjectsOnLayer(kind, cont);
        // Layer 0 is emptied but not deleted; a contour layer with any higher index is removed and
        // added anew below.
        if (cont > 0)
            m_engine->DeleteLayer(cont);
    }
    const std::int32_t c = AddLayer(kContourLayer);
    SetContourValues(first, third);
    return Keep(m_engine->GenerateContours(0, resolved, c, c)) == 0;
}

std::int32_t CTMProjectFile::GetLinkSettings(double& a, double& b)
{
    std::array<double, 3> reals{};
    std::array<std::int32_t, 10> ints{};
    std::array<std::string, 4> texts{};
    const std::int32_t status = Keep(m_engine->GetLinkSettings(reals, ints, texts));
    a = reals[0];
    b = reals[1];
    return status;
}

// Reads the full settings first because they are written back as a whole: reals[2], the texts and
// the other integers would otherwise be reset to blanks. With keep false, integers 0 and 8 are
// also set to zero.
void CTMProjectFile::SetLinkExtents(double a, double b, bool keep)
{
    std::array<double, 3> reals{};
    std::array<std::int32_t, 10> ints{};
    std::array<std::string, 4> texts{};
    Keep(m_engine->GetLinkSettings(reals, ints, texts));
    reals[0] = a;
    reals[1] = b;
    if (!keep) {
        ints[0] = 0;
        ints[8] = 0;
    }
    Keep(m_engine->SetLinkSettings(reals, ints, texts));
}

std::int32_t CTMProjectFile::GetContourValues(double& first, double& third)
{
    std::array<double, 3> reals{};
    std::array<std::int32_t, 13> ints{};
    std::array<std::string, 3> texts{};
    const std::int32_t status = Keep(m_engine->GetContourSettings(reals, ints, texts));
    first = reals[0];
    third = reals[2];
    return status;
}

// Changes reals 0 and 2 and clears integer 3, carrying the remaining contour settings over from
// the read before it. GetContourValues reads the same two slots.
std::int32_t CTMProjectFile::SetContourValues(double first, double third)
{
    std::array<double, 3> reals{};
    std::array<std::int32_t, 13> ints{};
    std::array<std::string, 3> texts{};
    Keep(m_engine->GetContourSettings(reals, ints, texts));
    reals[0] = first;
    reals[2] = third;
    ints[3] = 0;
    return Keep(m_engine->SetContourSettings(reals, ints, texts));
}

// Links the layer, takes the height at x, y, and turns the three point numbers found there into
// the set records of those points.
bool CTMProjectFile::GetDtmTriangleSets(double x, double y, double& z, std::int32_t layer, std::int32_t* sets)
{
    std::int32_t dtm = 0;
    if (!DtmLink(layer, dtm))
        return false;
    std::int32_t points[3] = {0, 0, 0};
    const bool found = GetDtmElevation(dtm, x, y, z, &points[0], &points[1], &points[2]);
    // Without sets the caller wants just z, so true here means that the link succeeded, not that a
    // height was found.
    if (sets == nullptr)
        return true;
    if (!found)
        return false;
    std::int32_t result[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        result[i] = GetPointSetRecord(points[i]);
        if (result[i] <= 0)
            return false;
    }
    // Copied only once all three records are valid, so sets is left untouched on failure.
    std::copy(result, result + 3, sets);
    return true;
}

// Goes from point number to point record to that record's setrec. Each failure, and a setrec of
// zero or less, comes back as -1, which callers can test with <= 0.
int CTMProjectFile::GetPointSetRecord(std::int32_t pointNumber)
{
    std::int32_t record = 0;
    if (Keep(m_engine->PtNum2PtRec(pointNumber, record)) != 0)
        return -1;
    TMPointAttributes attributes{};
    if (!GetPointAttributes(record, attributes))
        return -1;
    return attributes.setrec > 0 ? attributes.setrec : -1;
}

// Appends the vertices of a record to the request, numbered from 1. A record without vertices
// returns false before the clear, so the points already collected survive.
bool CTMProjectFile::AppendProfileAttributes(std::int32_t record, TMProfileRequest& request, bool clearFirst)
{
    const int count = GetVertexCount(record);
    if (count <= 0)
        return false;
    if (clearFirst)
        request.points.clear();
    for (std::int32_t j = 1; j <= count; ++j) {
        sProfileAttr point{record, j, 0.0, 0.0};
        Keep(m_engine->PlineGetCp(record, j, point.x, point.y));
        request.points.push_back(point);
    }
    return true;
}

namespace {

// The engine's profile of the line; n its profile lines, negative on failure.
std::int32_t RunQuickProfile(Vyk::drawing_engine::Context& engine, const TMProfileRequest& request,
                             std::int32_t& lines)
{
    std::int32_t a = 0;
    double d = 0.0;
    lines = 0;
    return engine.QuickProfile(0, "*", request.startX, request.startY, request.endX, request.endY, a, lines, d);
}

bool IsSelectedPline(Vyk::drawing_engine::Context& engine, std::int32_t record)
{
    std::int32_t type = 0, layer = 0, info3 = 0, info4 = 0, link = 0, info6 = 0, info7 = 0, flags = 0, count = 0;
    if (engine.GetRecInfo(record, type, layer, info3, info4, link, info6, info7, flags, count) != 0)
        return false;
    return type == tm_terrain_engine::kPline && (flags & 0x80) != 0;
}

} // namespace

// Only PLINEs the profile itself made are read and deleted: a selected PLINE
// of the drawing is never taken for a profile line.
bool CTMProjectFile::GetQuickProfile(TMProfileRequest& request)
{
    const std::int32_t before = GetObjectCount();
    std::int32_t lines = 0;
    if (Keep(RunQuickProfile(*m_engine, request, lines)) < 0)
        return false;
    bool read = false;
    int handled = 0;
    for (std::int32_t record = GetObjectCount(); record > before && handled < lines + 1; --record) {
        if (!IsSelectedPline(*m_engine, record))
            continue;
        read = AppendProfileAttributes(record, request, handled == 0);
        m_engine->DeleteRecs(record);
        ++handled;
    }
    return read;
}

bool CTMProjectFile::GetQuickProfileSelected(TMProfileRequest& request)
{
    const std::int32_t before = GetObjectCount();
    std::int32_t lines = 0;
    if (Keep(RunQuickProfile(*m_engine, request, lines)) < 0)
        return false;
    // No profile lines counts as success here, and request.points keeps its earlier content.
    if (lines == 0)
        return true;
    m_engine->SelectByType(3, 0, 3, 0);
    bool read = false;
    int handled = 0;
    std::int32_t record = 0;
    // Searches upwards from the first record after the old count, so points are gathered in
    // ascending record order, with at most lines PLINEs handled.
    for (std::int32_t from = before + 1;
         handled < lines && m_engine->Search4SelectRec(0, 0, from, 0, record) == 0; from = record + 1) {
        if (!IsSelectedPline(*m_engine, record))
            continue;
        read = AppendProfileAttributes(record, request, handled == 0);
        m_engine->DeleteRecs(record);
        ++handled;
    }
    return read;
}

bool CTMProjectFile::GetQuickProfilePoints(TMProfileRequest& request)
{
    // Status 3 before the run and 7 after it bracket the profile, so both the failure path and the
    // normal path must issue the 7.
    m_engine->ChangeRecStatus(3, 0, 0);
    std::int32_t lines = 0;
    if (Keep(RunQuickProfile(*m_engine, request, lines)) < 0 || lines == 0) {
        m_engine->ChangeRecStatus(7, 0, 0); // ends the engine's list of new records
        return false;
    }
    m_engine->ChangeRecStatus(7, 0, 0);
    bool read = false;
    bool first = true;
    int visited = 0;
    std::int32_t record = 0;
    for (std::int32_t from = 1; visited < lines && m_engine->Search4SelectRec(0, 0, from, 0, record) == 0;
         from = record + 1) {
        if (GetVertexCount(record) > 0) {
            read = AppendProfileAttributes(record, request, first);
            // Cleared only after a record with vertices has been read, so an empty first record
            // does not use up the clearing of old points.
            first = false;
        }
        m_engine->DeleteRecs(record);
        ++visited;
    }
    return read;
}

// Returns one request per record found, each with the same end points and its own vertices,
// instead of merging them into one list. Records without vertices are skipped and not deleted.
std::vector<TMProfileRequest> CTMProjectFile::GetQuickProfiles(double x1, double y1, double x2, double y2)
{
    std::vector<TMProfileRequest> profiles;
    const TMProfileRequest line{x1, y1, x2, y2, {}};
    m_engine->ChangeRecStatus(3, 0, 0);
    std::int32_t lines = 0;
    const bool drawn = Keep(RunQuickProfile(*m_engine, line, lines)) >= 0;
    m_engine->ChangeRecStatus(7, 0, 0);
    if (!drawn)
        return profiles;
    std::int32_t record = 0;
    for (std::int32_t from = 1; m_engine->Search4SelectRec(0, 0, from, 0, record) == 0; from = record + 1) {
        TMProfileRequest request = line;
        if (AppendProfileAttributes(record, request, true)) {
            profiles.push_back(std::move(request));
            m_engine->DeleteRecs(record);
        }
    }
    return profiles;
}

// Builds a temporary polyseg from the record, measures it and releases it. The handle belongs to
// this method, so an exit added after the build must still delete it.
bool CTMProjectFile::GetPolylineArea(std::int32_t record, double a, double b, double* area)
{
    (void)a;
    (void)b;
    double station = 0.0, length = 0.0;
    std::int32_t handle = 0;
    if (Keep(m_engine->ComputePolysegRec(record, 0, 0.0, station, length, handle)) != 0)
        return false;
    double value = 0.0;
    Keep(m_engine->AreaOfPolyseg(handle, value));
    if (area != nullptr)
        *area = value;
    return Keep(m_engine->DeletePolyseg(handle)) == 0;
}

// The grid's six values in the engine's order: a, b, e, f, c, d.
void CTMProjectFile::GetGridSettings(bool& on, double& a, double& b, double& c, double& d)
{
    tm_terrain_engine::GridSettings grid{};
    Keep(m_engine->GetGridSettings(m_viewIndex, grid));
    a = grid.values[0];
    b = grid.values[1];
    c = grid.values[4];
    d = grid.values[5];
    // Any state other than 1 reads as off.
    on = grid.state == 1;
}

std::int32_t CTMProjectFile::SetGridSettings(bool on, double a, double b, double c, double d)
{
    tm_terrain_engine::GridSettings grid{};
    // Read first so that values 2 and 3, which the caller cannot pass, are written back unchanged.
    Keep(m_engine->GetGridSettings(m_viewIndex, grid));
    grid.values[0] = a;
    grid.values[1] = b;
    grid.values[4] = c;
    grid.values[5] = d;
    grid.state = on ? 1 : 0;
    return Keep(m_engine->SetGridSettings(m_viewIndex, grid));
}
