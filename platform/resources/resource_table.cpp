/*
 * Keeps a process-wide, mutex-guarded map from module, type and id to bytes. Registration and
 * lookup both build their key through the same upper-casing step, so "Icon" and "ICON" reach one
 * entry.
 */
#include "platform/resources/resource_table.h"

#include "platform/win/never_destroyed.h"
#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <tuple>

namespace VykResources {
namespace resource_table_detail {

using Key = std::tuple<std::string, std::string, int>;

std::string Upper(std::string text)
{
    // The lambda takes unsigned char because std::toupper is undefined for negative values, which
    // a plain char above 127 can become.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

struct Table
{
    std::mutex mutex;
    std::map<Key, std::vector<std::uint8_t>> resources;
};

// Never destroyed: a thread still running at exit may look a resource up.
Table& TheTable()
{
    static win::NeverDestroyed<Table> table;
    return *table;
}

} // namespace resource_table_detail

void RegisterResource(const std::string& module, const std::string& type, int id, std::vector<std::uint8_t> bytes)
{
    using namespace resource_table_detail;
    Table& table = TheTable();
    std::lock_guard lock(table.mutex);
    table.resources[Key{Upper(module), Upper(type), id}] = std::move(bytes);
}

bool FindResource(const std::string& module, const std::string& type, int id, std::vector<std::uint8_t>& bytes)
{
    using namespace resource_table_detail;
    Table& table = TheTable();
    std::lock_guard lock(table.mutex);
    const auto found = table.resources.find(Key{Upper(module), Upper(type), id});
    if (found == table.resources.end())
        return false;
    // Copied while the lock is held, so a later replacement cannot change the caller's bytes. On a
    // miss, the caller's vector stays untouched.
    bytes = found->second;
    return true;
}

} // namespace VykResources
