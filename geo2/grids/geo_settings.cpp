/*
 * Holds the geodetic settings and the registry of resource folders in one process-wide store. init
 * names the file and empties the old values; the first value query then runs load, which reads the
 * file once for its header and once as a tree. Text entries become values, while "paths" and
 * "directories" fill the location and folder maps, with the macros known so far expanded. The path
 * functions join the two maps and probe the file system, but they do not load, so load or a value
 * query has to come first. load_grid_defaults copies the grid keys into the globals.
 */
#include "geo2/grids/geo_settings.h"

#include "core/string_utils.h"
#include "core/text_file.h"
#include "core/unicode.h"
#include "core/vlog.h"
#include "core/xml_dom.h"
#include "core/xml_reader.h"
#include "geo2/grids/settings_lookup.h"
#include "geo2/operations/geo_error.h"
#include "platform/win/never_destroyed.h"

#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <fstream>
#include <mutex>
#include <new>

namespace Vyk::geo2 {

double grid_mask_value = -999.0;
double grid_max_value_m = 1000000.0;
double grid_default_accuracy_m = 0.1;
double boundary_tolerance_fraction = 0.01;
double tin_link_distance_m = 1010.0;
double tin_link_angle_deg = 160.0;
std::string geoid_layer_name = "GEOIDPOINTS";
std::string area_layer_name = "GEOIDAREA";

namespace geo_settings_detail {

// The index of a name is its location_kind value, so the order must follow the enum: "public" at
// index 3 is location_public.
constexpr std::array<const char*, 8> location_names = {"unspecified", "project",  "support", "public",
                                                       "settings",    "fallback", "program", "appdata"};
// Indexed by folder_kind in the same way; a new kind needs its name at the matching position.
constexpr std::array<const char*, 5> folder_names = {"none", "geoid", "shift", "nadcon", "setup"};

struct store_t
{
    std::u16string file_path = u"settings.xml";
    // Atomic because load tests it before taking the mutex. It is set only after the maps are
    // filled, so a thread that reads true also sees their contents.
    std::atomic<bool> loaded{false};
    std::string version;
    std::string date;
    std::map<std::string, std::u16string> values;
    std::map<std::int32_t, std::u16string> locations;
    std::map<std::int32_t, std::u16string> folders;
    std::map<std::u16string, std::u16string> macros;
    std::mutex load_mutex;
};

// Never destroyed: a thread still running at exit may look a path up.
store_t& store()
{
    // Built on the first call, which the language makes thread-safe, so the store is ready
    // whenever it is first asked for.
    static win::NeverDestroyed<store_t> state;
    return *state;
}

// A path the caller gave may not be valid UTF-16; such a path names nothing.
bool entry_exists(const std::u16string& path)
{
    try {
        return Vyk::file_exists(Vyk::to_system_path(path));
    } catch (const std::exception& error) {
        VLog::Write(0, VLog::Warning, std::string("Geodetic settings: unusable path: ") + error.what());
        return false;
    }
}

// An unusable name counts as not having the extension, so default_folder_for goes on to its
// general case instead of throwing.
bool path_has_extension(const std::u16string& path, const std::u16string& extension)
{
    try {
        return Vyk::has_extension(Vyk::to_system_path(path), extension);
    } catch (const std::exception& error) {
        VLog::Write(0, VLog::Warning, std::string("Geodetic settings: unusable path: ") + error.what());
        return false;
    }
}

// Macros stay as they are until their value is known; every other path gets
// slashes and one trailing slash.
std::u16string stored_path(const std::u16string& path)
{
    // Only a text that begins and ends with "$" is left alone. "$A$/x" is normalised at once, but
    // the name inside it survives and can still be expanded later.
    return is_macro(path) ? path : NormalizePathSlashes(path, true);
}

// Expands first and normalises second, because a path that was a bare macro has not had its
// slashes put in order yet.
void expand_paths(std::map<std::int32_t, std::u16string>& paths)
{
    for (auto& entry : paths)
        entry.second = stored_path(settings::expand_macros(entry.second));
}

// Strips surrounding blanks and a leading plus. The result points into text, so it must not
// outlive that string.
std::string_view trimmed(const std::string& text)
{
    constexpr const char* blanks = " \t\r\n\f\v";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(blanks);
    std::string_view view(text);
    view = view.substr(first, last - first + 1);
    // std::from_chars accepts no plus sign, so it is dropped here, but only before a digit or a
    // point: " +12 " gives "12", while "+-5" keeps its plus and is refused by the number readers.
    if (view.size() > 1 && view.front() == '+' && ((view[1] >= '0' && view[1] <= '9') || view[1] == '.'))
        view.remove_prefix(1);
    return view;
}

// The concatenated text children of a node of the tree.
std::string element_text(const Vyk::xml::dom& tree, Vyk::xml::dom::vertex node)
{
    // Only direct text children count; text inside nested elements is left out. Several pieces,
    // such as those on either side of a child element, are joined without a separator.
    std::string text;
    for (const Vyk::xml::dom::vertex child : tree.children(node)) {
        if (const auto* part = boost::get<Vyk::xml::text>(&tree.at(child)))
            text += part->text;
    }
    return text;
}

// The child elements of a node as (name, text) pairs in document order.
std::vector<std::pair<std::string, std::string>> child_elements(const Vyk::xml::dom& tree,
                                                                Vyk::xml::dom::vertex node)
{
    std::vector<std::pair<std::string, std::string>> children;
    for (const Vyk::xml::dom::vertex child : tree.children(node)) {
        // The pointer form of boost::get gives null for another node type, so text and other
        // non-element nodes are passed over.
        if (const auto* element = boost::get<Vyk::xml::element>(&tree.at(child)))
            children.emplace_back(element->name, element_text(tree, child));
    }
    return children;
}

// Step 3 of a load: the settings element with both attributes, read by the
// pull reader; false when the file lacks any of them.
bool read_settings_header(const std::u16string& path, std::string& version, std::string& date)
{
    std::ifstream input(Vyk::to_system_path(path).string(), std::ios::binary);
    if (!input)
        return false;
    Vyk::xml::reader reader(input);
    // The order matters: the attributes are read from the element the reader has just moved to.
    // The first failure ends the chain, so version may be filled although the result is false.
    return move_to_element(reader, "geo_settings") && attribute_text(reader, "version", version) &&
           attribute_text(reader, "date", date);
}

// Steps 4 to 6: every child element of the root, the first of each name, in name order.
bool read_settings_tree(const std::u16string& path)
{
    // The file is opened afresh because the header check has its own stream and stops partway
    // through the document.
    std::ifstream input(Vyk::to_system_path(path).string(), std::ios::binary);
    if (!input)
        return false;
    Vyk::xml::reader reader(input);
    const Vyk::xml::dom tree(reader);
    // Comments before the root element take vertices too: the root is the first element.
    std::optional<Vyk::xml::dom::vertex> root;
    for (Vyk::xml::dom::vertex v = 0; v < tree.size() && !root; ++v) {
        if (boost::get<Vyk::xml::element>(&tree.at(v)))
            root = v;
    }
    if (!root)
        return true;
    // emplace keeps the entry already there, so of two elements with the same name the first wins.
    // The sorted map also means that "directories" is handled before "paths".
    std::map<std::string, std::string> entries;
    for (auto& child : child_elements(tree, *root))
        entries.emplace(std::move(child.first), std::move(child.second));
    for (const auto& [name, text] : entries) {
        // Text decides before the name does: a "paths" element with text directly inside it is
        // stored as a plain value and its children are not read. An empty element of another name
        // is dropped, so queries for it give their fallback.
        if (!text.empty()) {
            store().values[name] = Utf8ToWide(text);
            continue;
        }
        if (name != "paths" && name != "directories")
            continue;
        const auto node = tree.find_child(*root, name);
        if (!node)
            continue;
        location_path_list paths;
        for (const auto& [child_name, child_text] : child_elements(tree, *node)) {
            // An unknown child name becomes kind 0. Such paths are still stored, and as they share
            // one key, the last of them remains.
            const std::int32_t kind =
                name == "paths" ? location_kind_from_name(child_name) : folder_kind_from_name(child_name);
            paths.emplace_back(kind, Utf8ToWide(child_text));
        }
        if (name == "paths")
            settings::set_location_paths(paths);
        else
            settings::set_folder_paths(paths);
    }
    return true;
}

} // namespace geo_settings_detail

std::string location_kind_name(std::int32_t kind)
{
    const auto& names = geo_settings_detail::location_names;
    // The sign is tested before the cast, since a negative kind would turn into a huge index. Kind
    // 8 is one past the table and gives "unspecified".
    return kind >= 0 && static_cast<std::size_t>(kind) < names.size() ? names[static_cast<std::size_t>(kind)]
                                                                      : names[0];
}

std::int32_t location_kind_from_name(const std::string& name)
{
    const auto& names = geo_settings_detail::location_names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (name == names[i])
            return static_cast<std::int32_t>(i);
    }
    return location_unspecified;
}

