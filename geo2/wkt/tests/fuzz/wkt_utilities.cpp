// Two WKT texts from anywhere (the input split at its first NUL byte) through
// the text functions, fingerprints, tree edits, compound texts, epoch
// freezing and projection names, and the input as an exclusion list file.
// None of them may crash, hang or throw.
#include "geo2/grids/geo_settings.h"
#include "geo2/manager/coordinate_manager.h"
#include "geo2/wkt/tests/fake_epsg.h"
#include "geo2/wkt/wkt_edits.h"
#include "geo2/wkt/wkt_epoch.h"
#include "geo2/wkt/wkt_files.h"
#include "geo2/wkt/wkt_object.h"
#include "geo2/wkt/wkt_reader.h"
#include "geo2/wkt/wkt_text.h"

#include "core/text_file.h"

#include <boost/filesystem.hpp>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <set>
#include <string>

namespace wkt_utilities_fuzz {

using namespace Vyk::geo2;

// The results are dropped on purpose: a call passes if it returns.
void text_functions(const std::string& text)
{
    wkt::is_time_dependent(text);
    wkt::is_planar_crs(text);
    wkt::is_height_model(text);
    wkt::is_grid_shift(text);
    wkt::has_towgs84(text);
    wkt::quoted_words_identifier(text);
    wkt::strip_layout_blanks(text);
    wkt::to_int(text);
    wkt::md5_hex(text);
    const wkt_object tree(text);
    wkt::fingerprint(tree);
    // Read without building: a build opens the files a text names.
    coordinate_manager manager;
    wkt_reader reader;
    // The fingerprint is taken only of a manager that the reader has filled and accepted.
    if (reader.read_text(text, manager, false))
        wkt::crs_fingerprint(manager);
}

void tree_edits(const std::string& first, const std::string& second)
{
    // The order gives each edit something to do: the tree's own metadata is taken out, the node
    // from the second text is put in, and strip_metadata then has a node to remove even if the
    // first text had none.
    wkt_object tree(first);
    const wkt_object other(second);
    wkt_object metadata;
    wkt::take_metadata(tree, metadata);
    if (const wkt_object* node = other.find("METADATA"))
        wkt::put_metadata(tree, *node);
    wkt::strip_metadata(tree);
    // Parsed afresh, so these removals start from the full first text and not from the tree edited
    // above.
    wkt_object edited(first);
    wkt::remove_vyk_authority(edited);
    wkt::remove_epsg_authority(edited);
    wkt::remove_authorities(edited);
    wkt::remove_keyword(edited, "TOWGS84");
    wkt::remove_text_leaves(edited, "PARAMETER");
    for (const bool names : {false, true})
        wkt::equal_texts(first, second, names);
    wkt::geoid_model_files(first);
    wkt::horizontal_part(first);
    wkt::compound_from_texts(first, second);
}

void epoch(const epsg_db::epsg_lookup& epsg, const std::string& first, const std::string& second)
{
    wkt_object tree(first);
    const wkt_object replacement(second);
    // The node belongs to the replacement tree, which therefore has to live through the call. A
    // text without PARAM_MT gives null and is skipped.
    if (const wkt_object* param_mt = replacement.find("PARAM_MT"))
        wkt::replace_time_dependent_param_mt(tree, *param_mt);
    wkt::normalize_projection_name(&epsg, first);
    // A null lookup is a permitted argument, so the path without EPSG data is run as well.
    wkt::normalize_projection_name(nullptr, second);
    std::string text = first;
    wkt::apply_epoch(text, 2020.0);
    // apply_epoch changes its argument, so the next call gets the first text again.
    text = first;
    wkt::apply_epoch_and_normalize(&epsg, text, 0.0);
}

// The public location of this process, removed at exit.
struct scratch_folder
{
    // Each % becomes a random hexadecimal digit, which keeps fuzzers running side by side out of
    // each other's folder.
    scratch_folder()
        : path(boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("vyk-fuzz-wkt-%%%%-%%%%"))
    {
        boost::filesystem::create_directories(path);
        settings::set_location_paths({{location_public, Vyk::from_utf8(path.string())}});
    }
    ~scratch_folder()
    {
        boost::system::error_code ignored;
        // With an error_code the removal reports failure without throwing, which a destructor must
        // not do.
        boost::filesystem::remove_all(path, ignored);
    }
    // A copy would remove the folder while the other object still uses it.
    scratch_folder(const scratch_folder&) = delete;
    scratch_folder& operator=(const scratch_folder&) = delete;

    boost::filesystem::path path;
};

void exclusion_list(const std::string& text)
{
    // Made once, at the first input, and reused: one folder and one settings change per process.
    static const scratch_folder folder;
    const boost::filesystem::path& root = folder.path;
    {
        // Truncating drops the previous input, and binary mode writes the bytes unchanged. The
        // enclosing block closes the stream, so the file is complete before it is read.
        std::ofstream out((root / "transformation_exclusion_list.dat").string(), std::ios::binary | std::ios::trunc);
        out << text;
    }
    std::set<int> codes;
    // The file is found through the public location set by the folder, so the name written above
    // has to match the one the function looks for.
    wkt::read_transformation_exclusion_list(codes);
}

void run(const std::string& input)
{
    // "ab", NUL, "cd" gives "ab" and "cd". Without a NUL the first text is the whole input and the
    // second is empty; further NULs stay in the second text.
    const std::size_t nul = input.find('\0');
    const std::string first = input.substr(0, nul);
    const std::string second = nul == std::string::npos ? std::string() : input.substr(nul + 1);
    static const test::fake_epsg epsg;
    text_functions(first);
    text_functions(second);
    tree_edits(first, second);
    epoch(epsg, first, second);
    exclusion_list(input);
}

} // namespace wkt_utilities_fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Built with the size because the data has no terminator and may contain NUL bytes, on which
    // the split depends.
    wkt_utilities_fuzz::run(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
