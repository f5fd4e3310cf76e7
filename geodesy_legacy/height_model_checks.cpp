/*
 * Finds out whether geoid and level models, and the files they need, are there, and fills
 * selection lists with models or model files. The pair checks take ids with file names, a binary
 * block or one packed integer, and reduce all three to CheckHeightModels, which returns a bit mask
 * and builds the message. Single models go through CheckHeightModel, which the packing helpers use
 * to refuse an id. In the pair checks a geoid id below 2 and a level id up to 1000 mean that there
 * is nothing to check. The list functions empty the box first and store a model id, a running
 * number or a placeholder value with each row.
 */
#include "geodesy_legacy/height_model_checks.h"

#include "core/file_functions.h"
#include "core/number_text.h"
#include "core/unicode.h"
#include "core/vlog.h"
#include "geo2/grids/geo_settings.h"
#include "geodesy_legacy/geo_file_search.h"
#include "geodesy_legacy/geodetic_messages.h"
#include "geodesy_legacy/geoid_info.h"
#include "geodesy_legacy/geoid_list.h"
#include "platform/win/codepage.h"
#include "projdb/datum_tests.h"
#include "settings/project_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace {

constexpr UINT kNoModelFilesText = 43010;
constexpr UINT kNoHeightDatumText = 43011;
constexpr UINT kNoGeoidModelText = 43012;
constexpr UINT kNoLevelModelText = 43013;
constexpr UINT kNotAvailableText = 42718;
constexpr UINT kNoFilesFoundText = 42756;

// The texts of the selection lists, unless the program registered its own.
void EnsureHeightModelListTexts()
{
    // The texts are looked up once per process, when the first placeholder row is needed.
    // Concurrent callers wait in call_once until the registration is done, so none of them reads a
    // text too early.
    static std::once_flag once;
    std::call_once(once, [] {
        for (const UINT id : {kNoModelFilesText, kNoHeightDatumText, kNoGeoidModelText, kNoLevelModelText})
            if (LoadStringResource(id).IsEmpty())
                RegisterStringResource(id, GetGeodeticMessage(static_cast<int>(id)));
        if (LoadStringResource(kNotAvailableText).IsEmpty())
            RegisterStringResource(kNotAvailableText, "Not Available");
        if (LoadStringResource(kNoFilesFoundText).IsEmpty())
            RegisterStringResource(kNoFilesFoundText, "No Files Found");
    });
}

CString HeightModelListText(UINT id)
{
    EnsureHeightModelListTexts();
    return LoadStringResource(id);
}

// Item data of a placeholder row. The model loops stop at id -1 and the file list numbers its rows
// from 1, so a real row does not carry this value.
constexpr std::uintptr_t kNoHeightModelItem = static_cast<std::uintptr_t>(-1);

void AddHeightModelItem(Vyk::IListSink& box, const CString& text, std::uintptr_t data)
{
    // The data is set at the index AddString returns, not at the last row, so it stays with its
    // text even if the box inserts elsewhere.
    box.SetItemData(box.AddString(text), data);
}

// File names may hold '%': the text is always an argument of "%s".
void LogHeightModelWarning(const CString& text)
{
    VLog::PrintEx(VLog::AllowMessageBox, VLog::Warning, "%s", text.GetString());
}

// Closes a message once, after all lines about disabled models and missing files.
CString MissingFileTail()
{
    return GetGeodeticMessage(43008) + "\n\n" + GetGeodeticMessage(43001);
}

// Step 2 of the check: the record's file, or a project file resolved in place.
void ResolveCheckedModelFile(CGeoidInfo& record, int id, CString& file, const CProjectSettings* project, int report)
{
    if (IsProjectFileCalcOption(record.CalcOption)) {
        // The result of the search is not needed here: a failed search leaves the searched name in
        // the file, which then goes into the record and can be named in the message. With an empty
        // name the record keeps its own file.
        if (!file.IsEmpty()) {
            ResolveProjectModelFile(id, file, project, report);
            if (!file.IsEmpty())
                record.GeoidFile = file;
        }
    } else {
        // For a model that is no project file the record decides, and a name passed by the caller
        // is overwritten.
        file = record.GeoidFile;
    }
}

