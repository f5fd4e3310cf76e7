/*
 * Answers questions about sonar manufacturers, models and data formats from fixed tables keyed by
 * numeric id. Names, format categories and format flags go through one linear search that yields
 * null for an absent id, and each public function turns that null into its own default.
 * Manufacturer, model and format ids are separate number ranges: 10000 is a model in one table and
 * an unrelated format in another. Nothing here changes after it is built, so the functions can be
 * called in any order.
 */
#include "server_results/sonar_names.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace sonar_names_detail {

// Row of the manufacturer and model tables. The shared search needs only a member called id, which
// is why differently shaped rows can use it too.
struct NamedId
{
    std::uint32_t id;
    const char* name;
};

// An empty list marks a manufacturer that is known but has no models listed. The vector member is
// why this table is built at run time while the others are constexpr.
struct ManufacturerModels
{
    std::int32_t manufacturer;
    std::vector<std::int32_t> models;
};

// The category is handed out unchanged by sonar_format_category; 0 is also the answer for a format
// that is not listed.
struct FormatEntry
{
    std::uint32_t id;
    const char* name;
    std::int32_t category;
};

// A format without a row has all four flags false, so only formats with at least one flag set need
// one.
struct FormatFlags
{
    std::uint32_t id;
    bool first;
    bool second;
    bool third;
    bool fourth;
};

// Given for id 0 only; any other id missing from a table gets kUnlistedName.
constexpr const char* kUnknownName = "Unknown";
// Not proof that an id is absent: format 10016 is listed under this same text.
constexpr const char* kUnlistedName = "??";

constexpr NamedId kManufacturers[] = {
    {0, "Unknown"},     {1, "Reson"},   {2, "Kongsberg"},       {3, "L-3 Communications"}, {4, "Odom"},
    {5, "R2Sonic"},     {6, "ENL"},     {9, "Teledyne Marine"}, {11, "EdgeTech"},          {16, "Tritech"},
    {21, "Innomar"},    {22, "Norbit"}, {23, "Teledyne RDI"},   {24, "Innovatum"},         {25, "Nortek"},
    {26, "Hydro-Tech"}, {27, "SMD"},
};

// Must equal the highest id in kManufacturers, because sonar_manufacturer_ids counts up to it. A
// new manufacturer with a higher id would otherwise be left out.
constexpr std::int32_t kLastManufacturerId = 27;

// Rows need no sorting, as the search is linear, but ids must stay unique because the first match
// wins. A name cannot be worked out from its id: 3020 is "EM3002". A new model also needs an entry
// in AllManufacturerModels to show up under its manufacturer.
constexpr NamedId kModels[] = {
    {0, "Unknown"},
    {1000, "Reson Generic"},
    {30, "F30"},
    {7101, "7101"},
    {7111, "7111"},
    {7125, "7125"},
    {7128, "7128"},
    {7150, "7150"},
    {8125, "8125H"},
    {20, "T20"},
    {22, "IDH T20-R"},
    {50, "T50"},
    {52, "IDH T50-R"},
    {2000, "Kongsberg Generic"},
    {122, "EM122"},
    {124, "EM124"},
    {302, "EM302"},
    {304, "EM304"},
    {710, "EM710"},
    {712, "EM712"},
    {3000, "EM3000"},
    {3020, "EM3002"},
    {2040, "EM2040"},
    {2045, "EM2040C"},
    {204077, "EM2040M"},
    {204080, "EM2040P"},
    {2042, "EM2042"},
    {30000, "L3 Generic"},
    {4000, "Odom Generic"},
    {4001, "EchoScan"},
    {4002, "Teledyne Odom MB1"},
    {5000, "R2Sonic"},
    {9001, "WASSP"},
    {7201200, "Gemini Imaging"},
    {10000, "SES 2000"},
    {13002, "NORBIT WBMS FLS 400kHz"},
    {13003, "NORBIT WBMS Bathy 400kHz"},
    {13004, "NORBIT iWBMS"},
    {13005, "NORBIT Bathy 400kHz Compact"},
    {13007, "NORBIT WBMS Bathy 200kHz"},
    {13008, "NORBIT Bathy 400kHz"},
    {13009, "NORBIT FLS DeepSea 400k"},
    {13010, "NORBIT Bathy DeepSea 400k"},
    {13011, "NORBIT Bathy DeepSea 200k"},
    {13012, "NORBIT iLIDAR"},
    {13016, "NORBIT Bathy STX 400kHz"},
    {13017, "NORBIT Bathy STX 200kHz"},
    {13018, "NORBIT iWBMSe"},
    {127, "Workhorse"},
    {1500, "SMARTRAK"},
    {1600, "DVL500"},
    {36511908, "Hydro-Tech MS400P"},
    {36511909, "Hydro-Tech MS8200"},
    {36511910, "Hydro-Tech MS400U"},
    {2800, "ARTEMIS"},
    // Named, but in no manufacturer's list.
    {900, "BlueView Imaging"},
};

