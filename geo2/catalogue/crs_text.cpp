#include "geo2/catalogue/crs_text.h"

#include "core/unicode.h"
#include "core/vlog.h"
#include "geo2/catalogue/geo2_initializer.h"
#include "geo2/wkt/wkt_reader.h"

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cctype>
#include <exception>
#include <fstream>
#include <iterator>
#include <mutex>
#include <utility>

namespace Vyk::geo2 {

namespace {

struct crs_reader_slot
{
    std::mutex lock;
    project_crs_reader reader;
};

crs_reader_slot& crs_reader()
{
    static crs_reader_slot slot;
    return slot;
}

bool is_wkt_file_name(const std::string& path)
{
    const std::string extension = boost::filesystem::path(path).extension().string();
    std::string lower(extension.size(), '\0');
    std::transform(extension.begin(), extension.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower == ".wkt" || lower == ".prj";
}

// The whole file when it is a regular file of at most max_crs_file_size bytes.
bool read_small_file(const std::string& path, std::string& text)
{
    boost::system::error_code error;
    if (!boost::filesystem::is_regular_file(path, error))
        return false;
    const auto size = boost::filesystem::file_size(path, error);
    if (error || size > max_crs_file_size)
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad() && text.size() <= max_crs_file_size;
}

bool holds_datum(const coordinate_manager& manager)
{
    return !manager.geodetic_datums.empty();
}

} // namespace

void register_project_crs_reader(project_crs_reader reader)
{
    auto& slot = crs_reader();
    std::lock_guard guard(slot.lock);
    slot.reader = std::move(reader);
}

bool has_project_crs_reader()
{
    auto& slot = crs_reader();
    std::lock_guard guard(slot.lock);
    return static_cast<bool>(slot.reader);
}

std::string crs_text_of(geodetic_resources& held, const coordinate_manager& manager, const std::string& read_text)
{
    // The system's own code, else that of its projected CRS, else (for a
    // system without projection) that of its geographic CRS.
    std::string code_space;
    std::int32_t number = 0;
    auto epsg_code_of = [&](std::int32_t component) {
        return manager.crs_authority_code(component, code_space, number, false) && number > 0 &&
               (code_space == "EPSG" || code_space == "epsg");
    };
    const bool coded = epsg_code_of(255) || epsg_code_of(4) || (manager.crs_name(4, false).empty() && epsg_code_of(2));
    if (coded) {
        std::string text;
        held.with_epsg([&](epsg_db::epsg_manager& epsg) {
            std::string dropped;
            if (epsg.loaded())
                text = epsg.crs_wkt(number, true, 0, dropped);
        });
        if (!text.empty())
            return text;
    }
    return read_text;
}

std::string resolve_crs_text(const std::u16string& path, std::int32_t /*option*/)
{
    std::string file;
    try {
        file = WideToUtf8(path);
    } catch (const std::exception&) {
        return {};
    }
    if (file.empty())
        return {};
    geodetic_resources& held = instance();
    coordinate_manager manager;
    try {
        if (is_wkt_file_name(file)) {
            std::string text;
            if (!read_small_file(file, text))
                return {};
            wkt_reader reader;
            if (!reader.read_text(text, manager, true) || !holds_datum(manager))
                return {};
            return crs_text_of(held, manager, text);
        }
        project_crs_reader reader;
        {
            auto& slot = crs_reader();
            std::lock_guard guard(slot.lock);
            reader = slot.reader;
        }
        if (!reader)
            return {};
        // A FIFO or a device must not block the caller inside the reader.
        boost::system::error_code error;
        if (!boost::filesystem::is_regular_file(file, error))
            return {};
        if (!reader(path, manager) || !holds_datum(manager))
            return {};
        return crs_text_of(held, manager, {});
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& error) {
        VLog::Print(VLog::Debug, "No CRS text from %s: %s", file.c_str(), error.what());
        return {};
    }
}

} // namespace Vyk::geo2
