#pragma once
// The process-wide geodetic settings: the key/value settings of the file
// "settings.xml" (root element "geo_settings") and the registry of resource
// folders through which every geodesy data file is found. Locations are the
// roots of the resource tree by location kind (project, support, public, ...),
// folders the sub-folders of each resource kind (geoid, shift, ...); a path is
// searched as location path + folder path. Path macros such as "$PUBLIC_PATH$"
// stand in location and folder paths until the start-up sets their values.
//
// Filled at start-up (init, set_macro, load, load_grid_defaults) and only read
// afterwards: nothing here locks, except load, which a first query triggers and
// which runs under one mutex so that two first queries do not both rebuild the
// maps. Wide texts are UTF-16, keys and element names match exactly.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Vyk::geo2 {

// Roots of the resource tree. Names: "unspecified", "project", "support",
// "public", "settings", "fallback", "program", "appdata".
enum location_kind : std::int32_t {
    location_unspecified = 0,
    location_project = 1,
    location_support = 2,
    location_public = 3,
    location_settings = 4,
    location_fallback = 5,
    location_program = 6,
    location_appdata = 7,
};

// Sub-folders of the resource kinds. Names: "none", "geoid", "shift", "nadcon", "setup".
enum folder_kind : std::int32_t {
    folder_none = 0,
    folder_geoid = 1,
    folder_shift = 2,
    folder_nadcon = 3,
    folder_setup = 4,
};

// "unspecified" for a kind outside the table. Never fails.
std::string location_kind_name(std::int32_t kind);
// Exact comparison (case matters); 0 for any other name. Never fails.
std::int32_t location_kind_from_name(const std::string& name);
// "none" for a kind outside the table. Never fails.
std::string folder_kind_name(std::int32_t kind);
// Exact comparison; 0 for any other name. Never fails.
std::int32_t folder_kind_from_name(const std::string& name);
// Not empty, begins and ends with "$". Never fails.
bool is_macro(const std::u16string& text);

// The whole text, blanks around it allowed, read as a decimal integer in the
// range of int32 or a finite number (classic locale); the fallback otherwise
// ("12abc", "", "1e999" and "nan" give the fallback). Never fail.
std::int32_t read_whole_int(const std::string& text, std::int32_t fallback);
double read_whole_number(const std::string& text, double fallback);

using location_path_list = std::vector<std::pair<std::int32_t, std::u16string>>;

class settings
{
public:
    settings() = delete;

    // Stores the path; clears what a previous file supplied (clear) and returns
    // true when it names an existing file system entry. Throws geo_error
    // "settings::init - Cannot find geodetic settings file: '<path in UTF-8>'"
    // otherwise, having changed nothing but the stored path; utf_encoding_error
    // for a path that is not UTF-16; std::bad_alloc.
    static bool init(const std::u16string& path);
    // init with folder and file name joined. Throws as init.
    static bool init_from_folder(const std::u16string& folder, const std::u16string& file_name);
    // Empties version, date, values and the location map and clears the loaded
    // flag; folder and macro maps stay. Never fails.
    static void clear();
    // Reads the file once per init: returns the loaded flag at once when it is
    // set or the file is missing; returns false (settings left empty, the next
    // query reads again) when the file has no element "geo_settings" with a
    // non-empty "version" and "date", or cannot be parsed (logged). Fills the
    // values, and the locations and folders of "paths" and "directories".
    // Throws only std::bad_alloc.
    static bool load();
    static bool is_loaded();
    static const std::u16string& file_path();
    static const std::string& version();
    static const std::string& date();

    // Stores the value without loading. Never fails but for std::bad_alloc.
    static void set(const std::string& key, const std::u16string& value);
    // The queries load first when needed (and throw only as load does).
    // The value; empty when the key is missing.
    static std::u16string get(const std::string& key);
    // The value when not empty, else the fallback.
    static std::u16string get(const std::string& key, const std::u16string& fallback);
    static std::string get_utf8(const std::string& key);
    static std::string get_string(const std::string& key, const std::string& fallback);
    // read_whole_int / read_whole_number of the value, the fallback when the
    // key is missing or its value is not entirely a number.
    static std::int32_t get_int(const std::string& key, std::int32_t fallback);
    static double get_double(const std::string& key, double fallback);

    // Ignored unless name is_macro. The value is the path with one trailing
    // slash or backslash removed and one backslash appended (empty stays
    // empty); then every location and folder path is expanded, and each that
    // is no macro afterwards is normalised again (slashes, one trailing slash).
    static void set_macro(const std::u16string& name, const std::u16string& path);
    // Each occurrence of each macro (in name order) replaced once by its value;
    // the search goes on after the inserted value, so a value holding its own
    // name ends. Never fails but for std::bad_alloc.
    static std::u16string expand_macros(const std::u16string& text);