std::string folder_kind_name(std::int32_t kind)
{
    const auto& names = geo_settings_detail::folder_names;
    return kind >= 0 && static_cast<std::size_t>(kind) < names.size() ? names[static_cast<std::size_t>(kind)]
                                                                      : names[0];
}

std::int32_t folder_kind_from_name(const std::string& name)
{
    const auto& names = geo_settings_detail::folder_names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (name == names[i])
            return static_cast<std::int32_t>(i);
    }
    return folder_none;
}

bool is_macro(const std::u16string& text)
{
    return !text.empty() && text.front() == u'$' && text.back() == u'$';
}

std::int32_t read_whole_int(const std::string& text, std::int32_t fallback)
{
    const std::string_view view = geo_settings_detail::trimmed(text);
    std::int32_t value = 0;
    // from_chars stops at the first character that does not fit, so comparing end with the end of
    // the view is what refuses "12.5". A value such as 2147483648 is refused through the error
    // code instead.
    const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
    if (view.empty() || error != std::errc() || end != view.data() + view.size())
        return fallback;
    return value;
}

double read_whole_number(const std::string& text, double fallback)
{
    const std::string_view view = geo_settings_detail::trimmed(text);
    double value = 0.0;
    const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
    // from_chars reads "inf" and "nan" without an error, so finiteness needs its own test. Numbers
    // too large for a double already fail through the error code.
    if (view.empty() || error != std::errc() || end != view.data() + view.size() || !std::isfinite(value))
        return fallback;
    return value;
}

