/*
 * Connects WKT handling with the file system and the coordinate manager: it writes texts, looks up
 * resource files, loads excluded transformation codes and reports how a tree reads into a manager.
 */
#include "geo2/wkt/wkt_files.h"

#include "core/text_file.h"
#include "geo2/grids/geo_settings.h"
#include "geo2/manager/coordinate_manager.h"
#include "geo2/wkt/wkt_object.h"
#include "geo2/wkt/wkt_reader.h"

#include <boost/filesystem/fstream.hpp>

#include <exception>
#include <fstream>

namespace Vyk::geo2::wkt {

bool write_text_file(const std::string& text, const std::u16string& path)
{
    boost::filesystem::ofstream out(to_system_path(path), std::ios::out | std::ios::trunc);
    if (!out.is_open())
        return false;
    out << text;
    return true;
}

bool resource_file_exists(const std::u16string& file_name, std::int32_t kind)
{
    return !settings::find_file_in(file_name, kind).empty();
}

bool read_transformation_exclusion_list(std::set<int>& codes)
{
    // Cleared before the lookup, so a missing file leaves no codes of an earlier call behind.
    codes.clear();
    const std::u16string path = settings::file_path_in(u"transformation_exclusion_list.dat", location_public, 0);
    if (path.empty())
        return false;
    boost::system::error_code error;
    const boost::filesystem::path system_path = to_system_path(path);
    // A FIFO or a device would block or never end.
    if (!boost::filesystem::is_regular_file(system_path, error))
        return false;
    boost::filesystem::ifstream in(system_path);
    if (!in.is_open())
        return false;
    try {
        std::string line;
        while (std::getline(in, line)) {
            // Files with CR LF line ends leave the "\r" on the line. Kept, it would make a blank
            // line look filled and put 0 into the set.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.empty() || line.front() == '#')
                continue;
            const auto comma = line.find(',');
            // "1234,some text" gives 1234; a code listed twice is held once by the set.
            codes.insert(to_int(comma == std::string::npos ? line : line.substr(0, comma)));
        }
    } catch (const std::exception&) {
        return false;
    }
    // getline also sets the fail state at the normal end of the file, so only bad() tells a read
    // error from that end.
    return !in.bad();
}

std::string creation_messages(const wkt_object& tree)
{
    wkt_reader reader;
    coordinate_manager manager;
    bool read = false;
    try {
        read = reader.read(tree, manager, true);
        // An exception here counts as a failed read as well, so the reader's messages are then
        // returned in preference to the fixed sentence.
        if (read)
            manager.build_operations();
    } catch (const std::exception&) {
        read = false;
    }
    if (read)
        return manager.message_text();
    if (!reader.messages.empty())
        return reader.messages;
    return "Error occurred creating coordinate manager";
}

} // namespace Vyk::geo2::wkt
