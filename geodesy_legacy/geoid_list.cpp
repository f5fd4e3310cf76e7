/*
 * Turns the height-model list into records and back. A read finds the file in the geoid folders,
 * drops its line ends, parses the joined text and walks it with a forward-only cursor, which fills
 * the fields of a CGeoidInfo. A save works on the raw bytes instead, puts the new element before a
 * marker comment and swaps the finished file in by a rename. CGeoidList gathers its two vectors
 * from this file or from the geodesy library, then filters them. Its walk has to start with
 * GetFirstId, because the constructor leaves both cursors at the end.
 */
#include "geodesy_legacy/geoid_list.h"

#include "core/vlog.h"
#include "geo2/catalogue/geo2_initializer.h"
#include "geodesy_legacy/geo_file_search.h"
#include "geodesy_legacy/geodetic_messages.h"
#include "platform/win/codepage.h"
#include "projdb/datum_tests.h"
#include "settings/data_folders.h"

#include <pugixml.hpp>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Both markers are matched as plain text in the raw file, because the cursor skips comments. They
// hold just the start of each comment, so the words after the number may change freely; the
// spacing up to the number may not.
constexpr const char* kGeoidLinesMarker = "<!-- GEOID_LINES = 900";
constexpr const char* kLevelLinesMarker = "<!-- LEVEL_LINES = 1900";

// What the reader needs of an XML document: find the next sibling element of
// a name after the current one (the position stays when there is none), enter
// and leave the current element, read its attributes and text. Comments and
// processing instructions are never elements.
class GeoidXmlCursor
{
public:
    explicit GeoidXmlCursor(pugi::xml_node level) : m_level(level) {}

    // The search starts after the current element, or at the first child when there is none yet. A
    // miss leaves the position alone, so an optional child that is absent does not hide the ones
    // behind it: with DatumName missing, ShortName is still found after GeoidName. An element that
    // stands before the current one is not found again.
    bool FindElem(const char* name)
    {
        pugi::xml_node node = m_current ? m_current.next_sibling() : m_level.first_child();
        for (; node; node = node.next_sibling()) {
            if (node.type() == pugi::node_element && std::strcmp(node.name(), name) == 0) {
                m_current = node;
                return true;
            }
        }
        return false;
    }
    bool IntoElem()
    {
        if (!m_current)
            return false;
        m_level = m_current;
        // With no current element the next FindElem begins at the first child of the element just
        // entered.
        m_current = pugi::xml_node();
        return true;
    }
    bool OutOfElem()
    {
        if (!m_level || !m_level.parent())
            return false;
        m_current = m_level;
        m_level = m_level.parent();
        return true;
    }
    // A missing attribute, or no current element, gives an empty text, because pugixml's null
    // handles return "". A model without "id" therefore reads as id 0.
    CString GetAttrib(const char* name) const { return m_current.attribute(name).value(); }
    // The element's text, CDATA sections included.
    CString GetData() const
    {
        CString text;
        // Just the direct text children are joined; text inside nested elements is left out.
        for (pugi::xml_node child = m_current.first_child(); child; child = child.next_sibling())
            if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
                text += child.value();
        return text;
    }
    pugi::xml_node Current() const { return m_current; }

private:
    pugi::xml_node m_level;
    pugi::xml_node m_current;
};