bool settings::init(const std::u16string& path)
{
    // Stored before the check, so after a throw file_path names the new path while the values and
    // the loaded flag still belong to the previous file.
    geo_settings_detail::store().file_path = path;
    if (path.empty() || !geo_settings_detail::entry_exists(path))
        throw geo_error("settings::init - Cannot find geodetic settings file: '" + WideToUtf8(path) + "'");
    // Resets the loaded flag too, which is what makes the next value query read the new file.
    clear();
    return true;
}

bool settings::init_from_folder(const std::u16string& folder, const std::u16string& file_name)
{
    return init(JoinPath(folder, file_name));
}

// Macros survive because the next load needs them to expand the paths it reads. Folders survive as
// well, until a file with a "directories" element or a setter replaces them.
void settings::clear()
{
    auto& s = geo_settings_detail::store();
    s.version.clear();
    s.date.clear();
    s.values.clear();
    s.locations.clear();
    s.loaded = false;
}

bool settings::load()
{
    auto& s = geo_settings_detail::store();
    // The cheap way out for queries after the first load; no lock is taken.
    if (s.loaded)
        return true;
    // The mutex is not recursive and loaded is still false while the file is read, so nothing
    // called from here on may use get or load.
    const std::lock_guard<std::mutex> lock(s.load_mutex);
    // Tested again because another thread may have finished the load while this one waited for the
    // lock.
    if (s.loaded)
        return true;
    if (s.file_path.empty() || !geo_settings_detail::entry_exists(s.file_path))
        return false;
    // Drops values given by set before the first successful load. The missing-file return above
    // comes earlier, so without a file such values stay and still answer queries.
    clear();
    try {
        // Read into locals, so a header with only one of the two attributes leaves nothing in the
        // store.
        std::string version;
        std::string date;
        if (!geo_settings_detail::read_settings_header(s.file_path, version, date))
            return false;
        s.version = version;
        s.date = date;
        if (!geo_settings_detail::read_settings_tree(s.file_path)) {
            clear();
            return false;
        }
    } catch (const std::bad_alloc&) {
        clear();
        throw;
    } catch (const std::exception& error) {
        VLog::Write(0, VLog::Warning, std::string("The geodetic settings file cannot be read: ") + error.what());
        clear();
        return false;
    }
    // Set last: queries on other threads skip the lock as soon as they see it.
    s.loaded = true;
    return true;
}

