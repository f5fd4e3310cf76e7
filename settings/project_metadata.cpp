#include "settings/project_metadata.h"

#include "core/text_file.h"
#include "core/whole_file.h"
#include "core/vyk_time.h"

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <locale>
#include <sstream>
#include <string_view>
#include <thread>

namespace pt = boost::property_tree;

namespace {

// Seconds since 1970 of the day number 40587 (1970-01-01).
constexpr std::int32_t kUnixEpochDay = 40587;

template <class T>
struct Item {
    const char* name;
    std::optional<T> value;
    bool changed = false;
};

pt::ptree::path_type ElementPath(const char* name)
{
    return pt::ptree::path_type(name, '/');
}

// Trailing blanks are allowed, any other trailing character makes the value absent.
template <class T>
std::optional<T> ParseNumber(const std::string& text)
{
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    T value{};
    in >> value;
    if (in.fail())
        return std::nullopt;
    if (!in.eof())
        in >> std::ws;
    if (!in.eof())
        return std::nullopt;
    return value;
}

template <class T>
std::optional<T> ReadValue(const pt::ptree& tree, const char* name)
{
    const auto text = tree.get_optional<std::string>(ElementPath(name));
    if (!text)
        return std::nullopt;
    if constexpr (std::is_same_v<T, std::string>)
        return *text;
    else
        return ParseNumber<T>(*text);
}

template <class T>
std::string ValueText(const T& value)
{
    if constexpr (std::is_same_v<T, std::string>)
        return value;
    else
    {
        std::ostringstream text;
        text.imbue(std::locale::classic());
        // 17 significant digits give back exactly the double that was written.
        text.precision(17);
        text << value;
        return text.str();
    }
}

template <class T>
void Merge(pt::ptree& tree, Item<T>& item)
{
    if (!item.changed)
    {
        // Keep what another program wrote in the meantime.
        item.value = ReadValue<T>(tree, item.name);
        return;
    }
    if (item.value)
        tree.put(ElementPath(item.name), ValueText(*item.value));
    else
        tree.erase(item.name);
    item.changed = false;
}

template <class T>
void SetIfDifferent(Item<T>& item, const T& value)
{
    if (item.value && *item.value == value)
        return;
    item.value = value;
    item.changed = true;
}

bool IsXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A text as the reader gives it back: white space trimmed at both ends and
// every inner run one blank. Values are kept in that form, so a file we
// write reads back as the same values and saves as the same bytes.
std::string FoldWhiteSpace(const std::string& text)
{
    std::string folded;
    folded.reserve(text.size());
    bool pendingBlank = false;
    for (const char c : text)
    {
        if (IsXmlSpace(c))
        {
            pendingBlank = !folded.empty();
            continue;
        }
        if (pendingBlank)
            folded += ' ';
        pendingBlank = false;
        folded += c;
    }
    return folded;
}

void SetText(Item<std::string>& item, const std::string& given)
{
    const std::string text = FoldWhiteSpace(given);
    if (!text.empty())
    {
        SetIfDifferent(item, text);
        return;
    }
    if (!item.value)
        return;
    item.value.reset();
    item.changed = true;
}

// The XML reader under the property tree recurses once per element level, so
// a file nested deeper than any project file is refused before it is parsed.
constexpr int kMaxMetadataDepth = 64;

// The deepest element nesting of an XML text, counted as the reader counts it:
// comments, CDATA sections, processing instructions and declarations are
// skipped, a tag ending in "/>" opens nothing, quoted attribute values may
// hold any character. Stops counting once the limit is passed.
int MetadataElementDepth(std::string_view text, int limit)
{
    int depth = 0;
    int deepest = 0;
    auto skipPast = [&](std::size_t from, std::string_view end) {
        const std::size_t found = text.find(end, from);
        return found == std::string_view::npos ? text.size() : found + end.size();
    };
    for (std::size_t i = text.find('<'); i < text.size() && deepest <= limit; i = text.find('<', i)) {
        const std::string_view rest = text.substr(i);
        if (rest.starts_with("<!--")) {
            i = skipPast(i + 4, "-->");
        } else if (rest.starts_with("<![CDATA[")) {
            i = skipPast(i + 9, "]]>");
        } else if (rest.starts_with("<?")) {
            i = skipPast(i + 2, "?>");
        } else if (rest.starts_with("<!")) {
            i = skipPast(i + 2, ">");
        } else if (rest.starts_with("</")) {
            depth = std::max(0, depth - 1);
            i = skipPast(i + 2, ">");
        } else {
            // A start tag: find its end outside quoted values.
            char quote = 0;
            std::size_t k = i + 1;
            for (; k < text.size(); ++k) {
                if (quote != 0) {
                    if (text[k] == quote) quote = 0;
                } else if (text[k] == '"' || text[k] == '\'') {
                    quote = text[k];
                } else if (text[k] == '>') {
                    break;
                }
            }
            if (k >= text.size() || text[k - 1] != '/')
                deepest = std::max(deepest, ++depth);
            i = k + 1;
        }
    }
    return deepest;
}

double NowUnixSeconds()
{
    CVYKTime now;
    now.SetNowUtc();
    if (!now.IsValid())
        return 0.0;
    return static_cast<double>(now.GetDay() - kUnixEpochDay) * 86400.0 + now.GetSeconds();
}

} // namespace