// The leading decimal integer of a text (white space and a sign allowed), 0
// without one; values beyond int32 saturate.
int GeoidXmlInt(const CString& text)
{
    errno = 0;
    // strtoll itself stops at the limits of long long, so even a number too long for 64 bits lands
    // in one of the two range checks: "3000000000" gives 2147483647, "12abc" gives 12.
    const long long value = std::strtoll(text, nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

double GeoidXmlDouble(const CString& text)
{
    // A text without a number gives 0.0. An element that is present but empty thus sets its field
    // to 0, while an absent element keeps the field's default. The decimal sign follows the C
    // locale of the process.
    return std::strtod(text, nullptr);
}

// Parses the joined text into doc; false when it is not a document.
bool ParseGeoidModels(const CString& text, pugi::xml_document& doc)
{
    // The bytes are the ANSI code page's: pass them through untranslated.
    const pugi::xml_parse_result result = doc.load_buffer(text.GetString(), static_cast<std::size_t>(text.GetLength()),
                                                          pugi::parse_default, pugi::encoding_utf8);
    // True for a complete parse only; a text without any element counts as an error too.
    // load_buffer copies the text, so doc stays valid when the caller's string goes away.
    return static_cast<bool>(result);
}

// The whole file as bytes; false when it cannot be opened or read.
bool ReadGeoidFileBytes(const CString& path, std::string& bytes)
{
    const std::string system = win::ToSystemPath(path.View());
    const int fd = ::open(system.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info
    {
    };
    // Opening a directory for reading succeeds on Linux, so the file type is checked before the
    // first read.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    bytes.clear();
    char buffer[65536];
    int error = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0)
            bytes.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0)
            break;
        else if (errno != EINTR) {
            // The code is kept here because the close below may overwrite errno.
            error = errno;
            break;
        }
    }
    ::close(fd);
    // A read that breaks off is reported to the user, whereas a file that cannot be opened
    // returned false above without a message. The caller must not use bytes after a failure, since
    // they may hold the first part of the file.
    if (error != 0) {
        VLog::PrintEx(VLog::AllowMessageBox, VLog::Error, "%s",
                      ("Error reading " + path + ": " + std::strerror(error)).GetString());
        return false;
    }
    return true;
}

CString GeoidModelsPath()
{
    return FindGeoidFile(CGeoidList::kFileName, CString());
}

// Root "GEOIDMODELS" found and entered; false when the text has none.
bool EnterGeoidModelsRoot(const CString& text, pugi::xml_document& doc, GeoidXmlCursor& cursor)
{
    if (!ParseGeoidModels(text, doc))
        return false;
    // The cursor holds handles into doc, so doc has to outlive it; that is why callers own both
    // and declare doc first.
    cursor = GeoidXmlCursor(doc);
    if (!cursor.FindElem("GEOIDMODELS"))
        return false;
    cursor.GetAttrib("version");
    cursor.GetAttrib("date");
    return cursor.IntoElem();
}

// The calls below must keep the order of the child elements in the file, since the cursor does not
// go back. Moving a line here, or writing the children in another order, makes the reader miss
// fields. Fields without an element keep what the record held before the call.
void ReadGeoidModelChildren(CGeoidInfo& info, GeoidXmlCursor& cursor)
{
    auto text = [&](const char* name, CString CGeoidInfo::*field) {
        if (cursor.FindElem(name))
            info.*field = cursor.GetData();
    };
    auto file = [&](const char* name, CString CGeoidInfo::*field) {
        if (cursor.FindElem(name))
            info.*field = FindGeoidFile(cursor.GetData(), CString());
    };
    auto code = [&](const char* name, int CGeoidInfo::*field, int (*parse)(const CString&)) {
        if (cursor.FindElem(name))
            info.*field = parse(cursor.GetData());
    };
    auto number = [&](const char* name, double CGeoidInfo::*field) {
        if (cursor.FindElem(name))
            info.*field = GeoidXmlDouble(cursor.GetData());
    };
    text("GeoidName", &CGeoidInfo::GeoidName);
    text("DatumName", &CGeoidInfo::DatumName);
    text("ShortName", &CGeoidInfo::ShortName);
    code("CalcOption", &CGeoidInfo::CalcOption, ParseCalcOption);
    text("CalcFunction", &CGeoidInfo::CalcFunction);
    text("MinMaxFunction", &CGeoidInfo::MinMaxFunction);
    file("GeoidFile", &CGeoidInfo::GeoidFile);
    code("FileOption", &CGeoidInfo::FileOption, ParseFileOption);
    code("FileUnit", &CGeoidInfo::FileUnit, ParseFileUnit);
    code("FileType", &CGeoidInfo::FileType, ParseFileType);
    code("FileDatum", &CGeoidInfo::FileDatum, ParseFileDatum);
    file("GeoidData", &CGeoidInfo::GeoidData);
    code("DataOption", &CGeoidInfo::DataOption, ParseFileOption);
    code("DataField", &CGeoidInfo::DataField, GeoidXmlInt);
    code("DataUnit", &CGeoidInfo::DataUnit, ParseFileUnit);
    code("DataType", &CGeoidInfo::DataType, ParseFileType);
    code("DataDatum", &CGeoidInfo::DataDatum, ParseFileDatum);
    text("Download", &CGeoidInfo::Download);
    text("Property", &CGeoidInfo::Property);
    text("Reference", &CGeoidInfo::Reference);
    number("Mask", &CGeoidInfo::Mask);
    number("Factor", &CGeoidInfo::Factor);
    number("Offset", &CGeoidInfo::Offset);
    number("StDev", &CGeoidInfo::StDev);
}

