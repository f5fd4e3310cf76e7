/*
 * Resolves each data file against the resource folders when it is added and records the outcome as
 * a status. Later queries read only the stored entries and do not look at the disk, so a status
 * reflects the moment of adding. Entries are matched by their stored path: one stored as
 * "/grids/a.gsb" answers to that path and not to "a.gsb".
 */
#include "geo2/grids/resource_list.h"

#include "core/string_utils.h"
#include "core/text_file.h"
#include "core/unicode.h"
#include "geo2/grids/geo_settings.h"
#include "geo2/grids/geoid_model.h"

#include <chrono>

namespace Vyk::geo2 {

namespace resource_list_detail {

std::u16string join_resource_path(const std::u16string& folder, const std::u16string& name)
{
    // A name that starts at a separator already carries its own.
    if (!name.empty() && (name.front() == u'/' || name.front() == u'\\'))
        return folder + name;
    return JoinPath(folder, name);
}

// Names come from definitions of any origin: bytes that are not UTF-8 are
// taken as Latin-1, so that no name makes the list throw.
std::u16string resource_name_to_wide(const std::string& name)
{
    // A lone byte 0xE9, for example, is not valid UTF-8 and is read as the Latin-1 letter é.
    return from_utf8(IsValidUtf8(name) ? name : Latin1ToUtf8(name));
}

bool is_problem(const resource_entry& entry)
{
    return entry.status == resource_status::not_found || entry.status == resource_status::file_error;
}

} // namespace resource_list_detail

resource_entry::resource_entry(const std::string& name, std::int32_t role) : role(role)
{
    const std::u16string wide = resource_list_detail::resource_name_to_wide(name);
    const std::u16string folder = settings::find_file(wide);
    // When no folder holds the file, the name itself becomes the path and is still tested for
    // existence, so a full path to an existing file counts as present. The path must be set before
    // the status, which is derived from it.
    path = folder.empty() ? wide : resource_list_detail::join_resource_path(folder, wide);
    status = file_exists(to_system_path(path)) ? resource_status::present : resource_status::not_found;
    added = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
}

void resource_list::add(const std::string& name, std::int32_t role)
{
    // The entry is built before the search, so a replacement brings a fresh status, role and time
    // while keeping its place in the list. Only the first match is replaced.
    resource_entry entry(name, role);
    const std::u16string wide = resource_list_detail::resource_name_to_wide(name);
    for (auto& existing : entries_)
    {
        if (path_iequals(existing.path, wide))
        {
            existing = std::move(entry);
            return;
        }
    }
    entries_.push_back(std::move(entry));
}

bool resource_list::find(const std::string& name, resource_entry& entry) const
{
    const std::u16string wide = resource_list_detail::resource_name_to_wide(name);
    for (const auto& existing : entries_)
    {
        if (path_iequals(existing.path, wide))
        {
            entry = existing;
            return true;
        }
    }
    // The output is reset so that values from an earlier lookup cannot pass for a result.
    entry = resource_entry();
    return false;
}

std::int32_t resource_list::remove(const std::string& name)
{
    const std::u16string wide = resource_list_detail::resource_name_to_wide(name);
    const auto before = entries_.size();
    // Unlike add and find, which stop at the first match, this takes out duplicates too; the drop
    // in size is the number removed.
    std::erase_if(entries_, [&](const resource_entry& entry) { return path_iequals(entry.path, wide); });
    return static_cast<std::int32_t>(before - entries_.size());
}

std::int32_t resource_list::count_role(std::int32_t role) const
{
    std::int32_t count = 0;
    for (const auto& entry : entries_)
        count += entry.role == role ? 1 : 0;
    return count;
}

// Counts problems of every role. An entry with a role other than 1, 2 or 3 is counted here but
// sets off neither has_grid_problem nor has_model_problem.
std::int32_t resource_list::problem_count() const
{
    std::int32_t count = 0;
    for (const auto& entry : entries_)
        count += resource_list_detail::is_problem(entry) ? 1 : 0;
    return count;
}

bool resource_list::has_grid_problem() const
{
    for (const auto& entry : entries_)
        if (resource_list_detail::is_problem(entry) && (entry.role == 1 || entry.role == 2))
            return true;
    return false;
}

bool resource_list::has_model_problem() const
{
    for (const auto& entry : entries_)
        if (resource_list_detail::is_problem(entry) && entry.role == 3)
            return true;
    return false;
}

std::vector<std::string> resource_list::paths_with(std::int32_t role, std::int32_t status) const
{
    std::vector<std::string> paths;
    paths_with(role, status, paths);
    return paths;
}

// The list is not cleared first, so results for several roles or statuses can be gathered in one
// vector by repeated calls.
void resource_list::paths_with(std::int32_t role, std::int32_t status, std::vector<std::string>& paths) const
{
    for (const auto& entry : entries_)
        if (entry.role == role && entry.status == status)
            paths.push_back(to_utf8(entry.path));
}

std::string resource_list::message_text() const
{
    // Two faulty entries give, for example, "a.gsb not found. b.gsb file error. "; the trailing
    // space lets the sentences follow one another.
    std::string text;
    for (const auto& entry : entries_)
    {
        if (entry.status == resource_status::not_found)
            text += to_utf8(entry.path) + " not found. ";
        else if (entry.status == resource_status::file_error)
            text += to_utf8(entry.path) + " file error. ";
    }
    return text;
}

void geoid_model_files(const std::vector<std::unique_ptr<vertical_model>>& models, std::vector<std::string>& files)
{
    for (const auto& model : models)
    {
        if (!model)
            continue;
        const std::int32_t kind = model->model_kind();
        // The kind alone does not admit a model: it must also be a geoid_model by type and have a
        // file name. Null pointers are skipped, and a file shared by two models is appended twice.
        if (kind != model_kind_geoid && kind != model_kind_geoid_height && kind != model_kind_height_correction)
            continue;
        if (dynamic_cast<const geoid_model*>(model.get()) != nullptr && !model->file_name().empty())
            files.push_back(model->file_name());
    }
}

} // namespace Vyk::geo2