// Built on the first call and shared from then on; the language makes that first initialisation
// thread-safe. The array size has to follow the number of rows: too many rows do not compile,
// while a size that is too large adds empty entries for manufacturer 0.
const std::array<ManufacturerModels, 17>& AllManufacturerModels()
{
    static const std::array<ManufacturerModels, 17> table = {{
        {0, {0}},
        {1, {1000, 30, 7101, 7111, 7125, 7128, 7150, 8125, 20, 22, 50, 52}},
        {2, {2000, 122, 124, 302, 304, 710, 712, 3000, 3020, 2040, 2045, 204077, 204080, 2042}},
        {3, {30000}},
        {4, {4000, 4001, 4002}},
        {5, {5000}},
        {6, {9001}},
        {9, {}},
        {11, {}},
        {16, {7201200}},
        {21, {10000}},
        {22, {13002, 13003, 13004, 13005, 13007, 13008, 13009, 13010, 13011, 13012, 13016, 13017, 13018}},
        {23, {127}},
        {24, {1500}},
        {25, {1600}},
        {26, {36511908, 36511909, 36511910}},
        {27, {2800}},
    }};
    return table;
}

constexpr FormatEntry kFormats[] = {
    {0, "Unknown", 0},
    {2036, "Gemini SDK v2.0.36", 12},
    {10000, "8xxx Snippets", 2},
    {10001, "7xxx Snippets Old", 2},
    {10002, "7xxx Bathymetry", 1},
    {10003, "Echoscan Rho-Theta", 1},
    {10004, "7xxx Snippets", 2},
    {10005, "7xxx Ping Header", 5},
    {10006, "7004 Old Beam Geometry", 1},
    {10007, "7006 Old Bathymetry", 1},
    {10008, "7008 Old Snippets", 2},
    {10009, "7018 WCD", 3},
    {10010, "7027 Bathymetry", 1},
    {10011, "7028 Snippets", 2},
    {10012, "7041 Reduced WCD", 3},
    {10013, "7042 Compressed WCD", 3},
    {10014, "7048 Calibrated WCD", 3},
    {10015, "7058 Calibrated Snippets", 2},
    {10016, "??", 4},
    {10100, "9000-01", 1},
    {10101, "9000-02", 1},
    {10102, "9000-04", 1},
    {10103, "8000-11", 1},
    {10104, "8000-12", 1},
    {10105, "8000-13", 1},
    {10106, "8000-14", 1},
    {10107, "8000-17", 1},
    {10108, "8000-18", 1},
    {10109, "8000 Sidescan", 4},
    {10200, "SM2000 MPB", 1},
    {10201, "SM2000 MAB", 1},
    {10202, "EM Attitude", 6},
    {10203, "EM Clock", 5},
    {10204, "EM Depth", 1},
    {10205, "EM Rho-Theta old (F)", 1},
    {10206, "EM Position (P)", 7},
    {10207, "EM Rho-Theta (f)", 1},
    {10208, "EM Seabed Image (S)", 2},
    {10209, "EM Rho-Theta (N)", 1},
    {10210, "EM Seabed Image (Y)", 2},
    {10211, "EM Water Column (k)", 3},
    {10212, "EM Runtime (R)", 5},
    {10213, "EA440 Sub Bottom Profile", 8},
    {10214, "KMALL MRZ", 11},
    {10215, "KMALL MWC", 3},
    {10300, "R2Sonic BTH0 Bathymetry", 1},
    {10301, "R2Sonic SNI0 Snippets", 2},
    {10302, "R2Sonic TPX0 Truepix", 4},
    {10303, "R2Sonic WCD0 Water Column", 3},
    {10400, "MB1 TDY Bathymetry", 1},
    {10401, "MB1 TDY Snippets", 2},
    {10402, "MB1 TDY Sidescan", 4},
    {10500, "ENL WASSP Bathymetry", 1},
    {10501, "ENL WASSP Water Column", 3},
    {10600, "Edgetech Sub Bottom Profiling", 8},
    {10700, "Innomar SES 2000 Sub Bottom Profiling", 8},
    {10800, "Teledyne RDI ADCP PD0", 9},
    {10900, "Innovatum SMARTRAK Data Output", 10},
    {11000, "Nortek DVL500 DF3 Data", 9},
    {11100, "Hydro-Tech V1.0.5", 1},
    {46000, "BlueView SDK v4.6", 12},
    {20210300, "Solution Message v2021.03.00", 10},
};