// The children of a model element in file order, as (name, text) pairs:
// texts as they are, codes as names, numbers in the given format.
template <typename Emit>
void ForEachGeoidModelChild(const CGeoidInfo& info, const char* numberFormat, Emit emit)
{
    auto number = [&](const char* name, double value) {
        CString text;
        // The format decides how many decimals survive: 0.3048 becomes "0.305" with "%.3lf" and
        // "0.304800" with "%lf".
        text.Format(numberFormat, value);
        emit(name, text, false);
    };
    emit("GeoidName", info.GeoidName, true);
    emit("DatumName", info.DatumName, true);
    emit("ShortName", info.ShortName, true);
    emit("CalcOption", CalcOptionName(info.CalcOption), false);
    emit("CalcFunction", info.CalcFunction, true);
    emit("MinMaxFunction", info.MinMaxFunction, true);
    emit("GeoidFile", info.GeoidFile, true);
    emit("FileOption", FileOptionName(info.FileOption), false);
    emit("FileUnit", FileUnitName(info.FileUnit), false);
    emit("FileType", FileTypeName(info.FileType), false);
    emit("FileDatum", FileDatumName(info.FileDatum), false);
    emit("GeoidData", info.GeoidData, true);
    emit("DataOption", FileOptionName(info.DataOption), false);
    emit("DataUnit", FileUnitName(info.DataUnit), false);
    emit("DataType", FileTypeName(info.DataType), false);
    emit("DataDatum", FileDatumName(info.DataDatum), false);
    emit("Download", info.Download, true);
    emit("Property", info.Property, true);
    emit("Reference", info.Reference, true);
    number("Mask", info.Mask);
    number("Factor", info.Factor);
    number("Offset", info.Offset);
    number("StDev", info.StDev);
}

bool IsUserGeoidModelId(int id)
{
    return id >= 100 && id <= 199;
}

// This range is the geoid one moved up by 1000, so an id can pass at most one of the two tests and
// the callers may treat "not geoid" as "level" after checking both.
bool IsUserLevelModelId(int id)
{
    return id >= 1100 && id <= 1199;
}

// Writes the text beside the target and renames it over the target, so a
// failed write never leaves a truncated list behind.
bool ReplaceGeoidModelsFile(const std::string& target, const CString& text)
{
    // One name per thread: no two writers of this process share it.
    const std::string temporary = target + ".tmp-" + std::to_string(::gettid());
    // The temporary file lies in the target's folder, because a rename cannot cross file systems.
    // O_TRUNC clears a leftover of the same name from an earlier run.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const char* data = text.GetString();
    std::size_t left = static_cast<std::size_t>(text.GetLength());
    bool written = true;
    // One write may take fewer bytes than asked for, so the loop continues from where it stopped;
    // an interrupted call is repeated.
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            written = false;
            break;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    // The data is forced to disk before the rename, so that after a crash the target's name does
    // not lead to an unfinished file. The calls stand to the left of "&& written" so that both run
    // even when a write has already failed.
    written = ::fsync(fd) == 0 && written;
    written = ::close(fd) == 0 && written;
    if (!written || ::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace

CString EscapeGeoidXmlText(const CString& text)
{
    if (text.FindOneOf("&<>\"'") < 0)
        return text;
    CString escaped;
    escaped.Preallocate(text.GetLength() + 16);
    // Each source character is handled once, so the ampersand of an entity just added is not
    // escaped again. "A&B" grows from 3 to 7 characters.
    for (int i = 0; i < text.GetLength(); ++i) {
        const char c = text[i];
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\'': escaped += "&apos;"; break;
        default: escaped += c; break;
        }
    }
    return escaped;
}

bool ReadGeoidModelsText(CString& text)
{
    std::string bytes;
    if (!ReadGeoidFileBytes(GeoidModelsPath(), bytes))
        return false;
    // Read line by line in text mode: "\r\n" and "\n" end a line and are dropped.
    std::string joined;
    joined.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Nothing takes the place of a line end, so a text broken over two lines is joined without
        // a space: "ab\r\ncd" becomes "abcd". Tabs used for indentation stay, and so does a "\r"
        // that no "\n" follows.
        if (bytes[i] == '\n')
            continue;
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            continue;
        joined += bytes[i];
    }
    text = CString(std::move(joined));
    return true;
}

