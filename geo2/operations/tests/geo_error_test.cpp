/*
 * Checks the message text, the carried data and the catch behaviour of the library's exceptions.
 * Two tests build exceptions directly and copy them, since a thrown object may be copied on its
 * way to a handler. The last runs a table of throwing lambdas through two nested handlers and
 * records which one took each.
 */
#include "geo2/operations/geo_error.h"

#include "core/file_open_error.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace Vyk::geo2::geo_error_tests {


TEST(GeoError, FileNotFoundKeepsNameAndCopies)
{
    const file_not_found empty("");
    EXPECT_STREQ(empty.what(), "geo2::error: file '' cannot be found");
    EXPECT_EQ(empty.file_name, "");

    // The copy must bring along both the formatted message and the bare name, which a handler
    // reads separately.
    const file_not_found original("grids/nz 2000.gsb");
    const file_not_found copy(original);
    EXPECT_STREQ(copy.what(), "geo2::error: file 'grids/nz 2000.gsb' cannot be found");
    EXPECT_EQ(copy.file_name, "grids/nz 2000.gsb");

    const geo_error plain("as given, unchanged");
    EXPECT_STREQ(plain.what(), "as given, unchanged");
}

TEST(GeoError, UndefinedResultCarriesItsPoint)
{
    const undefined_result fresh;
    EXPECT_STREQ(fresh.what(), "geo2::error: result not defined");
    EXPECT_EQ(fresh.value.x, 0.0);
    const undefined_result copy(undefined_result("outside", {1, 2, 3}));
    EXPECT_STREQ(copy.what(), "outside");
    EXPECT_EQ(copy.value.z, 3.0);
}

// Which exceptions a handler of geo_error catches: the library's own, not the
// plain file errors shared with other readers.
TEST(GeoError, HandlerOfGeoErrorCatchesOnlyTheLibrarysOwn)
{
    struct Case {
        const char* name;
        std::function<void()> raise;
        bool caught;
    };
    const Case cases[] = {
        {"file_not_found", [] { throw file_not_found("a"); }, true},
        {"undefined_result", [] { throw undefined_result(); }, true},
        {"invalid_sequence", [] { throw invalid_sequence(nullptr, nullptr); }, true},
        {"file_open_error", [] { throw Vyk::file_open_error("a"); }, false},
        {"file_read_error", [] { throw Vyk::file_read_error("a"); }, false},
    };
    for (const auto& c : cases) {
        bool by_geo = false;
        bool by_runtime = false;
        try {
            // The inner handler gets the first chance; what it does not match travels on to the
            // outer one, so one flag is set per case. For file_open_error by_geo stays false and
            // by_runtime turns true, which is why the second check expects !c.caught.
            try {
                c.raise();
            } catch (const geo_error&) {
                by_geo = true;
            }
        } catch (const std::runtime_error&) {
            by_runtime = true;
        }
        EXPECT_EQ(by_geo, c.caught) << c.name;
        EXPECT_EQ(by_runtime, !c.caught) << c.name;
    }
}

} // namespace Vyk::geo2::geo_error_tests
