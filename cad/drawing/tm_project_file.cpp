/*
 * Opens, creates, saves and describes one drawing project through an engine context that the
 * object owns. Open runs from the constructor: it makes the context, gets the project from memory,
 * a project file, a template or an imported drawing, then resets view, layer and attribute state
 * and repairs SET data. Most later methods are thin calls on that context which leave their status
 * in m_lastStatus, so callers must read it before the next call replaces it. Attribute access
 * depends on the set indexes that LoadAttributeDefinitions finds while opening, and saving goes
 * through the same lock-file check as opening.
 */
#include "cad/drawing/tm_project_file.h"
#include "cad/exchange/cad_exchange.h"

#include "cad/drawing/ansi_text.h"
#include "cad/drawing/drawing_messages.h"
#include "platform/win/codepage.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace engine = Vyk::drawing_engine;

namespace {

constexpr const char* kTemplateName = "Template.pro";
constexpr const char* kSurveyLinesLayer = "SURVEYLINES";
constexpr const char* kLockedForRead = "Locked for Read";
constexpr const char* kAttributeFileName = "Tarnwick.adf";
// Longest line kept from a lock file, in bytes; it sizes the read buffer and also cuts the
// returned line.
constexpr std::size_t kLockLineBytes = 4096;

// The error_code overload keeps a lookup failure from throwing; a path that cannot be examined
// counts as absent.
bool FileExists(const std::string& systemPath)
{
    std::error_code error;
    return std::filesystem::exists(systemPath, error);
}

// Only the text is lowered, so the ending must be passed in lower case: "A.DWG" matches ".dwg" but
// would never match ".DWG". The size test comes first because the subtraction would wrap for a
// text shorter than the ending.
bool EndsWithNoCase(const CString& text, const char* ending)
{
    CString lower = text;
    lower.MakeLower();
    const std::string_view e(ending);
    return lower.View().size() >= e.size() && lower.View().substr(lower.View().size() - e.size()) == e;
}

// Up to the last "\" or "/" (included); empty without one.
CString FolderOf(const CString& path)
{
    // ReverseFind gives -1 for a missing separator, so the maximum picks the later of the two
    // kinds and is negative only when neither occurs.
    const int cut = std::max(path.ReverseFind('\\'), path.ReverseFind('/'));
    return cut < 0 ? CString() : path.Left(cut + 1);
}

// The second line of a regular file, reading at most two lines of
// kLockLineBytes; false when the file cannot be opened or read.
bool ReadSecondLine(const std::string& systemPath, std::string& line)
{
    // Without O_NONBLOCK, opening a named pipe that has no writer would hang here; with it the
    // open returns and the S_ISREG test below rejects the pipe.
    const int fd = ::open(systemPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st
    {
    };
    std::string text;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // Room for two lines of 4096 bytes and their two newlines, 8194 bytes in all.
    char buffer[2 * kLockLineBytes + 2];
    // A read may return fewer bytes than asked for, so the loop goes on until end of file, an
    // error or a full 8194 bytes. Each request is reduced by what text already holds, which bounds
    // the total. An interrupted read is repeated.
    while (ok && text.size() < sizeof buffer) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer - text.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (!ok)
        return false;
    const std::size_t first = text.find('\n');
    // A file with a single line gives an empty second line and still returns true; the caller then
    // rejects it by its content.
    line = first == std::string::npos ? std::string() : text.substr(first + 1);
    line = line.substr(0, line.find('\n'));
    // Lets a lock file with Windows line ends compare equal to the plain text.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    line.resize(std::min(line.size(), kLockLineBytes));
    return true;
}

} // namespace

// The order must follow AttributeSetIndex, since the enum values index this table and m_setIndexes
// alike.
const char* const CTMProjectFile::kAttributeSetNames[kSetCount] = {"Point",   "Line",     "PointTML",
                                                                   "LineTML", "Comments", "HyperLink"};

CTMProjectFile::CTMProjectFile(const char* path, bool loadAttributeDefinitions, bool showMessages,
                               bool createSurveyLinesLayer)
{
    Open(path, loadAttributeDefinitions, showMessages, createSurveyLinesLayer);
}

CTMProjectFile::~CTMProjectFile()
{
    // The pointer is null when the context could not be created. The project is closed first
    // because destroying the context takes away the object that CloseProject is called on.
    if (m_engine) {
        m_engine->CloseProject();
        engine::Context::ContextDestroy(m_engine);
    }
}

void CTMProjectFile::Open(const char* path, bool loadAttributeDefinitions, bool showMessages,
                          bool createSurveyLinesLayer)
{
    // The status and the pointer are both tested; without a context none of the steps below could
    // run, so the object stays without a project.
    Keep(engine::Context::ContextCreate(m_engine));
    if (m_lastStatus != 0 || !m_engine) {
        if (showMessages)
            ShowMessage("Could not create a context handle to open a TM project file");
        return;
    }
    std::int32_t a = 0, b = 0, c = 0;
    m_engine->GetMaxObjects(a, b, c);
    Keep(m_engine->SetMaxObjects(0, 9999999, 9999999, 500));

    bool isNew = false;
    if (!path) {
        // A scratch project: nothing in the current folder is touched.
        m_projectPath = kTemplateName;
        Keep(m_engine->NewProject(m_projectPath.View(), m_lockStatus));
        isNew = true;
    } else {
        // A path of fewer than 4 characters, such as "a.b", is replaced by "Template.pro". Unlike
        // the null path, this one goes through the file test, so an existing template in the
        // current folder is opened itself.
        m_projectPath = std::strlen(path) < 4 ? kTemplateName : path;
        if (FileExists(SystemPath())) {
            if (!OpenExchangeFile()) {
                // Called for its side effect of removing a leftover read lock before the engine
                // looks at the project. The result is not tested; ReadProject delivers the lock
                // status that is judged below.
                CheckLockFile();
                Keep(m_engine->ReadProject(m_projectPath.View(), m_lockStatus));
            }
            // Lock statuses 1 (not locked) and 3 (locked by local user) count as usable. Any other
            // value only leads to a message: with status 0 and lock status 4 the text is shown,
            // yet opening continues, because the return further down tests m_lastStatus alone.
            if ((m_lastStatus != 0 || (m_lockStatus != 1 && m_lockStatus != 3)) && showMessages) {
                CString text;
                text.Format("Could not open project file %s\n\nLock Status: %s\n\n(Check also maximum objects "
                            "setting, if status (%d) is not zero)",
                            m_projectPath.GetString(), GetLockStatusText().GetString(), m_lastStatus);
                ShowMessage(text);
            }
        } else {
            // For "jobs\a.pro" this looks for "jobs\Template.pro"; a path without a folder gives
            // the bare template name.
            const CString templatePath = FolderOf(m_projectPath) + kTemplateName;
            const std::string templateSystem = win::ToSystemPath(templatePath);
            if (FileExists(templateSystem)) {
                std::error_code error;
                // The copy's error code is not examined; the outcome shows in the status of the
                // ReadProject call that follows. isNew stays false, so the project keeps the
                // layers and unit settings of the template.
                std::filesystem::copy_file(templateSystem, SystemPath(), std::filesystem::copy_options::none, error);
                CheckLockFile();
                Keep(m_engine->ReadProject(m_projectPath.View(), m_lockStatus));
            } else {
                Keep(m_engine->NewProject(m_projectPath.View(), m_lockStatus));
                isNew = true;
            }
        }
    }
    // Everything below needs a loaded project, so a failed open leaves the members at their
    // initial values and the status in place for the caller.
    if (m_lastStatus != 0)
        return;

    RegisterGraphicCallbacks();
    m_viewWindow = {};
    m_view = {};
    // The result is not used: a project opens without attribute definitions, and the attribute
    // methods then return false.
    LoadAttributeDefinitions(loadAttributeDefinitions);
    m_viewIndex = 0;
    m_newLayerValues[0] = m_newLayerValues[1] = 14;
    // Only projects made by NewProject in this method get the default layer and metre units.
    // Copied templates and imported drawings keep what they brought with them.
    if (isNew) {
        if (createSurveyLinesLayer) {
            AddLayer(kSurveyLinesLayer);
            if (Keep(m_engine->SetCurrentLayer(kSurveyLinesLayer)) == 0)
                Keep(m_engine->GetLayerIndex(kSurveyLinesLayer, m_currentLayer));
        }
        SetUnitScale(1.0);
    }
    std::int32_t layers = 0;
    Keep(m_engine->NumLayers(layers));
    // Replaces whatever index AddLayer or GetLayerIndex left above: two or more layers give index
    // 1, fewer give 0.
    m_currentLayer = layers >= 2 ? 1 : 0;
    m_dtmLinkedLayers.clear();
    m_layersWithoutDtm.clear();
    m_dtmLinked.clear();
    m_dtmFailed.clear();
    // What a user opens is repaired as a save would leave it: SET points
    // know their SET, and arcs their radii.
    CleanUpSetPoints();
    UpdateAllRadii();
    // Must stay last, since the layer, unit and repair steps above can change the project;
    // clearing the flag here makes IsDirty report later edits only.
    Keep(m_engine->SetDirtyFlag(0));
}

// True means the path was a drawing, not that the import worked. Open then skips ReadProject,
// which would otherwise be given the drawing's path, and judges the import by m_lastStatus.
bool CTMProjectFile::OpenExchangeFile()
{
    const bool dxf = EndsWithNoCase(m_projectPath, ".dxf");
    const bool dgn = EndsWithNoCase(m_projectPath, ".dgn");
    if (!dxf && !dgn && !EndsWithNoCase(m_projectPath, ".dwg"))
        return false;
    // Case matters on Linux: lower case serves only the extension test, and
    // the project lands beside the drawing under the drawing's own name.
    const CString drawing = m_projectPath;
    // All three extensions have three letters, so cutting three keeps the dot: "Site.DWG" becomes
    // "Site." and then "Site.pro".
    m_projectPath = drawing.Left(drawing.GetLength() - 3) + "pro";
    if (dgn) {
        ImportDgnFile(drawing);
        return true;
    }
    if (Keep(m_engine->NewProject(m_projectPath.View(), m_lockStatus)) != 0)
        return true;
    Keep(Vyk::cad_exchange::DwgIn(*m_engine, dxf ? 1 : 0, m_viewIndex, drawing.View()));
    m_lockStatus = engine::kLockNotLocked;
    return true;
}

void CTMProjectFile::ShowMessage(const CString& text)
{
    m_message = text;
    Vyk::drawing::ShowDrawingMessage(text);
}

std::string CTMProjectFile::SystemPath() const
{
    return win::ToSystemPath(m_projectPath);
}

// Deletes only a lock whose second line is exactly the read-lock text, case included. That makes
// the call more than a query: a true result can mean that a file has just been removed.
bool CTMProjectFile::CheckLockFile()
{
    const int dot = m_projectPath.ReverseFind('.');
    if (dot < 0)
        return true;
    const std::string lockPath = win::ToSystemPath(m_projectPath.Left(dot) + ".plk");
    struct stat st
    {
    };
    // Only a lock file that does not exist counts as unlocked. Other failures, such as a folder
    // that may not be searched, give false because a lock could still be there.
    if (::stat(lockPath.c_str(), &st) != 0)
        return errno == ENOENT;
    std::string second;
    if (!ReadSecondLine(lockPath, second) || second != kLockedForRead)
        return false;
    return ::unlink(lockPath.c_str()) == 0;
}

CString CTMProjectFile::LockStatusText(std::int32_t lockStatus)
{
    switch (lockStatus) {
    case 1: return "Not locked";
    case 2: return "Lock file cannot be opened";
    case 3: return "Locked by local user";
    case 4: return "Locked by another user";
    case 5: return "Temporarily locked for reading by another process";
    case 6: return "Temporarily locked for writing by another process";
    default: return "No lock status information available";
    }
}

// The result follows the write status alone; the lock status affects only the message. The new
// path stays in m_projectPath even when the save fails, so later calls use it.
bool CTMProjectFile::Save(const char* path, std::int32_t writeOption, bool showMessages)
{
    if (path)
        m_projectPath = path;
    // Only the test ignores case: the path keeps its letters.
    if (!EndsWithNoCase(m_projectPath, ".pro") && !EndsWithNoCase(m_projectPath, ".~pr"))
        m_projectPath += ".pro";
    // Runs before the write so that the file receives the repaired SET points.
    CleanUpSetPoints();
    Keep(m_engine->SetAppVersion(5, 700));
    // A refused lock returns before anything is written and without a message, even when messages
    // were asked for.
    if (!CheckLockFile())
        return false;
    Keep(m_engine->WriteProject(writeOption, m_projectPath.View(), m_lockStatus));
    if (showMessages && (m_lastStatus != 0 || m_lockStatus != 1)) {
        CString text;
        text.Format("Could not write project file %s\nLock Status: %s", m_projectPath.GetString(),
                    GetLockStatusText().GetString());
        ShowMessage(text);
    }
    return m_lastStatus == 0;
}

bool CTMProjectFile::Compress(bool showMessages)
{
    Keep(m_engine->SetUserSettings(1, 0));
    // Held in a local because restoring the user setting overwrites m_lastStatus. On failure the
    // compress status is put back as the last status; on success the status of the restore remains
    // there.
    const std::int32_t status = m_engine->CompressProject();
    Keep(m_engine->SetUserSettings(1, 1));
    if (status != 0) {
        Keep(status);
        if (showMessages)
            ShowMessage("Could not compress current project");
    }
    return status == 0;
}

bool CTMProjectFile::IsDirty()
{
    std::int32_t flag = 0;
    Keep(m_engine->IsProjectDirty(flag));
    return flag != 0;
}

void CTMProjectFile::SetDirty(bool dirty)
{
    Keep(m_engine->SetDirtyFlag(dirty ? 1 : 0));
}

// Const, and so without Keep: this check and IsValidPoint leave the last status as it was.
bool CTMProjectFile::IsValidRecord(std::int32_t record) const
{
    return m_engine->ValidRec(record, 0) == 0;
}

bool CTMProjectFile::IsValidPoint(std::int32_t pointNumber) const
{
    return m_engine->ValidPoint(pointNumber) == 0;
}

CString CTMProjectFile::GetProjectPath(bool folderOnly) const
{
    if (!folderOnly)
        return m_projectPath;
    // A colon is tried only when there is no slash: "C:a.pro" gives "C:". With no separator at all
    // the whole path comes back, whereas FolderOf would give an empty text.
    int cut = std::max(m_projectPath.ReverseFind('\\'), m_projectPath.ReverseFind('/'));
    if (cut < 0)
        cut = m_projectPath.ReverseFind(':');
    return cut < 0 ? m_projectPath : m_projectPath.Left(cut + 1);
}

void CTMProjectFile::SetProjectPath(const char* path)
{
    m_projectPath = path;
}

int CTMProjectFile::GetObjectCount()
{
    std::int32_t count = 0;
    Keep(m_engine->GetObjectCount(count));
    return count;
}

// The engine keeps three limits; this returns the first, which is also the one SetMaxObjects
// changes.
int CTMProjectFile::GetMaxObjects()
{
    std::int32_t a = 0, b = 0, c = 0;
    Keep(m_engine->GetMaxObjects(a, b, c));
    return a;
}

bool CTMProjectFile::SetMaxObjects(int count)
{
    std::int32_t a = 0, b = 0, c = 0;
    // The current limits are read first so that the second and third are handed back unchanged.
    Keep(m_engine->GetMaxObjects(a, b, c));
    return Keep(m_engine->SetMaxObjects(1, count, b, c)) == 0;
}

float CTMProjectFile::VersionNumber(std::int32_t version)
{
    // The integer division and remainder split the number: 570 gives 5 and 70, hence 5 + 0.70.
    return static_cast<float>(version / 100) + static_cast<float>(version % 100) / 100.0f;
}

float CTMProjectFile::GetVersion(bool engineVersion)
{
    std::int32_t v = 0;
    Keep(engineVersion ? m_engine->GetEngineVersion(v) : m_engine->GetDbaseVersion(v));
    return VersionNumber(v);
}

TMProjectHeader& CTMProjectFile::ReadProjectHeader(TMProjectHeader& header)
{
    header = TMProjectHeader{};
    std::array<std::int32_t, 12> outputs{};
    // Reads by path through a static engine call, so the values come from the project named by
    // m_projectPath and not from the state held in m_engine.
    Keep(engine::Context::ReadProjectHeader(m_projectPath.View(), outputs));
    header.version = VersionNumber(outputs[1]);
    header.records = outputs[8];
    header.points = outputs[9];
    return header;
}

bool CTMProjectFile::SetViewIndex(std::int32_t view)
{
    // Views run from 0 to 4; any other value leaves the current view and the last status
    // untouched.
    if (view < 0 || view > 4)
        return false;
    m_viewIndex = view;
    return true;
}

double CTMProjectFile::GetUnitScale()
{
    // Starts at 1.0 so that a failed call which writes nothing reads as metres.
    std::array<double, 3> reals{1.0, 0.0, 0.0};
    std::array<std::int32_t, 3> ints{};
    std::array<std::string, 6> texts;
    Keep(m_engine->GetUnitSettings(reals, ints, texts));
    return reals[0];
}

std::int32_t CTMProjectFile::SetUnitScale(double scale)
{
    std::array<double, 3> reals{};
    std::array<std::int32_t, 3> ints{};
    std::array<std::string, 6> texts;
    // The settings are written as one group, so the current ones are fetched first and only the
    // scale and its unit code are replaced.
    Keep(m_engine->GetUnitSettings(reals, ints, texts));
    reals[0] = scale;
    // The comparison is exact: 1.0 stores 77, while 0.3048 or any other scale stores 69.
    ints[0] = scale == 1.0 ? 77 : 69; // 'M' or 'E'
    return Keep(m_engine->SetUnitSettings(reals, ints, texts));
}

CString CTMProjectFile::GetUnitName()
{
    const double scale = GetUnitScale();
    if (scale == 1.0)
        return "Meters";
    // These are the international foot and the US survey foot, the latter at two precisions.
    // Comparison is exact, so a scale rounded differently, such as 0.3048006, is reported as
    // "User-Defined".
    if (scale == 0.3048 || scale == 0.304800609601 || scale == 0.304800609601219)
        return "Feet";
    return "User-Defined";
}

// ---- Layers -------------------------------------------------------------------

int CTMProjectFile::GetLayerCount()
{
    std::int32_t count = 0;
    Keep(m_engine->NumLayers(count));
    return count;
}

CString CTMProjectFile::GetLayerName(std::int32_t layer)
{
    std::string name;
    return Keep(m_engine->GetLayerName(layer, name)) == 0 ? CString(name) : CString();
}

int CTMProjectFile::GetLayerIndex(const char* name)
{
    const int count = GetLayerCount();
    // Names are fetched one by one and the first match wins. The last status afterwards is that of
    // the last engine call made, even when -1 is returned.
    for (int i = 0; i < count; ++i) {
        if (GetLayerName(i).CompareNoCase(name) == 0)
            return i;
    }
    return -1;
}

int CTMProjectFile::AddLayer(const char* name)
{
    // The name is cut before the search, so a long name finds the layer stored under its cut form
    // instead of asking for another one. A null name is treated as empty.
    const CString cut = Vyk::drawing::CutAnsi(name ? name : "", engine::kMaxLayerName);
    m_currentLayer = GetLayerIndex(cut);
    // The new index is received in m_currentLayer, which is -1 at this point; a call that stores
    // nothing therefore makes the method return -1.
    if (m_currentLayer == -1)
        Keep(m_engine->NewLayer(m_newLayerValues[0], m_newLayerValues[1], 0, 1, 0, 1, 0, cut.View(), m_currentLayer));
    return m_currentLayer;
}

void CTMProjectFile::GetNewLayerValues(std::int32_t& first, std::int32_t& second) const
{
    first = m_newLayerValues[0];
    second = m_newLayerValues[1];
}

void CTMProjectFile::SetNewLayerValues(std::int32_t first, std::int32_t second)
{
    m_newLayerValues[0] = first;
    m_newLayerValues[1] = second;
}

// ---- Attributes ---------------------------------------------------------------

bool CTMProjectFile::LoadAttributeDefinitions(bool load)
{
    m_attributesLoaded = false;
    // Old indexes are cleared before any early return, so a reload that fails cannot leave indexes
    // from an earlier definition file.
    std::fill(std::begin(m_setIndexes), std::end(m_setIndexes), -1);
    if (!load)
        return false;
    const CString path = Vyk::drawing::GetProgramFolder() + kAttributeFileName;
    if (!FileExists(win::ToSystemPath(path))) {
        CString text;
        text.Format("Could not find attribute definition file %s\nThis file should be located in the Zelvo program "
                    "folder",
                    path.GetString());
        ShowMessage(text);
        return false;
    }
    // A file that cannot be used switches attributes off like a missing one.
    if (Keep(m_engine->LoadAttribDefFile(path.View())) != 0)
        return false;
    std::int32_t count = 0;
    Keep(m_engine->GetNumAttribDefs(count));
    for (std::int32_t i = 0; i < count; ++i) {
        std::string name;
        if (Keep(m_engine->AttribIndexName(i, name)) != 0)
            continue;
        // Names must match exactly, case included. If the file defines PointTML at 0 and LineTML
        // at 1, those two entries become 0 and 1 and the other four stay -1.
        for (int set = 0; set < kSetCount; ++set) {
            if (name == kAttributeSetNames[set])
                m_setIndexes[set] = i;
        }
    }
    const auto found = [this](AttributeSetIndex s) { return m_setIndexes[s] >= 0; };
    // Attributes count as loaded when at least one full pair is present. Point with LineTML is not
    // a pair and gives false, though the indexes found are kept.
    m_attributesLoaded = (found(kSetPoint) && found(kSetLine)) || (found(kSetPointTml) && found(kSetLineTml)) ||
                         (found(kSetComments) && found(kSetHyperLink));
    return m_attributesLoaded;
}

bool CTMProjectFile::RecordHasAttribute(std::int32_t set, std::int32_t record)
{
    // A set that was not found returns without an engine call and leaves m_lastStatus alone, which
    // is why callers that test the status afterwards reset it with Keep(0) first.
    if (set < 0)
        return false;
    std::int32_t has = 0;
    Keep(m_engine->RecHasAttribute(set, record, has));
    return has == 1;
}

// Prefers the PointTML set, read field by field, and falls back to the Point set. A record with
// neither gives zeroed attributes and true, so success does not prove that anything was stored.
bool CTMProjectFile::GetPointAttributes(std::int32_t record, TMPointAttributes& attributes)
{
    if (!m_attributesLoaded)
        return false;
    attributes = TMPointAttributes{};
    // Without this reset, a status left by an earlier call would block the fallback below when
    // PointTML is undefined.
    Keep(0);
    const char* set = kAttributeSetNames[kSetPointTml];
    if (RecordHasAttribute(m_setIndexes[kSetPointTml], record)) {
        std::int32_t sum = m_engine->GetDblAttrib(set, "kp", record, 1, attributes.kp);
        sum += m_engine->GetDblAttrib(set, "radius1", record, 1, attributes.radius1);
        sum += m_engine->GetDblAttrib(set, "radius2", record, 1, attributes.radius2);
        sum += m_engine->GetIntAttrib(set, "setrec", record, 1, attributes.setrec);
        sum += m_engine->GetDblAttrib(set, "attr1", record, 1, attributes.attr1);
        sum += m_engine->GetDblAttrib(set, "attr2", record, 1, attributes.attr2);
        // Statuses are added so that one Keep covers all six reads; after several failures the
        // last status is a sum and not a single engine code.
        Keep(sum);
    } else if (m_lastStatus == 0 && RecordHasAttribute(m_setIndexes[kSetPoint], record)) {
        // The engine fills the struct as raw bytes, so the field order, types and padding of
        // TMPointAttributes must match the stored Point attribute.
        Keep(m_engine->GetAttribBuffer(kAttributeSetNames[kSetPoint], record, 1, sizeof attributes, &attributes));
    }
    return m_lastStatus == 0;
}

// The outputs are untouched when attributes are not loaded. Otherwise all six are assigned, even
// on failure, where fields that were not read are zero.
bool CTMProjectFile::GetPointAttributeValues(std::int32_t record, double& kp, double& radius1, double& radius2,
                                             std::int32_t& setrec, double& attr1, double& attr2)
{
    if (!m_attributesLoaded)
        return false;
    TMPointAttributes a{};
    const bool ok = GetPointAttributes(record, a);
    kp = a.kp;
    radius1 = a.radius1;
    radius2 = a.radius2;
    setrec = a.setrec;
    attr1 = a.attr1;
    attr2 = a.attr2;
    return ok;
}

bool CTMProjectFile::PutPointAttributes(std::int32_t record, const TMPointAttributes& a)
{
    return PutPointAttributeValues(record, a.kp, a.radius1, a.radius2, a.setrec, a.attr1, a.attr2);
}

bool CTMProjectFile::PutPointAttributeValues(std::int32_t record, double kp, double radius1, double radius2,
                                             std::int32_t setrec, double attr1, double attr2)
{
    // Writing goes to PointTML only. A record that had just the Point set is read from PointTML
    // afterwards, since GetPointAttributes looks there first.
    if (!m_attributesLoaded || m_setIndexes[kSetPointTml] < 0)
        return false;
    const char* set = kAttributeSetNames[kSetPointTml];
    std::int32_t sum = m_engine->PutDblAttrib(set, "kp", record, 1, kp);
    sum += m_engine->PutDblAttrib(set, "radius1", record, 1, radius1);
    sum += m_engine->PutDblAttrib(set, "radius2", record, 1, radius2);
    sum += m_engine->PutIntAttrib(set, "setrec", record, 1, setrec);
    sum += m_engine->PutDblAttrib(set, "attr1", record, 1, attr1);
    sum += m_engine->PutDblAttrib(set, "attr2", record, 1, attr2);
    return Keep(sum) == 0;
}

bool CTMProjectFile::GetSetAttributes(std::int32_t record, TMSetAttributes& attributes)
{
    if (!m_attributesLoaded)
        return false;
    attributes = TMSetAttributes{};
    Keep(0);
    if (RecordHasAttribute(m_setIndexes[kSetLineTml], record)) {
        const char* set = kAttributeSetNames[kSetLineTml];
        std::int32_t sum = m_engine->GetDblAttrib(set, "kpscalefactor", record, 1, attributes.kpscalefactor);
        sum += m_engine->GetIntAttrib(set, "radiuspoints", record, 1, attributes.radiuspoints);
        Keep(sum);
    } else if (m_lastStatus == 0 && RecordHasAttribute(m_setIndexes[kSetLine], record)) {
        Keep(m_engine->GetAttribBuffer(kAttributeSetNames[kSetLine], record, 1, sizeof attributes, &attributes));
    }
    const double k = attributes.kpscalefactor;
    // Derived here and not stored by PutSetAttributes. The sign is ignored and zero means no
    // factor: 0, 1 and -1 give 0, while 1.0002 differs from 1 by 0.0002 and gives 1.
    attributes.scaled = k != 0.0 && std::fabs(std::fabs(k) - 1.0) > 1e-6 ? 1 : 0;
    return m_lastStatus == 0;
}

bool CTMProjectFile::PutSetAttributes(std::int32_t record, const TMSetAttributes& attributes)
{
    if (!m_attributesLoaded || m_setIndexes[kSetLineTml] < 0)
        return false;
    const char* set = kAttributeSetNames[kSetLineTml];
    std::int32_t sum = m_engine->PutDblAttrib(set, "kpscalefactor", record, 1, attributes.kpscalefactor);
    sum += m_engine->PutIntAttrib(set, "radiuspoints", record, 1, attributes.radiuspoints);
    return Keep(sum) == 0;
}

bool CTMProjectFile::GetHyperlinkAndComment(std::int32_t record, TMHyperlinkComment& block)
{
    if (!m_attributesLoaded)
        return false;
    block = TMHyperlinkComment{};
    std::int32_t sum = 0;
    // Handles one text for both sets. A record without the attribute is no error: the text stays
    // empty, and only a failed query adds to the sum.
    const auto read = [&](AttributeSetIndex set, const char* name, char(&out)[256]) {
        if (!RecordHasAttribute(m_setIndexes[set], record)) {
            sum += m_lastStatus;
            return;
        }
        std::string text;
        const std::int32_t status = m_engine->GetStringAttrib(kAttributeSetNames[set], name, record, 1, 256, text);
        if (status == 0)
            std::memcpy(out, text.data(), std::min<std::size_t>(text.size(), 255));
        sum += status;
    };
    Keep(0);
    read(kSetHyperLink, "hyperlink", block.hyperlink);
    read(kSetComments, "comment1", block.comment);
    return Keep(sum) == 0;
}

std::int32_t CTMProjectFile::PutTextAttribute(AttributeSetIndex set, const char* name, std::int32_t record,
                                              const char* text)
{
    // An undefined set is skipped as a success, so PutHyperlinkAndComment can store one text when
    // only one of the two sets exists.
    if (m_setIndexes[set] < 0)
        return 0;
    // Writing an empty text to a record without the attribute would create one for nothing, so the
    // record is asked first. A failed query is returned as the error instead of being taken as
    // "has none".
    if (text[0] == '\0') {
        Keep(0);
        const bool has = RecordHasAttribute(m_setIndexes[set], record);
        if (m_lastStatus != 0)
            return m_lastStatus;
        if (!has)
            return 0;
    }
    return m_engine->PutStringAttrib(kAttributeSetNames[set], name, record, 1, 256, text);
}

bool CTMProjectFile::PutHyperlinkAndComment(std::int32_t record, const TMHyperlinkComment& block)
{
    if (!m_attributesLoaded || (m_setIndexes[kSetHyperLink] < 0 && m_setIndexes[kSetComments] < 0))
        return false;
    // The blocks' texts need not be terminated: each is read up to its 256 bytes.
    const std::string hyperlink(block.hyperlink, strnlen(block.hyperlink, sizeof block.hyperlink));
    const std::string comment(block.comment, strnlen(block.comment, sizeof block.comment));
    // Both texts are attempted even when the first fails; the combined status then decides the
    // result.
    std::int32_t sum = PutTextAttribute(kSetHyperLink, "hyperlink", record, hyperlink.c_str());
    sum += PutTextAttribute(kSetComments, "comment1", record, comment.c_str());
    return Keep(sum) == 0;
}