namespace {

// The first model element of the record's Id whose status `takes` accepts,
// read into the record; false when the file has none.
template <class Takes>
bool ReadGeoidModelOfStatus(CGeoidInfo& info, Takes takes)
{
    // Level ids end at 1998, so the file need not be read for anything higher.
    if (info.Id >= 1999)
        return false;
    CString text;
    if (!ReadGeoidModelsText(text))
        return false;
    pugi::xml_document doc;
    // An empty cursor is enough here; EnterGeoidModelsRoot points it at the parsed document.
    GeoidXmlCursor cursor{pugi::xml_node()};
    if (!EnterGeoidModelsRoot(text, doc, cursor))
        return false;
    // Ids below 999 are looked for among the geoid models, all others among the level models.
    const bool geoid = info.Id < 999;
    while (cursor.FindElem(geoid ? "GeoidModel" : "LevelModel")) {
        const int status = ParseHeightModelStatus(cursor.GetAttrib("status"));
        // Status is tested before the id, so when two elements share an id the first one with an
        // accepted status wins, even if a refused one stands before it.
        if (!takes(geoid, status))
            continue;
        if (GeoidXmlInt(cursor.GetAttrib("id")) != info.Id)
            continue;
        // Nothing in the record changes until an element has matched, so a failed lookup leaves it
        // as it was. Id is already right and is not written.
        info.Status = status;
        info.ReadModelElement(cursor.Current());
        return true;
    }
    return false;
}

} // namespace

bool CGeoidInfo::ReadFromXml()
{
    // Codes below 2 are fixed and enabled. Level models pass with whatever status they have.
    return ReadGeoidModelOfStatus(*this, [](bool geoid, int status) { return !geoid || status < 2; });
}

bool CGeoidInfo::ReadDisabledFromXml()
{
    return ReadGeoidModelOfStatus(*this, [](bool, int status) { return status == 2; });
}

bool CGeoidInfo::ReadModelElement(const pugi::xml_node& element)
{
    // The cursor starts inside the element with no current child, so the first search covers all
    // of its children.
    GeoidXmlCursor cursor(element);
    ReadGeoidModelChildren(*this, cursor);
    return true;
}

bool CGeoidInfo::InsertModelText(CString& text) const
{
    const bool geoid = IsUserGeoidModelId(Id);
    if (!geoid && !IsUserLevelModelId(Id))
        return false;
    const int at = text.Find(geoid ? kGeoidLinesMarker : kLevelLinesMarker);
    if (at < 0)
        return false;
    const char* element = geoid ? "GeoidModel" : "LevelModel";
    // A "--" would end the comment early.
    CString commentName = GeoidName;
    // One pass may leave a new pair behind, hence the loop: "---" turns into "- --" and then into
    // "- - -". Each pass adds spaces between dashes, so it ends.
    while (commentName.Find("--") >= 0)
        commentName.Replace("--", "- -");
    CString block;
    block.Format("<!-- User created model \"%s\" -->\n", commentName.GetString());
    block.AppendFormat("\t<%s id=\"%d\" status=\"enabled\">\n", element, Id);
    // Free texts are escaped by hand because the block is put into the file as plain text and no
    // XML writer sees it.
    ForEachGeoidModelChild(*this, "%.3lf", [&](const char* name, const CString& value, bool isText) {
        block.AppendFormat("\t\t<%s>%s</%s>\n", name, (isText ? EscapeGeoidXmlText(value) : value).GetString(), name);
    });
    // The closing line break and tab put the marker back on a line of its own. The indentation
    // that stood before the marker now leads the block's first line.
    block.AppendFormat("\t</%s>\n\t", element);
    // Inserting right before the marker keeps the new model behind the existing ones of its kind,
    // and each later insert goes behind this one.
    text.Insert(at, block);
    return true;
}