bool settings::is_loaded()
{
    return geo_settings_detail::store().loaded;
}
const std::u16string& settings::file_path()
{
    return geo_settings_detail::store().file_path;
}
const std::string& settings::version()
{
    // Does not load, so it is empty until load or a value query has read the file; the same holds
    // for date.
    return geo_settings_detail::store().version;
}
const std::string& settings::date()
{
    return geo_settings_detail::store().date;
}

void settings::set(const std::string& key, const std::u16string& value)
{
    // Call this after the settings are loaded; a load that follows empties the map first and the
    // value is gone.
    geo_settings_detail::store().values[key] = value;
}

std::u16string settings::get(const std::string& key)
{
    // The result is not needed: after a failed load the lookup simply finds nothing and the caller
    // gets an empty text.
    load();
    const auto& values = geo_settings_detail::store().values;
    const auto found = values.find(key);
    return found == values.end() ? std::u16string() : found->second;
}

std::u16string settings::get(const std::string& key, const std::u16string& fallback)
{
    std::u16string value = get(key);
    // A key that is present but empty is treated like a missing one.
    return value.empty() ? fallback : value;
}

std::string settings::get_utf8(const std::string& key)
{
    return WideToUtf8(get(key));
}

std::string settings::get_string(const std::string& key, const std::string& fallback)
{
    const std::u16string value = get(key);
    return value.empty() ? fallback : WideToUtf8(value);
}

std::int32_t settings::get_int(const std::string& key, std::int32_t fallback)
{
    // A missing key arrives as an empty text, which read_whole_int answers with the fallback.
    return read_whole_int(get_utf8(key), fallback);
}

double settings::get_double(const std::string& key, double fallback)
{
    return read_whole_number(get_utf8(key), fallback);
}

void settings::set_macro(const std::u16string& name, const std::u16string& path)
{
    if (!is_macro(name))
        return;
    std::u16string value = path;
    // The value ends in exactly one added backslash, so "$P$geoid" with "C:\data" becomes
    // "C:\data\geoid". An empty path stays empty, since a lone backslash would name the root of
    // the drive.
    if (!value.empty()) {
        if (value.back() == u'/' || value.back() == u'\\')
            value.pop_back();
        value.push_back(u'\\');
    }
    auto& s = geo_settings_detail::store();
    s.macros[name] = value;
    // Paths stored earlier are expanded in place, so the macro name is gone from them afterwards.
    // Setting the same macro again changes only paths that still contain the name.
    geo_settings_detail::expand_paths(s.locations);
    geo_settings_detail::expand_paths(s.folders);
}

std::u16string settings::expand_macros(const std::u16string& text)
{
    // Macros are applied in name order, so a value may refer to a later name but not to an earlier
    // one: with "$A$" holding "$B$", the inner name is expanded in its turn, while "$A$" inside
    // the value of "$B$" stays.
    std::u16string expanded = text;
    for (const auto& [name, value] : geo_settings_detail::store().macros) {
        // Searching on after the inserted value (not from the start again)
        // keeps a value that holds its own macro name from expanding forever.
        std::size_t position = 0;
        while ((position = expanded.find(name, position)) != std::u16string::npos) {
            expanded.replace(position, name.size(), value);
            // With an empty value the position does not move, but each replacement shortens the
            // text, so the loop still ends.
            position += value.size();
        }
    }
    return expanded;
}

void settings::set_location_path(std::int32_t kind, const std::u16string& path)
{
    if (kind == location_unspecified)
        return;
    // Known macros are not expanded here; a path given as a macro stays one until the next
    // set_macro call goes over the map.
    geo_settings_detail::store().locations[kind] = geo_settings_detail::stored_path(path);
}

void settings::set_location_paths(const location_path_list& paths)
{
    auto& locations = geo_settings_detail::store().locations;
    locations.clear();
    for (const auto& [kind, path] : paths)
        locations[kind] = geo_settings_detail::stored_path(path);
    // Replaces the macros whose values are known by now; the others wait for set_macro.
    geo_settings_detail::expand_paths(locations);
}

