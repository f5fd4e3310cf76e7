/*
 * Tests how the library finds, makes and shares its EPSG dataset. Environment variables steer it:
 * VYK_EPSG_DATASET names a finished dataset, and VYK_PROJ_DB names the database from which one is
 * made in the application data folder when none is there. The tests set these before initialize,
 * ask for answers through with_epsg or epsg_services, and count log lines to see whether a dataset
 * was made. The last test reads from several threads while the model lists are reloaded.
 */
#include "geo2/catalogue/epsg_dataset.h"
#include "geo2/catalogue/geo2_initializer.h"
#include "geo2/catalogue/tests/catalogue_environment.h"
#include "geo2/catalogue/tests/log_lines.h"

#include "core/vlog.h"
#include "core/vlog_listen.h"

#include <gtest/gtest.h>

#include <atomic>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

namespace Vyk::geo2::test {

namespace {

// An unset variable gives the empty string, because a std::string must not be built from a null
// pointer. The copy also keeps the value when setenv changes the environment later.
std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The manager is lent only to the callback, so the text is carried out through the captured
// variable. Without a dataset the result is empty.
std::string epsg_4326(geodetic_resources& held)
{
    std::string text;
    held.with_epsg([&](epsg_db::epsg_manager& manager) {
        std::string dropped;
        text = manager.crs_wkt(4326, false, 0, dropped);
    });
    return text;
}

bool epsg_loaded(geodetic_resources& held)
{
    bool loaded = false;
    held.with_epsg([&](epsg_db::epsg_manager& manager) { loaded = manager.loaded(); });
    return loaded;
}

} // namespace

// Takes the input files from the two _FILE variables, which are separate from the variables the
// tests set for the library, and keeps a generated dataset from leaking into the next test.
class epsg_resources_test : public catalogue_fixture
{
protected:
    void SetUp() override
    {
        catalogue_fixture::SetUp();
        dataset_ = environment("VYK_EPSG_DATASET_FILE");
        proj_db_ = environment("VYK_PROJ_DB_FILE");
        // A failed ASSERT in SetUp skips the test body but TearDown still runs, with generated_
        // empty in that case.
        ASSERT_TRUE(boost::filesystem::exists(dataset_)) << dataset_;
        generated_ = resolve_resource_folders().appdata_folder + "/" + epsg_dataset_file_name;
        // A dataset left by an earlier run would be opened at start-up, and the test of the first
        // start would then see nothing being made.
        remove_generated();
    }
    void TearDown() override
    {
        catalogue_fixture::TearDown();
        // Puts the environment back for the tests that follow, whatever this one set or unset.
        setenv("VYK_EPSG_DATASET", dataset_.c_str(), 1);
        unsetenv("VYK_PROJ_DB");
        remove_generated();
    }
    void remove_generated()
    {
        boost::system::error_code ignored;
        boost::filesystem::remove(generated_, ignored);
    }