bool CGeoidInfo::AddModelElement(pugi::xml_node& parent) const
{
    const bool geoid = IsUserGeoidModelId(Id);
    if (!geoid && !IsUserLevelModelId(Id))
        return false;
    pugi::xml_node element = parent.append_child(geoid ? "GeoidModel" : "LevelModel");
    element.append_attribute("id").set_value(Id);
    element.append_attribute("status").set_value("enabled");
    // The text flag is ignored here, since pugixml escapes node text itself when the document is
    // saved; escaping it beforehand would do it twice.
    ForEachGeoidModelChild(*this, "%lf", [&](const char* name, const CString& value, bool) {
        element.append_child(name).text().set(value.GetString());
    });
    return true;
}

bool CGeoidInfo::SaveToXml() const
{
    std::string bytes;
    // Raw bytes are read rather than ReadGeoidModelsText, which would drop the line ends and
    // rewrite the whole file as a single line.
    if (!ReadGeoidFileBytes(GeoidModelsPath(), bytes))
        return false;
    CString text(std::move(bytes));
    if (!InsertModelText(text))
        return false;
    std::string folder;
    GetDataFolderPath(27, folder, true, false);
    // The path to write is built from the data folder and does not come from the search that found
    // the text.
    const CString target = CString(folder) + "\\" + GeoidFolderName() + "\\" + CGeoidList::kFileName;
    return ReplaceGeoidModelsFile(win::ToSystemPath(target.View()), text);
}

// Filtering comes after loading because it works on the finished vectors. A load that fails is not
// reported; it leaves the vectors empty, or holding what was read, and the walk then returns -1
// where there is no record.
CGeoidList::CGeoidList(int kind, int firstId, int selectedId, int onlyUsable)
    : Kind(kind), FirstId(firstId), SelectedId(selectedId), OnlyUsable(onlyUsable)
{
    switch (GetHeightModelSource()) {
    case 1:
        RefreshGeodesyLibrary();
        LoadFromGeodesyLibrary();
        break;
    case 0: LoadFromXml(); break;
    default: break;
    }
    Filter();
    GeoidCursor = GeoidModels.size();
    LevelCursor = LevelModels.size();
}

void CGeoidList::Clear()
{
    GeoidModels.clear();
    LevelModels.clear();
    // Zero equals the size of the empty vectors, so a walk after Clear is at its end.
    GeoidCursor = LevelCursor = 0;
}

// Loading appends, so a second load without Clear holds the records twice. Call Clear before and
// Filter after to get the list the constructor builds, then restart the walk with GetFirstId.
bool CGeoidList::Reload()
{
    switch (GetHeightModelSource()) {
    case 1: RefreshGeodesyLibrary(); return LoadFromGeodesyLibrary();
    case 0: return LoadFromXml();
    default: return false;
    }
}

bool CGeoidList::LoadFromXml()
{
    CString text;
    if (!ReadGeoidModelsText(text))
        return false;
    pugi::xml_document doc;
    GeoidXmlCursor cursor{pugi::xml_node()};
    if (!EnterGeoidModelsRoot(text, doc, cursor))
        return false;
    auto loadKind = [&](const char* name, std::vector<CGeoidInfo>& models) {
        while (cursor.FindElem(name)) {
            const int id = GeoidXmlInt(cursor.GetAttrib("id"));
            const int status = ParseHeightModelStatus(cursor.GetAttrib("status"));
            // Disabled (2) and invalid (3) models are dropped before a record is built, which
            // saves the constructor's lookup by id.
            if (OnlyUsable != 0 && status >= 2)
                continue;
            // The constructor sets the record up by its id first; the children of this very
            // element then overwrite the fields they name.
            CGeoidInfo info(id);
            info.ReadModelElement(cursor.Current());
            models.push_back(info);
        }
    };
    // Level models are searched on from the last geoid model.
    loadKind("GeoidModel", GeoidModels);
    // The two calls cannot change places: with the cursor on the last level model, the geoid
    // models before it would no longer be found.
    loadKind("LevelModel", LevelModels);
    return true;
}