std::u16string settings::location_path(std::int32_t kind)
{
    if (kind == location_unspecified)
        return {};
    const auto& locations = geo_settings_detail::store().locations;
    const auto found = locations.find(kind);
    // May return a macro that has no value yet, unlike locations(), which leaves those entries
    // out.
    return found == locations.end() ? std::u16string() : found->second;
}

location_path_list settings::locations()
{
    location_path_list list;
    for (const auto& [kind, path] : geo_settings_detail::store().locations) {
        if (!path.empty() && !is_macro(path))
            list.emplace_back(kind, path);
    }
    return list;
}

void settings::remove_macro_locations()
{
    // Afterwards find_file_in no longer tries these entries as search roots.
    std::erase_if(geo_settings_detail::store().locations,
                  [](const auto& entry) { return entry.second.empty() || is_macro(entry.second); });
}

void settings::set_folder_path(std::int32_t kind, const std::u16string& path)
{
    if (kind == folder_none)
        return;
    // As with locations, a macro is stored unexpanded until the next set_macro call.
    geo_settings_detail::store().folders[kind] = geo_settings_detail::stored_path(path);
}

void settings::set_folder_paths(const location_path_list& paths)
{
    auto& folders = geo_settings_detail::store().folders;
    folders.clear();
    for (const auto& [kind, path] : paths)
        folders[kind] = geo_settings_detail::stored_path(path);
    geo_settings_detail::expand_paths(folders);
}

std::u16string settings::folder_path(std::int32_t kind)
{
    if (kind == folder_none)
        return {};
    const auto& folders = geo_settings_detail::store().folders;
    const auto found = folders.find(kind);
    return found == folders.end() ? std::u16string() : found->second;
}

location_path_list settings::folders()
{
    location_path_list list;
    for (const auto& [kind, path] : geo_settings_detail::store().folders) {
        if (!path.empty() && !is_macro(path))
            list.emplace_back(kind, path);
    }
    return list;
}

void settings::remove_macro_folders()
{
    // Kinds removed here are also no longer visited by find_file, which walks this map.
    std::erase_if(geo_settings_detail::store().folders,
                  [](const auto& entry) { return entry.second.empty() || is_macro(entry.second); });
}

std::u16string settings::folder_path_in(std::int32_t location, std::int32_t folder)
{
    const auto& s = geo_settings_detail::store();
    const auto root = s.locations.find(location);
    if (root == s.locations.end() || root->second.empty())
        return {};
    // Kind 0 is answered before the folder map is consulted, so an entry stored under 0 has no
    // effect here.
    if (folder == folder_none)
        return root->second;
    const auto sub = s.folders.find(folder);
    // A kind without an entry gives an empty result instead of the bare location path, so the
    // caller can tell that no such folder is configured.
    if (sub == s.folders.end())
        return {};
    return JoinPath(root->second, sub->second);
}

std::u16string settings::file_path_in(const std::u16string& file_name, std::int32_t location, std::int32_t folder)
{
    return JoinPath(folder_path_in(location, folder), file_name);
}

bool settings::file_in_folder(const std::u16string& file_name, const std::u16string& folder,
                              std::u16string& found_folder)
{
    // Cleared before folder is read, so the two arguments must not be the same string.
    found_folder.clear();
    std::u16string normalised = NormalizePathSlashes(folder, true);
    if (!geo_settings_detail::entry_exists(JoinPath(normalised, file_name)))
        return false;
    found_folder = std::move(normalised);
    return true;
}

std::u16string settings::find_file_in(const std::u16string& file_name, std::int32_t folder)
{
    const std::u16string sub = folder_path(folder);
    std::u16string found;
    // The folder path on its own comes first, so an absolute folder path that holds the file wins
    // over the location roots.
    if (file_in_folder(file_name, sub, found))
        return found;
    for (const auto& [kind, root] : geo_settings_detail::store().locations) {
        if (file_in_folder(file_name, JoinPath(root, sub), found))
            return found;
    }
    return {};
}