struct ProjectMetadata::Impl {
    std::u16string path;
    bool damaged = false;
    int fileVersion = CurrentVersion;
    Item<std::string> description{"description", {}};
    Item<std::string> user{"user", {}};
    Item<std::string> surveyType{"survey_type", {}};
    Item<std::string> crsWkt{"crs_wkt", {}};
    Item<std::string> creationApp{"creation_app", {}};
    Item<double> creationTime{"creation_date_time", {}};
    Item<std::string> lastOpenedApp{"last_opened_app", {}};
    Item<double> lastOpenedTime{"last_opened_date_time", {}};
    Item<std::string> jobNumber{"job_number", {}};
    Item<int> suiteProjectVersion{"vyk_suite_project_version", {}};

    enum class Read { Done, Missing, Unreadable, Damaged };

    // A missing file reads as an empty tree; one that cannot be parsed, or
    // has no readable version, is damaged. Other programs of the suite write
    // the file too, some in place: one caught mid-write is read again after a
    // pause and damaged only when it still does not parse.
    Read ReadTree(pt::ptree& tree)
    {
        const Read read = ReadTreeOnce(tree);
        if (read != Read::Damaged)
            return read;
        std::this_thread::sleep_for(RereadPause());
        tree.clear();
        return ReadTreeOnce(tree);
    }

    static std::chrono::milliseconds& RereadPause()
    {
        static std::chrono::milliseconds pause{400};
        return pause;
    }

    Read ReadTreeOnce(pt::ptree& tree)
    {
        const auto systemPath = std::filesystem::path(Vyk::to_system_path(path).string());
        std::error_code error;
        if (!std::filesystem::exists(systemPath, error) || error)
            return Read::Missing;
        std::ifstream file(systemPath, std::ios::binary);
        if (!file)
            return Read::Unreadable;
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (file.bad())
            return Read::Unreadable;
        if (MetadataElementDepth(text, kMaxMetadataDepth) > kMaxMetadataDepth)
            return Read::Damaged;
        try
        {
            // Without trimming, the indentation around nested elements would be
            // read as their text and written back with more at every save.
            std::istringstream stream(text);
            pt::read_xml(stream, tree, pt::xml_parser::trim_whitespace);
        }
        catch (const pt::ptree_error&)
        {
            return Read::Damaged;
        }
        const auto version = ReadValue<int>(tree, "version");
        if (!version)
            return Read::Damaged;
        fileVersion = *version;
        return Read::Done;
    }

