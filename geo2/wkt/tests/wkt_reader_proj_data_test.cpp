// Grid cases over Debian's proj-data grids (tools/install-deps); a missing
// grid fails the test, naming the file and the package.
#include "core/unicode.h"
#include "geo2/grids/tests/geo_settings_fixture.h"
#include "geo2/manager/coordinate_manager.h"
#include "geo2/manager/coordinate_transform.h"
#include "geo2/manager/transform_manager.h"
#include "geo2/wkt/wkt_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace Vyk::geo2 {
namespace {

// Used in two ways: pd_grid joins it to a file name to give a full path inside the text, while the
// geoid test sets it as a settings folder and names the grid by its bare file name.
const char* const kPdFolder = "/usr/share/proj";
constexpr std::uint16_t kPdGeographicDegrees = 0x8212;

// ADD_FAILURE marks the test as failed but does not stop it, and unlike a fatal ASSERT it may be
// used in a function that returns a value. The path comes back either way, so a missing grid
// usually brings later failures too; the first message is the one to read.
std::string pd_grid(const std::string& name)
{
    const std::string path = std::string(kPdFolder) + "/" + name;
    if (!std::ifstream(path).good())
        ADD_FAILURE() << "grid file " << path << " is missing: install the Debian package proj-data "
                      << "(tools/install-deps)";
    return path;
}

using WktReaderProjData = test::geo_settings_fixture;

// cct -d 12 +proj=hgridshift +grids=ntf_r93.gsb (PROJ 9.1) of (2.35, 48.85).
TEST_F(WktReaderProjData, Ntv2TransformThroughTheGrid)
{
    // The first literal needs the x delimiter because the spheroid name ends in a bracket followed
    // by a quote, which would close a plain raw string early.
    const std::string text =
        R"x(TRANSFORM["NTF to RGF93",GEOGCS["NTF",DATUM["Nouvelle_Triangulation_Francaise",SPHEROID["Clarke 1880 (IGN)",6378249.2,293.4660212936269]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]],)x"
        R"(GEOGCS["RGF93",DATUM["Reseau_Geodesique_Francais_1993",SPHEROID["GRS 1980",6378137,298.257222101]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]],)"
        R"(PARAM_MT["NTV2",PARAMETER["latitude_and_longitude_difference_file",")" +
        pd_grid("ntf_r93.gsb") + R"("],AUTHORITY["EPSG","9615"]]])";
    transform_manager list;
    wkt_reader reader;
    ASSERT_TRUE(reader.read_text_into(text, list, true)) << reader.messages;
    coordinate_transform t;
    t.attach(list);
    // The endpoint names must match the GEOGCS names in the text above.
    ASSERT_TRUE(t.set_endpoints("NTF", kPdGeographicDegrees, "RGF93", kPdGeographicDegrees));
    const point3 out = t.transform(point3{2.35, 48.85, 0.0});
    // 5e-10 degree is about 0.05 mm on the ground, while the grid moves this point by about 0.0007
    // degree in longitude.
    EXPECT_NEAR(out.x, 2.349295593686, 5e-10);
    EXPECT_NEAR(out.y, 48.849933562569, 5e-10);
    EXPECT_NEAR(out.z, 0.0, 1e-3);
}

// cct -d 6 +proj=vgridshift +grids=egm96_15.gtx +multiplier=1 (PROJ 9.1) of
// (2.35, 48.85, 100): the gravity-related height.
TEST_F(WktReaderProjData, GeoidModelGivesGravityRelatedHeight)
{
    // Called only for its check that the file exists; the returned path is dropped because the
    // text names the bare file.
    pd_grid("egm96_15.gtx");
    settings::set_folder_path(1, Utf8ToWide(kPdFolder));
    const std::string geogcs =
        R"(GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563,AUTHORITY["EPSG","7030"]],AUTHORITY["EPSG","6326"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9122"]],AUTHORITY["EPSG","4326"]])";
    const std::string text =
        geogcs +
        R"(,TRANSFORM["WGS 84 to EGM96 height",PARAM_MT["Geoid_Height_Model",PARAMETER["geoid_model_name","EGM96"],)"
        R"(PARAMETER["geoid_model_file","egm96_15.gtx"],PARAMETER["file_format","GTX"],)"
        R"(PARAMETER["file_unit",UNIT["degree",0.0174532925199433]],PARAMETER["interpolation_method","bilinear"],)"
        R"(PARAMETER["vyk_id","15"]],)" +
        geogcs + R"(,VERT_CS["EGM96 height",VERT_DATUM["EGM96 geoid",2005],UNIT["metre",1]]])";
    transform_manager list;
    wkt_reader reader;
    ASSERT_TRUE(reader.read_text_into(text, list, true)) << reader.messages;
    ASSERT_EQ(list.at(0)->vertical_datums.size(), 1u);
    coordinate_transform t;
    t.attach(list);
    ASSERT_TRUE(t.set_wgs84_to_geographic_height());
    const point3 out = t.transform(point3{2.35, 48.85, 100.0});
    // Gravity-related height is ellipsoidal height minus geoid height, so the expected value puts
    // the geoid 100 - 55.433092 = 44.566908 m above the ellipsoid here.
    EXPECT_NEAR(out.z, 55.433092, 1e-6);
}

} // namespace
} // namespace Vyk::geo2
