#pragma once
// The data files a coordinate system depends on (grid files, height model
// files), each noted with whether the configured folders hold it. A missing
// file is recorded, not an error: the operation that needs it applies its grid
// policy later.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Vyk::geo2 {

class vertical_model;

namespace resource_status {
inline constexpr std::int32_t present = 1;
inline constexpr std::int32_t not_found = 2;
inline constexpr std::int32_t file_error = 3;
} // namespace resource_status

struct resource_entry {
    resource_entry() = default;
    // Looks the name up in the resource folders: path is the folder found
    // joined with the name (no separator added before a leading "/" or "\"),
    // else the name; status present when the path exists, else not_found;
    // added is now, UTC seconds since 1970. Never fails.
    resource_entry(const std::string& name, std::int32_t role);

    std::u16string path;
    // 1 and 2 the first and second file of a grid model, 3 its third file and
    // every other model file.
    std::int32_t role = 0;
    std::int32_t status = 0;
    std::int64_t added = 0;
};

class resource_list
{
public:
    // Makes an entry for the name; an entry whose path equals the name passed
    // in (letter case and separators aside) is replaced, else the new one is
    // appended. Never fails.
    void add(const std::string& name, std::int32_t role);
    // Returns false, and an empty entry, when no path equals the name. Never fails.
    bool find(const std::string& name, resource_entry& entry) const;
    // Removes every entry whose path equals the name; returns how many. Never fails.
    std::int32_t remove(const std::string& name);
    void clear() { entries_.clear(); }
    std::int32_t size() const { return static_cast<std::int32_t>(entries_.size()); }
    std::int32_t count_role(std::int32_t role) const;
    // Entries of status not_found or file_error.
    std::int32_t problem_count() const;
    // A problem entry of role 1 or 2 (grid files) / of role 3 (model files).
    bool has_grid_problem() const;
    bool has_model_problem() const;
    // The UTF-8 paths of the entries of that role and status, in list order.
    std::vector<std::string> paths_with(std::int32_t role, std::int32_t status) const;
    // The same paths appended to a list the caller keeps.
    void paths_with(std::int32_t role, std::int32_t status, std::vector<std::string>& paths) const;
    // Each missing file's path followed by " not found. ", each faulty one's
    // by " file error. "; empty when nothing is wrong. Never fails.
    std::string message_text() const;

    const std::vector<resource_entry>& entries() const { return entries_; }

private:
    std::vector<resource_entry> entries_;
};

// Appends the file names of the geoid models (kinds 1, 11 and 12) that have
// one. Throws only std::bad_alloc.
void geoid_model_files(const std::vector<std::unique_ptr<vertical_model>>& models, std::vector<std::string>& files);

} // namespace Vyk::geo2