// Project files: ".pro" becomes the project's model file extension, then the
// file is searched in the geoid folders and the project.
bool FindProjectModelFile(CString& file, const CProjectSettings* project)
{
    const CString extension = GetProjectGeoidFileExt();
    // Nothing is replaced when the project's own extension is "pro", compared without regard to
    // case.
    if (GetExtension(file, FALSE).CompareNoCase("pro") == 0 && extension.CompareNoCase("pro") != 0)
        ReplaceExtensionInText(file, ".pro", "." + extension);
    // Saved after the extension change, so a failed search hands back the name that was really
    // searched for, not the one with ".pro".
    const CString given = file;
    std::unique_ptr<CProjectSettings> current;
    // Without a project, a temporary one is created. It is held by the unique_ptr up to the
    // return, because the search works through the raw pointer.
    if (project == nullptr) {
        current = std::make_unique<CProjectSettings>(FALSE);
        project = current.get();
    }
    file = FindGeoidFileInProject(file, project);
    if (!file.IsEmpty())
        return true;
    file = given;
    return false;
}

// A model marked disabled in GEOIDMODELS.xml: a level model is found with
// that status, a geoid model is not found at all (the file's disabled
// element is read instead). The library's models carry no such mark.
bool FindDisabledModel(const CGeoidInfo& found, int id, CGeoidInfo& disabled)
{
    // A record that carries the requested id was found, so its status alone decides; 2 means
    // disabled. Any other id in the record means the lookup failed, and the disabled element is
    // tried below.
    if (found.Id == id) {
        if (found.Status != 2)
            return false;
        disabled = found;
        return true;
    }
    if (id < 0 || GetHeightModelSource() != 0)
        return false;
    disabled.SetDefaults();
    // The reader takes no argument, so the id in the record is what tells it which model is
    // wanted. It has to be set after the defaults and before the read.
    disabled.Id = id;
    return disabled.ReadDisabledFromXml();
}

// Names the model, so that it is enabled rather than a file searched for.
CString DisabledModelText(const CGeoidInfo& model)
{
    CString text;
    // Ids below 999 are named as geoid models, the others as level models: 12 gives "Geoid Model",
    // 1005 gives "Level Model".
    text.Format("%s Model \"%s\" (ID %d) is disabled in %s.", model.Id < 999 ? "Geoid" : "Level",
                model.GeoidName.GetString(), model.Id, CGeoidList::kFileName);
    return text;
}

// Steps 2 and 3 of CheckHeightModels for one model: its bit when it was not
// found or is disabled; a disabled model is named (its file is not needed),
// missing files are collected.
int CheckModelOfPair(int id, CString file, const CProjectSettings* project, int report, int notFoundBit,
                     bool keepUnusableName, CString& disabledLines, std::set<CString>& missing)
{
    // The file name comes by value, so the resolved path stays in here and the caller's string
    // does not change.
    CGeoidInfo record(id);
    ResolveCheckedModelFile(record, id, file, project, report);
    CGeoidInfo disabled;
    if (FindDisabledModel(record, id, disabled)) {
        disabledLines += DisabledModelText(disabled) + "\n";
        return notFoundBit;
    }
    // An unknown id does not end the check: the file tests still run, so one model can yield both
    // its own bit and an entry among the missing files.
    const int bits = record.Id != id ? notFoundBit : 0;
    // The set is shared by both models of a pair, so a name that turns up more than once is
    // reported once.
    if (!record.IsUsable())
        missing.insert(keepUnusableName ? record.GeoidFile : FileTitleFromPath(record.GeoidFile, false));
    if (!file.IsEmpty() && !record.ResolveModelFile(file, project))
        missing.insert(FileTitleFromPath(file, false));
    return bits;
}