    std::string dataset_;
    std::string proj_db_;
    std::string generated_;
};

TEST_F(epsg_resources_test, start_up_opens_the_named_dataset)
{
    setenv("VYK_EPSG_DATASET", dataset_.c_str(), 1);
    initialize(4);
    auto& held = instance();
    EXPECT_TRUE(epsg_loaded(held));
    EXPECT_EQ(held.epsg_dataset(), dataset_);
    // A second manager on the same file, independent of the library's own, supplies the expected
    // text.
    epsg_db::epsg_manager own(dataset_);
    std::string dropped;
    const std::string expected = own.crs_wkt(4326, false, 0, dropped);
    ASSERT_NE(expected.find("GEOGCS[\"WGS 84\""), std::string::npos) << expected;
    EXPECT_EQ(epsg_4326(held), expected);
    EXPECT_EQ(held.epsg_services().crs_wkt(4326), expected);
    // Starting at -1 makes the check fail as well if the callback is never run, since the expected
    // style is 0.
    int style = -1;
    held.with_epsg([&](epsg_db::epsg_manager& manager) { style = manager.naming_style(); });
    EXPECT_EQ(style, 0);

    // A refresh that finds the same file leaves the manager as it is.
    refresh_resource_paths();
    EXPECT_TRUE(epsg_loaded(held));
    EXPECT_FALSE(boost::filesystem::exists(generated_));
}

TEST_F(epsg_resources_test, first_start_makes_the_dataset_once)
{
    unsetenv("VYK_EPSG_DATASET");
    setenv("VYK_PROJ_DB", proj_db_.c_str(), 1);
    {
        // The block ends this capture before the second start, so the log_lines made there begins
        // at zero.
        log_lines log;
        initialize(4);
        EXPECT_TRUE(boost::filesystem::is_regular_file(generated_));
        EXPECT_TRUE(epsg_loaded(instance()));
        EXPECT_EQ(log.count(VLog::Info, "Making the EPSG dataset"), 1);
        EXPECT_EQ(log.count(VLog::Info, "Made the EPSG dataset"), 1);
        EXPECT_EQ(log.count(VLog::Warning), 0);
        EXPECT_EQ(epsg_4326(instance()).find("GEOGCS[\"WGS 84\""), 0u);
    }
    // The next start opens what the first one made.
    shutdown();
    log_lines log;
    initialize(4);
    EXPECT_TRUE(epsg_loaded(instance()));
    EXPECT_EQ(instance().epsg_dataset(), generated_);
    // These words occur in both the "Making" and the "Made" message, so a count of 0 rules out
    // either.
    EXPECT_EQ(log.count(VLog::Info, "EPSG dataset"), 0);
    EXPECT_EQ(log.count(VLog::Warning), 0);
}

TEST_F(epsg_resources_test, failed_making_leaves_no_file)
{
    unsetenv("VYK_EPSG_DATASET");
    // The file exists but is no database, so the making fails on its content and not on a missing
    // path. Start-up has to survive that without leaving a dataset behind.
    const auto not_a_database = catalogue_test_root() / "not-proj.db";
    std::ofstream(not_a_database.string()) << "this is not an SQLite database\n";
    setenv("VYK_PROJ_DB", not_a_database.c_str(), 1);
    log_lines log;
    ASSERT_NO_THROW(initialize(4));
    EXPECT_FALSE(boost::filesystem::exists(generated_));
    EXPECT_FALSE(epsg_loaded(instance()));
    // One warning in all and one with this wording: they are the same line, so nothing else
    // warned.
    EXPECT_EQ(log.count(VLog::Warning), 1);
    EXPECT_EQ(log.count(VLog::Warning, "could not be made"), 1);
}

TEST_F(epsg_resources_test, without_either_file_every_answer_is_empty)
{
    unsetenv("VYK_EPSG_DATASET");
    // Neither the folder nor the file exists, so there is nothing to open and nothing to make a
    // dataset from.
    setenv("VYK_PROJ_DB", (catalogue_test_root() / "missing" / "proj.db").c_str(), 1);
    log_lines log;
    ASSERT_NO_THROW(initialize(4));
    auto& held = instance();
    EXPECT_FALSE(epsg_loaded(held));
    EXPECT_EQ(log.count(VLog::Warning), 1);
    EXPECT_EQ(log.count(VLog::Warning, "tools/install-deps"), 1);
    degree_area_of_use area;
    EXPECT_NO_THROW({
        EXPECT_EQ(held.epsg_services().crs_wkt(4326), "");
        EXPECT_FALSE(held.epsg_services().contains("World", area, 0.0, 0.0));
        EXPECT_EQ(epsg_4326(held), "");
    });
}

TEST_F(epsg_resources_test, threads_share_the_manager)
{
    setenv("VYK_EPSG_DATASET", dataset_.c_str(), 1);
    initialize(4);
    // Taken once and used throughout the reloads below, so the lookup must stay valid and keep its
    // answers while they run.
    const epsg_db::epsg_lookup& services = instance().epsg_services();
    const std::int32_t codes[] = {4326, 32631, 27700, 4277, 3857, 25832, 424242};
    const std::pair<const char*, std::pair<double, double>> regions[] = {
        {"World", {3.5, 51.5}}, {"Europe - 0°E to 6°E and ETRS89 by country", {3.5, 51.5}}, {"no such area", {0, 0}}};
    // The answers of a single thread, collected before the others start, are the yardstick. The
    // threads only read these vectors, so they need no lock.
    std::vector<std::string> texts;
    std::vector<int> inside;
    for (auto code : codes)
        texts.push_back(services.crs_wkt(code));
    for (const auto& [name, point] : regions) {
        degree_area_of_use area;
        inside.push_back(services.contains(name, area, point.first, point.second));
    }
    // A lookup that answers nothing would agree with itself everywhere, and the test would pass
    // without proving anything.
    ASSERT_FALSE(texts[0].empty());

    std::atomic<bool> done{false};
    std::atomic<int> mismatches{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 8; ++t) {
        readers.emplace_back([&, t] {
            for (int round = 0; round < 6; ++round) {
                // The offset t makes threads ask for different codes at the same time: thread 3 at
                // i = 5 takes index (5 + 3) % 7 = 1, which is 32631. A differing text adds 1 to
                // the counter.
                for (std::size_t i = 0; i < std::size(codes); ++i)
                    mismatches += services.crs_wkt(codes[(i + t) % std::size(codes)]) != texts[(i + t) % std::size(codes)];
                for (std::size_t i = 0; i < std::size(regions); ++i) {
                    degree_area_of_use area;
                    const auto& [name, point] = regions[i];
                    mismatches += services.contains(name, area, point.first, point.second) != static_cast<bool>(inside[i]);
                }
            }
        });
    }
    std::thread reloader([&] {
        for (int round = 0; round < 3; ++round)
            reload_model_lists();
        done = true;
    });
    // The threads use locals of this test by reference, and a std::thread destroyed while joinable
    // ends the program, so they are joined before the counter is checked.
    for (auto& reader : readers)
        reader.join();
    reloader.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(mismatches.load(), 0);
}

} // namespace Vyk::geo2::test