    // Kind 0 is ignored; otherwise the path is stored for the kind (a macro as
    // it is, any other path normalised), replacing the old one.
    static void set_location_path(std::int32_t kind, const std::u16string& path);
    // Empties the map, stores the pairs in order (kind 0 included, a later pair
    // of a kind replaces an earlier one), then expands macros as set_macro does.
    static void set_location_paths(const location_path_list& paths);
    // Empty for kind 0 or a kind without entry.
    static std::u16string location_path(std::int32_t kind);
    // The entries whose path is neither empty nor a macro, by kind.
    static location_path_list locations();
    static void remove_macro_locations();
    // The same four on the folder map.
    static void set_folder_path(std::int32_t kind, const std::u16string& path);
    static void set_folder_paths(const location_path_list& paths);
    static std::u16string folder_path(std::int32_t kind);
    static location_path_list folders();
    static void remove_macro_folders();

    // Location path joined with the folder path (folder kind 0: the location
    // path); empty when the location has no entry or an empty path, or a
    // non-zero folder kind has no entry.
    static std::u16string folder_path_in(std::int32_t location, std::int32_t folder);
    // folder_path_in joined with the file name; the file need not exist.
    static std::u16string file_path_in(const std::u16string& file_name, std::int32_t location, std::int32_t folder);
    // True, with the normalised folder in found_folder, when folder + file
    // names an existing entry; else false and found_folder empty. An empty
    // folder is not normalised: the file is then looked up in the working
    // directory and found_folder stays empty.
    static bool file_in_folder(const std::u16string& file_name, const std::u16string& folder,
                               std::u16string& found_folder);
    // The folder of the kind alone, then each location (kind order, empty and
    // macro entries included) joined with it: the first folder holding the
    // file, or empty.
    static std::u16string find_file_in(const std::u16string& file_name, std::int32_t folder);
    // The found folder joined with the file name when that exists, else empty.
    static std::u16string find_file_path(const std::u16string& file_name, std::int32_t folder);
    // find_file_in for each folder kind of the folder map in kind order: the first hit, else empty.
    static std::u16string find_file(const std::u16string& file_name);
    // Every existing location + folder of the kind (locations neither empty nor
    // macros, kind order); empty when the folder kind has no entry.
    static std::vector<std::u16string> find_folders(std::int32_t folder);
    // Where a new file of the kind belongs: a ".zkfvom" geoid model in the
    // support location's geoid folder when that exists, else the project's; a
    // ".las"/".los" shift grid in the public location's "nadcon" folder; any
    // other file in the public location's folder of the kind. May be empty.
    static std::u16string default_folder_for(const std::u16string& file_name, std::int32_t folder);

    // Everything the settings hold, for a caller that must put it back (tests).
    struct saved_state
    {
        std::u16string file_path;
        bool loaded = false;
        std::string version;
        std::string date;
        std::map<std::string, std::u16string> values;
        std::map<std::int32_t, std::u16string> locations;
        std::map<std::int32_t, std::u16string> folders;
        std::map<std::u16string, std::u16string> macros;
    };
    static saved_state save_state();
    static void restore_state(saved_state state);
};

// The grid defaults: the built-in values below until load_grid_defaults takes
// them from the settings at start-up; read-only afterwards.
extern double grid_mask_value;             // -999: null value of grid models
extern double grid_max_value_m;            // 1000000: default maximum value of a grid model
extern double grid_default_accuracy_m;     // 0.1: default accuracy of a grid model
extern double boundary_tolerance_fraction; // 0.01 ("default_outside_factor" stands in for it)
extern double tin_link_distance_m;         // 1010
extern double tin_link_angle_deg;          // 160
extern std::string geoid_layer_name;       // "GEOIDPOINTS"
extern std::string area_layer_name;        // "GEOIDAREA"

// The integer keys the grid loaders read themselves with settings::get_int.
inline constexpr std::int32_t default_loader_quiet_fail = 1;       // "loader_quiet_fail"
inline constexpr std::int32_t default_grid_min_loaded_buffer = 2;  // "grid_min_loaded_buffer"
inline constexpr std::int32_t default_geoid_max_size_mb = 10;      // "geoid_max_size_mb"
inline constexpr std::int32_t default_grid_dynamic_cell_edge = 16; // "grid_dynamic_cell_edge"

// Reads each grid default from the settings with its current value as the
// fallback ("boundary_tolerance_fraction" falls back on "default_outside_factor",
// which falls back on the current tolerance). Throws only as settings::load.
void load_grid_defaults();

} // namespace Vyk::geo2