// Report 0 logs nothing. The id limits of CheckHeightModels do not apply here, so 0, 1 and 1000
// pass only if they have a record of their own.
int CheckOneModelQuietly(int id)
{
    return CheckHeightModelQuiet(id, nullptr, 0);
}

// Shared by the three model lists: kind 0 is for geoid models, 1 for level models and 2 for the
// height datum list. An empty result gets one placeholder row, the specific text for long lists
// and "Not Available" for short ones. That row counts too, so true does not prove that a model was
// listed; the item data tells the difference.
bool FillHeightModelListOfKind(Vyk::IListSink* box, int kind, int firstId, int selectedId, int onlyUsable,
                               bool longText, UINT emptyText)
{
    if (box == nullptr)
        return false;
    box->ResetContent();
    CGeoidList list(kind, firstId, selectedId, onlyUsable);
    for (int id = list.GetFirstId(); id != -1; id = list.GetNextId())
        AddHeightModelItem(*box, HeightModelText(id, longText), static_cast<std::uintptr_t>(id));
    if (box->GetCount() == 0)
        AddHeightModelItem(*box, HeightModelListText(longText ? emptyText : kNotAvailableText), kNoHeightModelItem);
    return box->GetCount() > 0;
}

// Expects the extension without its dot and compares it without regard to case. At least one
// character must stand before the dot: for "bin", "a.bin" has 5 characters, more than 4, and a dot
// at index 1, so it matches, while ".bin" with 4 is refused.
bool NameHasExtension(const std::string& name, const std::string& extension)
{
    if (name.size() <= extension.size() + 1 || name[name.size() - extension.size() - 1] != '.')
        return false;
    return std::equal(extension.begin(), extension.end(), name.end() - static_cast<std::ptrdiff_t>(extension.size()),
                      [](char a, char b) {
                          // The cast is needed because tolower is undefined for negative values,
                          // which a signed char gives for bytes above 127 in ANSI names.
                          return std::tolower(static_cast<unsigned char>(a)) ==
                                 std::tolower(static_cast<unsigned char>(b));
                      });
}

} // namespace

// Reads the fields by fixed offsets: the geoid id at 8 with its file name at 12, the level id at
// 280 with its file name at 284. A name takes up to 268 bytes, so the first ends before 280 and
// the second before 552; the block must reach that far unless the last name is terminated earlier.
// A null block gives default values.
sHeightModelRefs ReadHeightModelRefs(const void* block)
{
    sHeightModelRefs refs;
    if (block == nullptr)
        return refs;
    const auto* bytes = static_cast<const char*>(block);
    auto text = [&](std::size_t offset) {
        const char* start = bytes + offset;
        // strnlen stops at the end of the field, so a name that fills all 268 bytes without a
        // terminator does not run into the next field.
        return CString(start, static_cast<int>(strnlen(start, 268)));
    };
    // Copied bytewise, since the block may start at an address that is not aligned for an int.
    std::memcpy(&refs.GeoidId, bytes + 8, sizeof refs.GeoidId);
    refs.GeoidFile = text(12);
    std::memcpy(&refs.LevelId, bytes + 280, sizeof refs.LevelId);
    refs.LevelFile = text(284);
    return refs;
}

CString MissingGeoidFileText(const CString& fileName)
{
    const std::u16string folder = Vyk::geo2::settings::default_folder_for(NarrowToWide(fileName.Str()), 1);
    CString path = CString(WideToNarrow(folder));
    // The folder is shown with backslashes, as Windows users know it. The message text must take
    // two strings, the file name first and the folder second.
    path.Replace('/', '\\');
    CString text;
    text.Format(GetGeodeticMessage(43003).GetString(), fileName.GetString(), path.GetString());
    return text;
}