// The first flag is true in each row, so it tells whether a format is listed here at all. The
// second and third are never set together, and the fourth appears only along with the third.
constexpr FormatFlags kFormatFlags[] = {
    {10000, true, false, true, true},  {10301, true, false, true, true},   {10401, true, false, true, true},
    {10001, true, false, true, false}, {10004, true, false, true, false},  {10008, true, false, true, false},
    {10011, true, false, true, false}, {10015, true, false, true, false},  {10208, true, true, false, false},
    {10210, true, true, false, false}, {10214, true, false, false, false}, {11100, true, false, false, false},
};

// The table size is deduced from the array, so a new row needs no count changed. The pointer
// refers into the table itself and stays valid as long as the table does.
template <typename Entry, std::size_t N>
const Entry* FindSonarEntry(const Entry (&table)[N], std::uint32_t id)
{
    const auto found = std::find_if(std::begin(table), std::end(table), [id](const Entry& e) { return e.id == id; });
    return found == std::end(table) ? nullptr : found;
}

template <typename Entry, std::size_t N>
std::string SonarNameOf(const Entry (&table)[N], std::uint32_t id)
{
    if (id == 0)
        return kUnknownName;
    const Entry* entry = FindSonarEntry(table, id);
    return entry != nullptr ? entry->name : kUnlistedName;
}

} // namespace sonar_names_detail

std::string sonar_manufacturer_name(std::uint32_t manufacturer)
{
    return sonar_names_detail::SonarNameOf(sonar_names_detail::kManufacturers, manufacturer);
}

std::string sonar_model_name(std::uint32_t model)
{
    return sonar_names_detail::SonarNameOf(sonar_names_detail::kModels, model);
}

std::string sonar_format_name(std::uint32_t format)
{
    return sonar_names_detail::SonarNameOf(sonar_names_detail::kFormats, format);
}

std::vector<std::int32_t> sonar_manufacturer_ids()
{
    std::vector<std::int32_t> ids;
    for (std::int32_t id = 0; id <= sonar_names_detail::kLastManufacturerId; ++id)
        ids.push_back(id);
    return ids;
}

// Returns a copy the caller may change. An empty result is ambiguous: manufacturer 9 is listed
// without models, while 7 or a negative number is not listed at all.
std::vector<std::int32_t> sonar_models_of_manufacturer(std::int32_t manufacturer)
{
    for (const auto& entry : sonar_names_detail::AllManufacturerModels()) {
        if (entry.manufacturer == manufacturer)
            return entry.models;
    }
    return {};
}

std::int32_t sonar_format_category(std::uint32_t format)
{
    const auto* entry = sonar_names_detail::FindSonarEntry(sonar_names_detail::kFormats, format);
    return entry != nullptr ? entry->category : 0;
}

// Covers just three formats and is no test for category 3: 10009 and 10501 have that category too,
// yet give 0 here.
std::int32_t sonar_format_water_column_kind(std::uint32_t format)
{
    switch (format) {
    case 10211:
    case 10215: return 2;
    case 10303: return 1;
    default: return 0;
    }
}

void sonar_format_flags(std::uint32_t format, bool& first, bool& second, bool& third, bool& fourth)
{
    const auto* entry = sonar_names_detail::FindSonarEntry(sonar_names_detail::kFormatFlags, format);
    // All four outputs are written in every case, so the caller need not initialise them, and the
    // null test comes first so that an absent format gives false. Format 10208 yields true, true,
    // false, false; 10002, which has no row, yields four times false.
    first = entry != nullptr && entry->first;
    second = entry != nullptr && entry->second;
    third = entry != nullptr && entry->third;
    fourth = entry != nullptr && entry->fourth;
}
