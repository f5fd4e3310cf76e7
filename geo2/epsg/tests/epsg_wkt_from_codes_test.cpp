// WKT from EPSG codes and the model lists, on the dataset generated from
// PROJ's database, with small model lists made from definition texts.
#include "geo2/epsg/epsg_manager.h"
#include "geo2/epsg/tests/epsg_fixture.h"
#include "geo2/epsg/wkt_epsg.h"
#include "geo2/epsg/wkt_from_epsg.h"
#include "geo2/grids/geoid_model.h"
#include "geo2/grids/grid_model_item.h"
#include "geo2/grids/vertical_datum.h"
#include "geo2/manager/coordinate_manager.h"
#include "geo2/wkt/geoid_model.h"
#include "geo2/wkt/shift_model.h"
#include "geo2/wkt/wkt_object.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace epsg_wkt_from_codes_test {

using namespace Vyk::geo2;
using epsg_db::epsg_manager;

// The tests compare CRSs by the code in the last AUTHORITY node, here 4277, so a text changed here
// must keep its code in step with the expectations below. Adjacent raw literals join without a
// gap, which is why each piece ends at a comma.
const std::string osgb36 =
    R"(GEOGCS["OSGB 1936",DATUM["OSGB_1936",SPHEROID["Airy 1830",6377563.396,299.3249646]],)"
    R"(PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433],AUTHORITY["EPSG","4277"]])";
const std::string wgs84 =
    R"(GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],)"
    R"(PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433],AUTHORITY["EPSG","4326"]])";
// The same CRS as wgs84 but with no AUTHORITY, so a search has to identify it from its contents,
// and a result can be told apart from the coded text.
const std::string wgs84_uncoded =
    R"(GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],)"
    R"(PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]])";
// Source CRS of the geoid model texts. Its code 4258 is also what the dataset's own operation is
// checked for in OperationSources.
const std::string etrs89 =
    R"(GEOGCS["ETRS89",DATUM["European_Terrestrial_Reference_System_1989",SPHEROID["GRS 1980",6378137,)"
    R"(298.257222101]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433],AUTHORITY["EPSG","4258"]])";
const std::string nap =
    R"(VERT_CS["NAP height",VERT_DATUM["Normaal Amsterdams Peil",2005],UNIT["metre",1],)"
    R"(AXIS["Gravity-related height",UP],AUTHORITY["EPSG","5709"]])";

// A shift model of operation 1314 (OSGB36 to WGS 84) that the dataset knows too.
const std::string shift_1314 =
    R"(TRANSFORM["Model OSGB36 to WGS 84",)" + osgb36 + "," + wgs84 +
    R"(,PARAM_MT["position_vector",PARAMETER["dx",1],PARAMETER["dy",2],PARAMETER["dz",3]],)"
    R"(AUTHORITY["EPSG","1314"],AUTHORITY["VYK","31"]])";