// Checks both models even if the first one fails, so the message can name everything at once.
// Report 0 gives only the bits, 1 builds the message and logs it, other values build it without
// logging. Disabled models come first in the message, then the missing files in the order of the
// set, then the common tail.
int CheckHeightModels(int geoidId, int levelId, CString geoidFile, CString levelFile, const CProjectSettings* project,
                      CString& message, int report)
{
    message.Empty();
    std::set<CString> missing;
    CString disabled;
    int bits = 0;
    if (geoidId >= 2)
        bits |= CheckModelOfPair(geoidId, geoidFile, project, report, kGeoidModelNotFound, true, disabled, missing);
    if (levelId > 1000)
        bits |= CheckModelOfPair(levelId, levelFile, project, report, kLevelModelNotFound, false, disabled, missing);
    if (report != 0)
        message = disabled;
    if (!missing.empty()) {
        // One bit stands for the missing files of either model; only the message tells which file
        // it was.
        bits |= kHeightModelFileMissing;
        if (report != 0)
            for (const CString& name : missing)
                message += MissingGeoidFileText(name) + "\n";
    }
    // With report 0 no line was added above, so the message is still empty and neither the tail
    // nor the log is reached.
    if (!message.IsEmpty()) {
        message += MissingFileTail();
        if (report == 1)
            LogHeightModelWarning(message);
    }
    return bits;
}

// Returns 0 when neither model needs a check, otherwise the in-use bit together with the bits of
// the check. With report 0 the check itself is skipped, so the result then tells only that a model
// is in use, unlike CheckHeightModels, which still looks for the files.
int CheckHeightModelsInUse(int geoidId, int levelId, const CString& geoidFile, const CString& levelFile,
                           const CProjectSettings* project, int report)
{
    if (geoidId <= 1 && levelId <= 1000)
        return 0;
    int bits = kHeightModelInUse;
    if (report != 0) {
        CString message;
        bits |= CheckHeightModels(geoidId, levelId, geoidFile, levelFile, project, message, report);
    }
    return bits;
}

int CheckHeightModelBlock(const void* block, const CProjectSettings* project, int report)
{
    const sHeightModelRefs refs = ReadHeightModelRefs(block);
    return CheckHeightModelsInUse(refs.GeoidId, refs.LevelId, refs.GeoidFile, refs.LevelFile, project, report);
}

int CheckPackedHeightModels(int packed, const CProjectSettings* project, int report)
{
    // A packed value holds ids only. With empty names, a project file model is judged by the file
    // in its own record.
    return CheckHeightModelsInUse(GeoidIdFromPacked(packed), LevelIdFromPacked(packed), CString(), CString(), project,
                                  report);
}

// Drops the message text, but report 1 still logs it. The in-use bit is not set, so 0 stands both
// for no model to check and for models that passed.
int CheckPackedHeightModelsQuiet(int packed, const CProjectSettings* project, int report)
{
    CString message;
    return CheckHeightModels(GeoidIdFromPacked(packed), LevelIdFromPacked(packed), CString(), CString(), project,
                             message, report);
}

int CheckBlockHeightModelsQuiet(const void* block, const CProjectSettings* project, int report)
{
    CString message;
    return CheckBlockHeightModelsText(block, project, message, report);
}

int CheckPackedHeightModelsText(int packed, const CProjectSettings* project, CString& message, int report)
{
    return CheckHeightModels(GeoidIdFromPacked(packed), LevelIdFromPacked(packed), CString(), CString(), project,
                             message, report);
}

int CheckBlockHeightModelsText(const void* block, const CProjectSettings* project, CString& message, int report)
{
    const sHeightModelRefs refs = ReadHeightModelRefs(block);
    return CheckHeightModels(refs.GeoidId, refs.LevelId, refs.GeoidFile, refs.LevelFile, project, message, report);
}

