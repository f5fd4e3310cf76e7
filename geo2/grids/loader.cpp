/*
 * Turns a file name into the path of an existing file and decides whether a missing one is an
 * error. set_file_name passes the name to resolve_file_name, which widens it, looks for its folder
 * in the settings and tests that the file exists. A failure clears found, and quiet_fail then
 * chooses between an exception and carrying on with a name that leads to no file.
 */
#include "geo2/grids/loader.h"

#include "core/string_utils.h"
#include "core/text_file.h"
#include "core/unicode.h"
#include "geo2/grids/geo_settings.h"
#include "geo2/operations/geo_error.h"

namespace Vyk::geo2 {

std::atomic<int> loader::quiet_fail{default_loader_quiet_fail};

loader::loader()
{
    quiet_fail = settings::get_int("loader_quiet_fail", default_loader_quiet_fail);
}

// A copy does not read the setting again, and it starts as not loaded.
loader::loader(const loader& other) : byte_order(other.byte_order), file_name_(other.file_name_) {}

loader& loader::operator=(const loader& other)
{
    // Without this test a self-assignment would drop the loaded state.
    if (this != &other) {
        file_name_ = other.file_name_;
        byte_order = other.byte_order;
        loaded = false;
        found = true;
    }
    return *this;
}

loader::~loader() = default;

void loader::init()
{
    file_name_.clear();
    loaded = false;
    found = true;
    byte_order = 0;
}

void loader::set_file_name(const std::string& name)
{
    // A throw here leaves the stored name as it was.
    auto resolved = resolve_file_name(name);
    if (resolved != file_name_)
        file_name_ = std::move(resolved);
}

const std::string& loader::file_name() const
{
    return file_name_;
}

std::optional<std::u16string> loader::widened_name(const std::string& name)
{
    try {
        return WidenString(name);
    } catch (const std::system_error&) {
        return std::nullopt;
    }
}

std::string loader::resolve_file_name(const std::string& name)
{
    // A name that is no text in the code page names no file on this system.
    const auto widened = widened_name(name);
    if (!widened) {
        found = false;
        fail_unless_quiet(name);
        return name;
    }
    const std::u16string& wide = *widened;
    const auto folder = settings::find_file(wide);
    const auto result = to_system_path(JoinPath(folder, wide)).string();
    if (!file_exists(boost::filesystem::path(result))) {
        found = false;
        if (quiet_fail == 0)
            throw file_not_found(result);
    }
    return result;
}

void loader::fail_unless_quiet(const std::string& name)
{
    if (quiet_fail == 0)
        throw file_not_found(name);
}

} // namespace Vyk::geo2