// Builds a geoid TRANSFORM whose CRSs are always ETRS89 and NAP height; just the EPSG operation,
// the grid file and the VYK identifier vary. With "7001", "naptrans.gtx" and "32" it ends in
// AUTHORITY["EPSG","7001"],AUTHORITY["VYK","32"]]. The arguments go in unescaped, so they must not
// contain a double quote.
std::string geoid_definition(const std::string& operation, const std::string& file, const std::string& id)
{
    // A raw literal that stops just before a value ends with that value's opening quote, and the
    // next literal starts with the closing one. Both have to stay when the text is edited.
    return R"(TRANSFORM["Model ETRS89 to NAP height",PARAM_MT["Geoid_Height_Model",)"
           R"(PARAMETER["geoid_model_name","Model geoid"],PARAMETER["geoid_model_file",")" +
           file + R"("]],)" + etrs89 + "," + nap + R"(,AUTHORITY["EPSG",")" + operation + R"("],AUTHORITY["VYK",")" +
           id + "\"]]";
}

shift_model_list shift_list_of(const std::vector<std::string>& texts)
{
    shift_model_list::sequence models;
    for (const std::string& text : texts) {
        auto model = std::make_shared<shift_model_info>();
        // EXPECT rather than ASSERT, because the fatal macros need a function returning void. A
        // text that fails to parse is reported in full and its model still goes into the list.
        EXPECT_TRUE(model->parse(text)) << text;
        models.push_back(model);
    }
    shift_model_list list;
    // The loader captures the vector by value, so it holds its own shared pointers and does not
    // depend on this function's local when it is called.
    list.load([models] { return models; });
    return list;
}

// The geoid counterpart of shift_list_of: the same loading pattern, but the models take their text
// through set_definition.
geoid_model_list geoid_list_of(const std::vector<std::string>& texts)
{
    geoid_model_list::sequence models;
    for (const std::string& text : texts) {
        auto model = std::make_shared<geoid_model_info>();
        EXPECT_TRUE(model->set_definition(text)) << text;
        models.push_back(model);
    }
    geoid_model_list list;
    list.load([models] { return models; });
    return list;
}

class EpsgWktFromCodes : public ::testing::Test
{
protected:
    // In SetUp: without the dataset each test fails, none is skipped.
    void SetUp() override
    {
        manager = &epsg_test::generated_dataset_manager();
    }
    // Borrowed from the fixture helper; the test class never deletes it.
    epsg_manager* manager = nullptr;
};

TEST_F(EpsgWktFromCodes, CompoundFromCodes)
{
    // The dataset has a compound CRS for this pair, so the result carries that CRS's own name and
    // code 7405 instead of a name joined from the parts.
    const wkt_object dataset = wkt::compound_crs_from_codes(*manager, 27700, 5701);
    ASSERT_EQ(dataset.child_count(), 1U);
    const wkt_object* compound = dataset.child_at(0);
    EXPECT_EQ(compound->keyword, "COMPD_CS");
    EXPECT_EQ(compound->name(), "OSGB36 / British National Grid + ODN height");
    EXPECT_EQ(wkt::epsg_code(compound), 7405);

    // No dataset compound answers for this pair, so one is put together from the two CRSs, with
    // their names joined by " + ".
    const wkt_object made = wkt::compound_crs_from_codes(*manager, 32631, 5773);
    ASSERT_EQ(made.child_count(), 1U);
    const wkt_object* joined = made.child_at(0);
    EXPECT_EQ(joined->keyword, "COMPD_CS");
    EXPECT_EQ(joined->name(), "WGS 84 / UTM zone 31N + EGM96 height");
    // A compound made on the spot has no code of its own; only its two parts keep theirs, 32631
    // and 5773.
    EXPECT_EQ(joined->child("AUTHORITY"), nullptr);
    ASSERT_EQ(joined->child_count(), 2U);
    EXPECT_EQ(joined->child_at(0)->keyword, "PROJCS");
    EXPECT_EQ(wkt::epsg_code(joined->child_at(0)), 32631);
    EXPECT_EQ(joined->child_at(1)->keyword, "VERT_CS");
    EXPECT_EQ(wkt::epsg_code(joined->child_at(1)), 5773);

    // An unknown code on either side gives an empty root, never a compound with one part.
    for (const auto& [horizontal, vertical] : {std::pair<std::int64_t, std::int64_t>{32631, 1},
                                               {1, 5773}, {0, 0}})
        EXPECT_EQ(wkt::compound_crs_from_codes(*manager, horizontal, vertical).child_count(), 0U)
            << horizontal << " " << vertical;
}

TEST_F(EpsgWktFromCodes, OperationSources)
{
    const shift_model_list shifts = shift_list_of({shift_1314});
    const geoid_model_list geoids = geoid_list_of({geoid_definition("7001", "naptrans.gtx", "32")});
    const std::string model_text = shifts.from_operation(1314)->transform_wkt();

    // The shift model wins over the dataset; one rotation code alone changes nothing.
    EXPECT_EQ(wkt::operation_wkt(*manager, geoids, shifts, 1314, 0, 0), model_text);
    EXPECT_EQ(wkt::operation_wkt(*manager, geoids, shifts, 1314, 0, 4277), model_text);
    EXPECT_EQ(wkt::operation_wkt(*manager, geoids, shifts, 1314, 4230, 0), model_text);

    // Both codes: the rotated CRS's GEOGCS gives way to the rotation source's.
    const wkt_object replaced(wkt::operation_wkt(*manager, geoids, shifts, 1314, 4230, 4277));
    const wkt_object* transform = replaced.find("TRANSFORM");
    ASSERT_NE(transform, nullptr);
    // collect returns the nodes in text order, so index 0 is the source CRS and index 1 the
    // target. Only the source had code 4277 and becomes 4230; the target stays 4326.
    std::vector<wkt_object> geogcs;
    transform->collect("GEOGCS", geogcs);
    ASSERT_EQ(geogcs.size(), 2U);
    EXPECT_EQ(wkt::epsg_code(&geogcs[0]), 4230);
    EXPECT_EQ(geogcs[0].name(), "ED50");
    EXPECT_EQ(wkt::epsg_code(&geogcs[1]), 4326);

    // A geoid model of the operation comes next, then the dataset.
    EXPECT_EQ(wkt::operation_wkt(*manager, geoids, shifts, 7001, 0, 0), geoids.from_operation(7001)->transform_wkt());
    // With both lists empty the two model lookups find nothing, which leaves the dataset as the
    // only source of the text.
    const shift_model_list no_shifts;
    const geoid_model_list no_geoids;
    std::string messages;
    EXPECT_EQ(wkt::operation_wkt(*manager, no_geoids, no_shifts, 1314, 0, 0),
              manager->transformation_wkt(1314, 0, 0, messages, 0));
    // An operation found in neither the lists nor the dataset gives an empty string, not an
    // exception.
    EXPECT_EQ(wkt::operation_wkt(*manager, no_geoids, no_shifts, 999999, 0, 0), "");

    // The vertical form: the model, else the dataset's operation from ETRS89 2D.
    EXPECT_EQ(wkt::vertical_operation_wkt(*manager, geoids, 7001), geoids.from_operation(7001)->transform_wkt());
    const std::string dataset = wkt::vertical_operation_wkt(*manager, no_geoids, 7001);
    EXPECT_EQ(dataset, manager->operation_wkt(7001, 0, true, 0, messages));
    const wkt_object tree(dataset);
    const wkt_object* source = tree.find("GEOGCS");
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(wkt::epsg_code(source), 4258);
}

TEST_F(EpsgWktFromCodes, ReplaceTransformCrs)
{
    const std::string transform =
        R"(TRANSFORM["T",)" + osgb36 + "," + wgs84 + R"(,PARAM_MT["position_vector",PARAMETER["dx",1]]])";
    // Other top-level objects are dropped.
    const std::string replaced = wkt::replace_transform_crs(*manager, wgs84 + "," + transform, 4230, 4277);
    // The input had a GEOGCS beside the TRANSFORM, so a single child here shows that the sibling
    // is gone.
    const wkt_object tree(replaced);
    ASSERT_EQ(tree.child_count(), 1U);
    EXPECT_EQ(tree.child_at(0)->keyword, "TRANSFORM");
    // The new CRS must take the place of the old one: the order of the children tells source from
    // target.
    EXPECT_EQ(tree.child_at(0)->child_at(0)->keyword, "GEOGCS");
    EXPECT_EQ(wkt::epsg_code(tree.child_at(0)->child_at(0)), 4230);
    // A node taken out without closing the gap would leave two commas in a row.
    EXPECT_EQ(replaced.find(",,"), std::string::npos);

    // No CRS of the old code: the TRANSFORM as it was, compact.
    EXPECT_EQ(wkt::replace_transform_crs(*manager, transform, 4230, 4230), wkt_object(transform).to_string(false));
    // The text does hold a CRS of code 4326, but without a TRANSFORM there is nothing to return.
    EXPECT_EQ(wkt::replace_transform_crs(*manager, wgs84, 4230, 4326), "");
    EXPECT_EQ(wkt::replace_transform_crs(*manager, "", 4230, 4326), "");
    // A new code without CRS text would leave the TRANSFORM without its source.
    EXPECT_EQ(wkt::replace_transform_crs(*manager, transform, 999999, 4277), "");
}

TEST_F(EpsgWktFromCodes, GeogcsInList)
{
    const std::string osgb_uncoded =
        R"(GEOGCS["OSGB 1936",DATUM["OSGB_1936",SPHEROID["Airy 1830",6377563.396,299.3249646]],)"
        R"(PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]])";
    // Three entries in a fixed order: uncoded OSGB 1936, uncoded WGS 84 nested in a PROJCS, then
    // coded WGS 84. The two WGS 84 texts differ, so the result shows which one was picked.
    const std::string list = osgb_uncoded + "," + R"(PROJCS["P",)" + wgs84_uncoded + "]," + wgs84;
    // The list's first GEOGCS that identifies as 4326 is the uncoded one inside the PROJCS.
    EXPECT_EQ(wkt::find_geogcs_in_list(*manager, wgs84, list), wkt_object(wgs84_uncoded).to_string(false));
    EXPECT_EQ(wkt::find_geogcs_in_list(*manager, wgs84_uncoded, list), wkt_object(wgs84_uncoded).to_string(false));
    // The searched text has a code and the entry has none, so they match by identified CRS and not
    // by text. What comes back is the list's own entry.
    EXPECT_EQ(wkt::find_geogcs_in_list(*manager, osgb36, list), wkt_object(osgb_uncoded).to_string(false));
    EXPECT_EQ(wkt::find_geogcs_in_list(*manager, etrs89, list), "");
    // The searched text must itself be a GEOGCS; one nested inside a PROJCS is not looked up,
    // although the list has that CRS.
    EXPECT_EQ(wkt::find_geogcs_in_list(*manager, R"(PROJCS["P",)" + wgs84 + "]", list), "");
    EXPECT_EQ(wkt::find_geogcs_in_list(*manager, R"(GEOGCS["Nowhere"])", list), "");
    EXPECT_EQ(wkt::find_geogcs_in_list(*manager, "", list), "");
    EXPECT_EQ(wkt::find_geogcs_in_list(*manager, wgs84, ""), "");
}

// A minimal concrete grid item: the change hook does nothing, so an item can be filled in and
// handed over on its own.
struct test_item : grid_model_item
{
    void parameters_changed() override {}
};

// Format and interpolation are the same for each item, so differences in the outcome come from the
// file name and the identifier.
test_item geoid_item(const std::string& file, std::int32_t id)
{
    test_item item;
    item.set_file_name(file, false);
    item.set_file_format_by_name("gtx", false);
    item.set_interpolation_by_name("BiLinear", false);
    item.set_vyk_id(id, false);
    return item;
}

TEST(EpsgResolveGeoidModels, IdentifiersFromTheList)
{
    const geoid_model_list list = geoid_list_of({geoid_definition("10084", "egm96_15.gtx", "17")});
    coordinate_manager manager;
    vertical_datum first;
    first.set_crs_id(0);
    // The file is in the list and the identifier is 0, so this item should receive 17.
    ASSERT_NE(first.add_geoid_model(geoid_item("egm96_15.gtx", 0), "WGS 84", 1, model_kind_geoid), nullptr);
    // Same file, but an identifier is already set; 5 must survive and not be overwritten by 17.
    ASSERT_NE(first.add_geoid_model(geoid_item("egm96_15.gtx", 5), "ETRS89", 2, model_kind_geoid), nullptr);
    vertical_datum second;
    second.set_crs_id(1);
    ASSERT_NE(second.add_geoid_model(geoid_item("unknown.gtx", 0), "WGS 84", 1, model_kind_geoid), nullptr);
    ASSERT_NE(second.add_geoid_model(geoid_item("", 0), "ETRS89", 2, model_kind_geoid), nullptr);
    // Stored as they are: the manager has no CRS names to file them under.
    manager.vertical_datums.push_back(first);
    // push_back copies the datums, so the outcome is read back through the manager by CRS id, not
    // from first and second.
    manager.vertical_datums.push_back(second);

    // The result is not the number of identifiers changed: only one item changes, from 0 to 17.
    EXPECT_EQ(wkt::resolve_geoid_models(manager, list), 2);
    const auto ids = [&](std::int32_t crs_id) {
        std::vector<std::int32_t> result;
        for (const auto& model : manager.find_vertical_datum(crs_id)->model_items())
            result.push_back(model->vyk_id());
        return result;
    };
    // Items come back in the order they were added, so the expected values line up with the calls
    // above.
    EXPECT_EQ(ids(0), (std::vector<std::int32_t>{17, 5}));
    EXPECT_EQ(ids(1), (std::vector<std::int32_t>{0, 0}));

    coordinate_manager empty;
    EXPECT_EQ(wkt::resolve_geoid_models(empty, list), 0);
}

} // namespace epsg_wkt_from_codes_test