// Stops at the first problem, in the order disabled, unknown id, file of the record, given file,
// where CheckHeightModels collects them. Both kinds of model return the same geoid bit when not
// found. On return the file holds the record's file or the resolved project file. Only report 1
// logs, and an unknown id is not logged.
int CheckHeightModel(int id, CString& file, const CProjectSettings* project, int report)
{
    CGeoidInfo record(id);
    ResolveCheckedModelFile(record, id, file, project, report);
    CGeoidInfo disabled;
    if (FindDisabledModel(record, id, disabled)) {
        if (report == 1)
            LogHeightModelWarning(DisabledModelText(disabled) + "\n" + MissingFileTail());
        return kGeoidModelNotFound;
    }
    if (record.Id != id)
        return kGeoidModelNotFound;
    if (!record.IsUsable()) {
        if (report == 1)
            LogHeightModelWarning(MissingGeoidFileText(record.GeoidFile) + "\n" + MissingFileTail());
        return kHeightModelFileMissing;
    }
    if (!file.IsEmpty() && !record.ResolveModelFile(file, project)) {
        if (report == 1)
            LogHeightModelWarning(MissingGeoidFileText(FileTitleFromPath(file, false)) + "\n" + MissingFileTail());
        return kHeightModelFileMissing;
    }
    return 0;
}

int CheckHeightModelQuiet(int id, const CProjectSettings* project, int report)
{
    // The resolved name is thrown away. Being empty, it also keeps the project search from
    // running.
    CString file;
    return CheckHeightModel(id, file, project, report);
}

// An empty name is no failure, as there is nothing to search for. On failure the name stays
// filled, possibly with the project's extension in place of ".pro".
int ResolveProjectModelFile(int, CString& file, const CProjectSettings* project, int)
{
    if (file.IsEmpty())
        return 0;
    return FindProjectModelFile(file, project) ? 0 : kHeightModelFileMissing;
}

int ResolveProjectModelFiles(int geoidId, int levelId, CString& geoidFile, CString& levelFile,
                             const CProjectSettings* project, int)
{
    // The value 1 means that neither name was given and comes before any look at the ids, so
    // callers must tell it from the bits returned below.
    if (geoidFile.IsEmpty() && levelFile.IsEmpty())
        return 1;
    int bits = 0;
    // Once one of the names is given, an empty name for the other model counts as missing if its
    // id needs a file. Both names are tried, each with its own bit.
    if (geoidId >= 2 && (geoidFile.IsEmpty() || !FindProjectModelFile(geoidFile, project)))
        bits |= kHeightModelFileMissing;
    if (levelId > 1000 && (levelFile.IsEmpty() || !FindProjectModelFile(levelFile, project)))
        bits |= kLevelModelFileMissing;
    return bits;
}

bool UnpackHeightModelIds(int packed, int& geoidId, int& levelId, bool check)
{
    geoidId = GeoidIdFromPacked(packed);
    levelId = LevelIdFromPacked(packed);
    // Both ids are already written when the check fails. The level model is looked at only if the
    // geoid model passed.
    return !check || (CheckOneModelQuietly(geoidId) == 0 && CheckOneModelQuietly(levelId) == 0);
}

bool PackHeightModelIdsChecked(int& packed, int geoidId, int levelId, bool check)
{
    packed = 0;
    if (check && CheckOneModelQuietly(geoidId) != 0)
        return false;
    // On failure the packed value keeps the part that passed: 0 if the geoid model is refused, or
    // the geoid id with 1000, the id for no level correction, if the level model is.
    packed = PackHeightModelIds(geoidId, 1000);
    if (check && CheckOneModelQuietly(levelId) != 0)
        return false;
    packed = PackHeightModelIds(geoidId, levelId);
    return true;
}

bool GeoidIdFromPackedChecked(int packed, int& geoidId, bool check)
{
    // The id is handed out whatever the check says; only the return value tells whether the model
    // is usable.
    geoidId = GeoidIdFromPacked(packed);
    return !check || CheckOneModelQuietly(geoidId) == 0;
}