std::u16string settings::find_file_path(const std::u16string& file_name, std::int32_t folder)
{
    // An empty folder means either that nothing was found or that the file lies in the working
    // directory. Joining and testing once more tells the two apart.
    std::u16string path = JoinPath(find_file_in(file_name, folder), file_name);
    return geo_settings_detail::entry_exists(path) ? path : std::u16string();
}

std::u16string settings::find_file(const std::u16string& file_name)
{
    for (const auto& entry : geo_settings_detail::store().folders) {
        std::u16string found = find_file_in(file_name, entry.first);
        // An empty result counts as a miss here, so the search moves on to the next folder kind.
        if (!found.empty())
            return found;
    }
    return {};
}

std::vector<std::u16string> settings::find_folders(std::int32_t folder)
{
    const auto& s = geo_settings_detail::store();
    std::vector<std::u16string> found;
    const auto sub = s.folders.find(folder);
    if (sub == s.folders.end())
        return found;
    for (const auto& [kind, root] : s.locations) {
        // An unexpanded macro is no real directory, and an empty root would make the result
        // relative to the working directory.
        if (root.empty() || is_macro(root))
            continue;
        std::u16string path = JoinPath(root, sub->second);
        if (geo_settings_detail::entry_exists(path))
            found.push_back(std::move(path));
    }
    return found;
}

std::u16string settings::default_folder_for(const std::u16string& file_name, std::int32_t folder)
{
    if (folder == folder_geoid && geo_settings_detail::path_has_extension(file_name, u".zkfvom")) {
        // The support folder is used only if it exists already; the project folder is returned
        // without a test, so the caller may have to create it.
        std::u16string support = folder_path_in(location_support, folder_geoid);
        if (!support.empty() && geo_settings_detail::entry_exists(support))
            return support;
        return folder_path_in(location_project, folder_geoid);
    }
    // The redirection applies to the shift kind alone: "a.las" asked for as folder_shift goes to
    // the nadcon folder, but asked for as folder_geoid it stays with the geoid folder.
    if (folder == folder_shift && (geo_settings_detail::path_has_extension(file_name, u".las") ||
                                   geo_settings_detail::path_has_extension(file_name, u".los")))
        return folder_path_in(location_public, folder_nadcon);
    return folder_path_in(location_public, folder);
}

settings::saved_state settings::save_state()
{
    const auto& s = geo_settings_detail::store();
    // The members are filled by position, so this list must keep the order in which saved_state
    // declares them.
    return saved_state{s.file_path, s.loaded, s.version, s.date, s.values, s.locations, s.folders, s.macros};
}

void settings::restore_state(saved_state state)
{
    auto& s = geo_settings_detail::store();
    s.file_path = std::move(state.file_path);
    // Restored with the rest: true keeps the restored values as they are, while false lets the
    // next value query read the file and replace them.
    s.loaded = state.loaded;
    s.version = std::move(state.version);
    s.date = std::move(state.date);
    s.values = std::move(state.values);
    s.locations = std::move(state.locations);
    s.folders = std::move(state.folders);
    s.macros = std::move(state.macros);
}

void load_grid_defaults()
{
    // The current value is the fallback, so on a repeated call a key that is missing keeps what an
    // earlier call set, not the built-in default.
    grid_mask_value = settings::get_double("grid_mask_value", grid_mask_value);
    grid_max_value_m = settings::get_double("grid_max_value_m", grid_max_value_m);
    grid_default_accuracy_m = settings::get_double("grid_default_accuracy_m", grid_default_accuracy_m);
    // The tolerance is looked up in two steps. With only "default_outside_factor" set to 0.02 the
    // result is 0.02; if "boundary_tolerance_fraction" is 0.05 as well, 0.05 wins; with neither,
    // the current value stays.
    const double outside_factor = settings::get_double("default_outside_factor", boundary_tolerance_fraction);
    boundary_tolerance_fraction = settings::get_double("boundary_tolerance_fraction", outside_factor);
    tin_link_distance_m = settings::get_double("tin_link_distance_m", tin_link_distance_m);
    tin_link_angle_deg = settings::get_double("tin_link_angle_deg", tin_link_angle_deg);
    geoid_layer_name = settings::get_string("geoid_layer_name", geoid_layer_name);
    area_layer_name = settings::get_string("area_layer_name", area_layer_name);
}

} // namespace Vyk::geo2
