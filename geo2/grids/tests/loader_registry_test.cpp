// The loader registry: built-in prototypes, copies, add and replace, the TIN table.
#include "geo2/grids/grid_formats.h"
#include "geo2/grids/ntv2_loader.h"
#include "geo2/grids/tests/grid_loader_fixture.h"

#include <thread>

namespace Vyk::geo2::test {

namespace loader_registry_test {

// Smallest TIN loader the registry can hold: it enters itself in the TIN table as "fake_tin", and
// clone copies it as a full fake_tin_loader, so the registry can hand out copies through the base
// class.
class fake_tin_loader : public tin_loader
{
public:
    void register_prototype() override { loader_registry::instance().set_tin_loader("fake_tin", *this); }
    std::unique_ptr<tin_loader> clone() const override { return std::make_unique<fake_tin_loader>(*this); }
};

} // namespace loader_registry_test

class loader_registry_tables : public grid_loader_fixture
{
};

TEST_F(loader_registry_tables, BuiltInFormatsAndCaseSensitiveNames)
{
    auto& registry = loader_registry::instance();
    // The names are compared as a whole vector, so both the set of built-in formats and their
    // alphabetical order count. A format added to the built-in ones must be entered here and in
    // the counts of 8 further down.
    EXPECT_EQ(registry.grid_loader_names(),
              (std::vector<std::string>{"dsbb", "eednnd", "gtx", "lldlld", "nadcon", "ngs", "nrcan", "ntv2"}));
    EXPECT_TRUE(registry.tin_loader_names().empty());
    EXPECT_EQ(registry.create_grid_loader("NTV2"), nullptr);
    EXPECT_NE(dynamic_cast<ntv2_loader*>(registry.create_grid_loader("ntv2").get()), nullptr);
    EXPECT_NE(dynamic_cast<nadcon_loader*>(registry.create_grid_loader("nadcon").get()), nullptr);
    // "ntv2" exists as a grid format only; the TIN lookup gives null instead of reaching into the
    // grid table.
    EXPECT_EQ(registry.create_tin_loader("ntv2"), nullptr);

    EXPECT_EQ(registry.create_grid_loader("lldlld")->null_value, grid_mask_value);
    EXPECT_EQ(registry.create_grid_loader("eednnd")->null_value, grid_mask_value);
    EXPECT_EQ(registry.create_grid_loader("dsbb")->null_value, 0.0);
    // The prototype's null value counts once update_scales ran on the copy.
    EXPECT_FALSE(registry.create_grid_loader("gtx")->has_null);
}

TEST_F(loader_registry_tables, CopiesAreIndependent)
{
    auto& registry = loader_registry::instance();
    auto a = registry.create_grid_loader("gtx");
    auto b = registry.create_grid_loader("gtx");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a.get(), b.get());
    EXPECT_EQ(a->null_value, -88.8888);
    EXPECT_EQ(b->null_value, -88.8888);
    const double other = -1.0;
    a->set_units(height_kind, scale3{2.0, 2.0, 2.0}, &other);
    // b was made before a changed and the last lookup comes after it, so state shared between two
    // copies would show here, and state shared with the prototype in the last check.
    EXPECT_EQ(b->null_value, -88.8888);
    EXPECT_EQ(b->file_unit_scale.x, 1.0);
    EXPECT_EQ(registry.create_grid_loader("gtx")->null_value, -88.8888);
}

TEST_F(loader_registry_tables, AddKeepsAndSetReplaces)
{
    auto& registry = loader_registry::instance();
    gtx_loader stranger;
    // The value 42 marks this very object: a registry that built a new gtx_loader instead of
    // copying the one passed in would fail the later check.
    stranger.null_value = 42.0;
    // The name is taken, so add leaves the built-in loader in place; set_grid_loader below
    // overwrites it. Under the free name "geoid", add does insert.
    registry.add("dsbb", stranger);
    EXPECT_NE(dynamic_cast<dsbb_loader*>(registry.create_grid_loader("dsbb").get()), nullptr);
    registry.set_grid_loader("dsbb", stranger);
    auto replaced = registry.create_grid_loader("dsbb");
    EXPECT_NE(dynamic_cast<gtx_loader*>(replaced.get()), nullptr);
    EXPECT_EQ(replaced->null_value, 42.0);
    registry.add("geoid", stranger);
    EXPECT_TRUE(registry.contains("geoid"));

    loader_registry_test::fake_tin_loader tin;
    tin.register_prototype();
    // contains looks in the TIN table as well, while create_grid_loader still finds nothing under
    // this name.
    EXPECT_TRUE(registry.contains("fake_tin"));
    EXPECT_NE(registry.create_tin_loader("fake_tin"), nullptr);
    EXPECT_EQ(registry.create_grid_loader("fake_tin"), nullptr);
    EXPECT_FALSE(registry.contains("FAKE_TIN"));

    // A new instance holds exactly the built-in grid formats again.
    loader_registry::destroy();
    auto& fresh = loader_registry::instance();
    EXPECT_EQ(fresh.grid_loader_names().size(), 8u);
    EXPECT_TRUE(fresh.tin_loader_names().empty());
    EXPECT_FALSE(fresh.contains("geoid"));
    EXPECT_NE(dynamic_cast<dsbb_loader*>(fresh.create_grid_loader("dsbb").get()), nullptr);
    // clear also drops the built-in formats, and the instance does not fill itself again.
    fresh.clear();
    EXPECT_FALSE(fresh.contains("gtx"));
}

TEST_F(loader_registry_tables, FirstUseFromTwoThreadsBuildsOneInstance)
{
    // Each thread writes a slot of its own, and both are joined before the slots are read, so the
    // test itself needs no lock.
    loader_registry* seen[2] = {nullptr, nullptr};
    std::thread first([&] { seen[0] = &loader_registry::instance(); });
    std::thread second([&] { seen[1] = &loader_registry::instance(); });
    first.join();
    second.join();
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(seen[0]->grid_loader_names().size(), 8u);
}

} // namespace Vyk::geo2::test