bool LevelIdFromPackedChecked(int packed, int& levelId, bool check)
{
    levelId = LevelIdFromPacked(packed);
    return !check || CheckOneModelQuietly(levelId) == 0;
}

bool SetGeoidIdInPacked(int& packed, int geoidId, bool check)
{
    // Must be read before the packed value is overwritten. That happens ahead of the check, so a
    // caller that needs the old value after a refusal has to keep a copy.
    const int levelId = LevelIdFromPacked(packed);
    packed = levelId;
    if (check && CheckOneModelQuietly(geoidId) != 0)
        return false;
    packed = PackHeightModelIds(geoidId, levelId);
    return true;
}

bool SetLevelIdInPacked(int& packed, int levelId, bool check)
{
    // As above, the id that stays is taken out before the packed value changes, and a refusal does
    // not bring the old value back.
    const int geoidId = GeoidIdFromPacked(packed);
    packed = geoidId;
    if (check && CheckOneModelQuietly(levelId) != 0)
        return false;
    packed = PackHeightModelIds(geoidId, levelId);
    return true;
}

double HeightModelStDev(int id)
{
    return CGeoidInfo(id).StDev;
}

double CombinedHeightModelStDev(int geoidId, int levelId)
{
    const double geoid = HeightModelStDev(std::max(geoidId, 0));
    const double level = HeightModelStDev(std::max(levelId, 1000));
    return std::sqrt(geoid * geoid + level * level);
}

double CombinedHeightModelStDevPacked(int packed)
{
    return CombinedHeightModelStDev(GeoidIdFromPacked(packed), LevelIdFromPacked(packed));
}

CString HeightModelText(int id, bool longText)
{
    const CGeoidInfo record(id);
    return longText ? record.DatumName : record.ShortName;
}

CString HeightModelTextWithFile(int id, const CString& file, bool longText)
{
    CString text = HeightModelText(id, longText);
    if (file.IsEmpty())
        return text;
    // Keeps the part up to and including the separator and puts the file title in place of the
    // rest. In "Geoid - Local" the dash is found at 5, so Left(8) keeps "Geoid - ". Without a
    // separator, or with one at the very start, only the file title remains.
    const int dash = text.Find(" - ");
    text = dash >= 1 ? text.Left(dash + 3) : CString();
    return text + FileTitleFromPath(file, false);
}

bool FillHeightModelCombo(Vyk::IListSink* box, int firstId, int selectedId, int onlyUsable, bool longText)
{
    return FillHeightModelListOfKind(box, 2, firstId, selectedId, onlyUsable, longText, kNoHeightDatumText);
}

bool FillGeoidModelCombo(Vyk::IListSink* box, int firstId, int selectedId, int onlyUsable, bool longText)
{
    return FillHeightModelListOfKind(box, 0, firstId, selectedId, onlyUsable, longText, kNoGeoidModelText);
}

bool FillLevelModelCombo(Vyk::IListSink* box, int firstId, int selectedId, int onlyUsable, bool longText)
{
    return FillHeightModelListOfKind(box, 1, firstId, selectedId, onlyUsable, longText, kNoLevelModelText);
}

bool FillHeightModelComboForFileOption(Vyk::IListSink* box, int fileOption, int selectedId, int onlyUsable,
                                       bool longText)
{
    if (box == nullptr)
        return false;
    box->ResetContent();
    CGeoidList list(2, 1, selectedId, onlyUsable);
    for (int id = list.GetFirstId(); id != -1; id = list.GetNextId()) {
        const CGeoidInfo record(id);
        // The list class is not given the file option, so each record is loaded to compare it. If
        // none matches, the placeholder row follows as in the other lists.
        if (record.FileOption == fileOption)
            AddHeightModelItem(*box, HeightModelText(id, longText), static_cast<std::uintptr_t>(id));
    }
    if (box->GetCount() == 0)
        AddHeightModelItem(*box, HeightModelListText(longText ? kNoHeightDatumText : kNotAvailableText),
                           kNoHeightModelItem);
    return box->GetCount() > 0;
}

