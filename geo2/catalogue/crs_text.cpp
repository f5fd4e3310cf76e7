#include "geo2/catalogue/crs_text.h"

#include "core/unicode.h"
#include "core/vlog.h"
#include "geo2/catalogue/geo2_initializer.h"
#include "geo2/wkt/wkt_reader.h"
#include "geo2/wkt/wkt_writer.h"
#include "platform/win/never_destroyed.h"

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

// Never destroyed: a thread still running at exit may read a CRS.
crs_reader_slot& crs_reader()
{
    static win::NeverDestroyed<crs_reader_slot> slot;
    return *slot;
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

std::string crs_text_of(coordinate_manager& manager)
{
    // Single mode: one CRS node, its WGS 84 shift in the DATUM when it fits.
    wkt_writer writer;
    return writer.write(manager, true);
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
    // The resources (the EPSG services, the model lists) the reading may need.
    instance();
    coordinate_manager manager;
    try {
        if (is_wkt_file_name(file)) {
            std::string text;
            if (!read_small_file(file, text))
                return {};
            wkt_reader reader;
            if (!reader.read_text(text, manager, true) || !holds_datum(manager))
                return {};
            return crs_text_of(manager);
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
        return crs_text_of(manager);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& error) {
        VLog::Print(VLog::Debug, "No CRS text from %s: %s", file.c_str(), error.what());
        return {};
    }
}

} // namespace Vyk::geo2