bool CGeoidList::LoadFromGeodesyLibrary()
{
    // GetFirstId skips records by position, so 0 and 1 have to come first among the geoid models
    // and 1000 first among the level models.
    GeoidModels.push_back(CGeoidInfo::MakeBuiltIn(0));
    GeoidModels.push_back(CGeoidInfo::MakeBuiltIn(1));
    LevelModels.push_back(CGeoidInfo::MakeBuiltIn(1000));
    // Without a library source the list still holds the five built-in records, and the result is
    // true all the same.
    if (const auto source = Vyk::geo2::instance().geoid_models()) {
        for (const auto& [id, model] : source->snapshot()) {
            // Ids accepted by the line tests are passed over here; the built-in records 900 and
            // 1900 are appended after the loop and close each list.
            if (IsGeoidLinesId(id) || IsLevelLinesId(id))
                continue;
            if (IsGeoidModelId(id))
                GeoidModels.emplace_back(model);
            else if (IsLevelModelId(id))
                LevelModels.emplace_back(model);
        }
    }
    GeoidModels.push_back(CGeoidInfo::MakeBuiltIn(900));
    LevelModels.push_back(CGeoidInfo::MakeBuiltIn(1900));
    return true;
}

void CGeoidList::Filter()
{
    if (OnlyUsable != 0) {
        // Fixed records stay without a check. For the others IsUsable may set Status to 3 when the
        // model's file is missing, which is why the record is not const.
        auto unusable = [](CGeoidInfo& info) { return !IsFixedStatus(info.Status) && !info.IsUsable(); };
        std::erase_if(GeoidModels, unusable);
        std::erase_if(LevelModels, unusable);
    }
    // Level models are untouched by the selection. With SelectedId 150 the fixed geoid records and
    // model 150 remain.
    if (SelectedId >= 0) {
        std::erase_if(GeoidModels,
                      [this](const CGeoidInfo& info) { return !IsFixedStatus(info.Status) && info.Id != SelectedId; });
    }
}

int CGeoidList::GetFirstId()
{
    // Both cursors start at the end, so a kind that is not part of the walk yields nothing in
    // GetNextId.
    GeoidCursor = GeoidModels.size();
    LevelCursor = LevelModels.size();
    auto step = [](std::size_t& cursor, std::size_t end) {
        if (cursor < end)
            ++cursor;
    };
    switch (Kind) {
    case 0:
    case 2:
        GeoidCursor = 0;
        // FirstId above 0 skips one record and above 1 skips two, so 1 starts at the second record
        // and 2 or more at the third. The step stops at the end of a short list.
        if (FirstId > 0)
            step(GeoidCursor, GeoidModels.size());
        if (FirstId > 1)
            step(GeoidCursor, GeoidModels.size());
        if (Kind == 2)
            LevelCursor = 0;
        return GeoidCursor < GeoidModels.size() ? GeoidModels[GeoidCursor].Id : -1;
    case 1:
        LevelCursor = 0;
        if (FirstId > 1000)
            step(LevelCursor, LevelModels.size());
        return LevelCursor < LevelModels.size() ? LevelModels[LevelCursor].Id : -1;
    default: return -1;
    }
}

int CGeoidList::GetNextId()
{
    // The cursor moves before it is read. With geoid ids 0, 1, 900 and level ids 1000, 1200, 1900
    // a walk of kind 2 gives 0 from GetFirstId, then 1, 900, 1200, 1900 and -1. Once at the end,
    // further calls keep returning -1.
    while (GeoidCursor < GeoidModels.size()) {
        if (++GeoidCursor < GeoidModels.size())
            return GeoidModels[GeoidCursor].Id;
    }
    while (LevelCursor < LevelModels.size()) {
        if (++LevelCursor < LevelModels.size())
            return LevelModels[LevelCursor].Id;
    }
    return -1;
}

bool CGeoidList::IsUsable(int id)
{
    if (id >= 1999)
        return false;
    // The vector is not const because the check may change the record's Status.
    std::vector<CGeoidInfo>& models = id < 999 ? GeoidModels : LevelModels;
    for (CGeoidInfo& info : models)
        if (info.Id == id)
            return info.IsUsable();
    return false;
}

bool IsHeightModelSourceAvailable()
{
    switch (GetHeightModelSource()) {
    case 1: return HasGeo2GeoidModels();
    // Existence is all that is tested; a file that does not parse counts as available too.
    case 0: return GeoFileExists(GeoidModelsPath());
    default: return false;
    }
}