bool FillHeightModelCombosPacked(Vyk::IListSink* box, int packedFirst, int packedSelected, int onlyUsable,
                                 bool longText)
{
    // Negative values are no packed pairs; they go unchanged to the geoid list.
    if (packedFirst < 0 || packedSelected < 0)
        return FillGeoidModelCombo(box, packedFirst, packedSelected, onlyUsable, longText);
    bool filled = FillGeoidModelCombo(box, GeoidIdFromPacked(packedFirst), GeoidIdFromPacked(packedSelected),
                                      onlyUsable, longText);
    const int levelFirst = LevelIdFromPacked(packedFirst);
    const int levelSelected = LevelIdFromPacked(packedSelected);
    if (levelFirst > 1000 || levelSelected > 1000)
        filled = FillLevelModelCombo(box, levelFirst, levelSelected, onlyUsable, longText) || filled;
    return filled;
}

bool FillEllipsoidHeightCombo(Vyk::IListSink* box, bool longText)
{
    if (box == nullptr)
        return false;
    box->ResetContent();
    // The only row is model 0, with its id as data, so a selection is read just as in the full
    // lists.
    AddHeightModelItem(*box, HeightModelText(0, longText), 0);
    return true;
}

bool FillNoLevelCorrectionCombo(Vyk::IListSink* box, bool longText)
{
    if (box == nullptr)
        return false;
    box->ResetContent();
    // The same for level models, where 1000 is the id for no correction.
    AddHeightModelItem(*box, HeightModelText(1000, longText), 1000);
    return true;
}

bool FillHeightModelFileCombo(Vyk::IListSink* box, const CString& folder, const std::vector<CString>& extensions,
                              bool fullPath)
{
    if (box == nullptr)
        return false;
    box->ResetContent();
    // The folder is listed by its path: the current folder belongs to the
    // whole process, and other threads open files relative to it.
    std::error_code error;
    const std::filesystem::path where = folder.IsEmpty() ? std::filesystem::current_path(error)
                                                         : std::filesystem::path(win::ToSystemPath(folder.View()));
    std::vector<std::string> names;
    if (!error) {
        // Each increment sets the error code anew. A failed test of one entry therefore skips just
        // that entry, while a failed step ends the listing with the names found so far.
        for (std::filesystem::directory_iterator it(where, error), end; !error && it != end; it.increment(error))
            if (it->is_regular_file(error))
                names.push_back(win::Utf8ToAnsi(it->path().filename().string()));
    }
    // A directory iterator gives no fixed order, so the names are sorted to keep the rows the same
    // from call to call.
    std::sort(names.begin(), names.end());
    // The shown path uses the folder as the caller wrote it, not the converted form used for
    // listing.
    const CString prefix = folder.IsEmpty() ? CString(win::Utf8ToAnsi(where.string())) : folder;
    std::uintptr_t data = 0;
    // Rows are grouped by extension in the caller's order and sorted by name within each group.
    // The number stored as data starts at 1 and runs on across the groups.
    for (const CString& extension : extensions) {
        for (const std::string& name : names) {
            if (!NameHasExtension(name, extension.Str()))
                continue;
            CString text = name;
            // A backslash is added only where the folder lacks one: "geo" and "geo\" both give
            // "geo\a.bin".
            if (fullPath)
                text = prefix + (prefix.Right(1) == "\\" ? "" : "\\") + name;
            AddHeightModelItem(*box, text, ++data);
        }
    }
    if (box->GetCount() == 0)
        AddHeightModelItem(*box, HeightModelListText(fullPath ? kNoModelFilesText : kNoFilesFoundText),
                           kNoHeightModelItem);
    return box->GetCount() > 0;
}