    template <class F>
    void ForEachItem(F&& f)
    {
        f(description);
        f(user);
        f(surveyType);
        f(crsWkt);
        f(creationApp);
        f(creationTime);
        f(lastOpenedApp);
        f(lastOpenedTime);
        f(jobNumber);
        f(suiteProjectVersion);
    }

    bool AnyChanged()
    {
        bool changed = false;
        ForEachItem([&](const auto& item) { changed = changed || item.changed; });
        return changed;
    }

    bool WriteTree(const pt::ptree& tree)
    {
        std::ostringstream text;
        try
        {
            pt::write_xml(text, tree, pt::xml_writer_make_settings<std::string>('\t', 1, "utf-8"));
        }
        catch (const pt::ptree_error&)
        {
            return false;
        }
        return ReplaceFileWhole(Vyk::to_system_path(path).string(), text.str());
    }
};

ProjectMetadata::ProjectMetadata(const std::u16string& filePath) : m_impl(std::make_unique<Impl>())
{
    m_impl->path = filePath;
    pt::ptree tree;
    const Impl::Read read = m_impl->ReadTree(tree);
    m_impl->damaged = read == Impl::Read::Damaged;
    if (read != Impl::Read::Done)
        return;
    m_impl->ForEachItem([&](auto& item) {
        using T = typename std::decay_t<decltype(item.value)>::value_type;
        item.value = ReadValue<T>(tree, item.name);
    });
}

ProjectMetadata::~ProjectMetadata()
{
    try
    {
        if (m_impl->AnyChanged())
            Save();
    }
    catch (...)
    {
        // Nothing may leave a destructor; the file simply stays as it was.
    }
}

bool ProjectMetadata::Save()
{
    pt::ptree tree;
    switch (m_impl->ReadTree(tree))
    {
    case Impl::Read::Done:
    case Impl::Read::Missing:
        break;
    case Impl::Read::Unreadable:
    case Impl::Read::Damaged:
        // A file that does not read is never written over.
        return false;
    }
    m_impl->ForEachItem([&](auto& item) { Merge(tree, item); });
    if (m_impl->suiteProjectVersion.value && m_impl->fileVersion < CurrentVersion)
        m_impl->fileVersion = CurrentVersion;
    tree.put(ElementPath("version"), ValueText(m_impl->fileVersion));
    return m_impl->WriteTree(tree);
}

void ProjectMetadata::SetRereadPause(std::chrono::milliseconds pause) { Impl::RereadPause() = pause; }

bool ProjectMetadata::IsFileDamaged() const { return m_impl->damaged; }

std::optional<std::string> ProjectMetadata::GetDescription() const { return m_impl->description.value; }
std::optional<std::string> ProjectMetadata::GetUser() const { return m_impl->user.value; }
std::optional<std::string> ProjectMetadata::GetSurveyType() const { return m_impl->surveyType.value; }
std::optional<std::string> ProjectMetadata::GetCrsWkt() const { return m_impl->crsWkt.value; }
std::optional<std::string> ProjectMetadata::GetJobNumber() const { return m_impl->jobNumber.value; }
std::optional<std::string> ProjectMetadata::GetLastOpenedApp() const { return m_impl->lastOpenedApp.value; }
std::optional<double> ProjectMetadata::GetLastOpenedTime() const { return m_impl->lastOpenedTime.value; }

void ProjectMetadata::SetDescription(const std::string& text) { SetText(m_impl->description, text); }
void ProjectMetadata::SetUser(const std::string& text) { SetText(m_impl->user, text); }
void ProjectMetadata::SetSurveyType(const std::string& text) { SetText(m_impl->surveyType, text); }
void ProjectMetadata::SetCrsWkt(const std::string& text) { SetText(m_impl->crsWkt, text); }
void ProjectMetadata::SetJobNumber(const std::string& text) { SetText(m_impl->jobNumber, text); }

void ProjectMetadata::SetLastOpenedApp(const std::string& text)
{
    SetText(m_impl->lastOpenedApp, text);
    SetIfDifferent(m_impl->lastOpenedTime, NowUnixSeconds());
}
