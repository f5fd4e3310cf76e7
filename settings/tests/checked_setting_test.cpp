/*
 * Tests the readers that check a setting before they hand it out. Each test stores values of
 * several kinds through a registry provider, reads them with a fallback and compares both the
 * result and the lines sent to a refusal sink. The large test is a table: every reader has its own
 * list of stored values, expected results and expected lines. The fixture collects the lines in a
 * vector that the table loop clears before each read.
 */
#include "settings/checked_setting.h"

#include "settings/tests/registry_test_fixture.h"
#include "settings/vyk_registry.h"

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace checked_setting_test {

class CheckedSettingTest : public TempRegistryTest {
protected:
    void SetUp() override
    {
        TempRegistryTest::SetUp();
        // Created after the base fixture is set up and released before it is torn down, so the
        // provider lives only while the test registry is in place.
        registry = std::make_unique<CVYKRegistry>("CheckedSetting", 2, 1);
    }
    void TearDown() override
    {
        registry.reset();
        TempRegistryTest::TearDown();
    }

    SettingRefusalSink Sink()
    {
        // The sink captures the fixture by pointer and must not be called after the test has
        // ended.
        return [this](const CString& line) { lines.push_back(line.Str()); };
    }

    std::unique_ptr<CVYKRegistry> registry;
    std::vector<std::string> lines;
};

using StoreValue = std::function<void(CVYKRegistry&)>;

// Each reader against the kinds a registry value can hold: the value of its
// own kind in range is taken without a word, anything else gives the
// fallback and one line with what was stored.
TEST_F(CheckedSettingTest, EachReaderTakesItsKindInRangeAndRefusesTheRest)
{
    struct Case {
        StoreValue store;
        std::string read;     // what the reader returned, as text
        const char* line;     // null: no line
    };
    // The fallback is true, so a result of 0 proves that the stored value was taken. A stored 1
    // looks the same as the fallback, and there only the absence of a line shows that it was
    // accepted.
    const auto readBool = [this] { return std::to_string(ReadCheckedBool(*registry, "V", true, Sink())); };
    const auto readDouble = [this] {
        char text[32];
        // The range includes its upper end: 10.0 is taken, while -0.5 and nan give the fallback 1.
        // The %g format turns the results into the short texts of the table, such as 2.5 and 10.
        std::snprintf(text, sizeof text, "%g", ReadCheckedDouble(*registry, "V", 1.0, 0.0, 10.0, Sink()));
        return std::string(text);
    };
    const auto readFinite = [this] {
        char text[32];
        // This reader has no range, so -30 and 1e308 pass; nan, minus infinity and an Int are
        // refused.
        std::snprintf(text, sizeof text, "%g", ReadCheckedFiniteDouble(*registry, "V", 1.0, Sink()));
        return std::string(text);
    };
    // Both ends belong to the range, as the accepted 464 and 1048576 show. An Int of -1 is
    // reported as 4294967295, because this reader shows the stored 32 bits as an unsigned number.
    const auto readUnsigned = [this] { return std::to_string(ReadCheckedUnsigned(*registry, "V", 1500, 464, 1048576, Sink())); };
    struct Reader {
        std::function<std::string()> read;
        std::vector<Case> cases;
    };
    // The expected lines also fix how a refused value is shown: a text in quotes, a whole number
    // or a double as its digits, and bytes that the reader cannot interpret by their size. A
    // double is thus "(8 bytes)" to the bool reader, and a bool is "(1 byte)" to the unsigned
    // reader. The bool reader takes both a stored bool and an Int of 0 or 1.
    const Reader readers[] = {
        {readBool,
         {
             {[](CVYKRegistry& r) { r.WriteBool("V", false); }, "0", nullptr},
             {[](CVYKRegistry& r) { r.WriteInt("V", 0); }, "0", nullptr},
             {[](CVYKRegistry& r) { r.WriteInt("V", 1); }, "1", nullptr},
             {[](CVYKRegistry& r) { r.WriteInt("V", -1); }, "1", "[E] Ignored V -1: not 0 or 1, 1 is used"},
             {[](CVYKRegistry& r) { r.WriteByte("V", 7); }, "1", "[E] Ignored V 7: not 0 or 1, 1 is used"},
             {[](CVYKRegistry& r) { r.WriteCString("V", "yes"); }, "1", "[E] Ignored V \"yes\": not 0 or 1, 1 is used"},
             {[](CVYKRegistry& r) { r.WriteDouble("V", 0.0); }, "1", "[E] Ignored V (8 bytes): not 0 or 1, 1 is used"},
         }},
        {readDouble,
         {
             {[](CVYKRegistry& r) { r.WriteDouble("V", 2.5); }, "2.5", nullptr},
             {[](CVYKRegistry& r) { r.WriteDouble("V", 10.0); }, "10", nullptr},
             {[](CVYKRegistry& r) { r.WriteDouble("V", std::nan("")); }, "1",
              "[E] Ignored V nan: not a number from 0 to 10, 1 is used"},
             {[](CVYKRegistry& r) { r.WriteDouble("V", -0.5); }, "1",
              "[E] Ignored V -0.5: not a number from 0 to 10, 1 is used"},
             {[](CVYKRegistry& r) { r.WriteInt("V", 2); }, "1",
              "[E] Ignored V 2: not a number from 0 to 10, 1 is used"},
             {[](CVYKRegistry& r) { r.WriteCString("V", "2.5"); }, "1",
              "[E] Ignored V \"2.5\": not a number from 0 to 10, 1 is used"},
         }},
        {readFinite,
         {
             {[](CVYKRegistry& r) { r.WriteDouble("V", 0.0); }, "0", nullptr},
             {[](CVYKRegistry& r) { r.WriteDouble("V", -30.0); }, "-30", nullptr},
             {[](CVYKRegistry& r) { r.WriteDouble("V", 1e308); }, "1e+308", nullptr},
             {[](CVYKRegistry& r) { r.WriteDouble("V", std::nan("")); }, "1",
              "[E] Ignored V nan: not a finite number, 1 is used"},
             {[](CVYKRegistry& r) { r.WriteDouble("V", -HUGE_VAL); }, "1",
              "[E] Ignored V -inf: not a finite number, 1 is used"},
             {[](CVYKRegistry& r) { r.WriteInt("V", 2); }, "1", "[E] Ignored V 2: not a finite number, 1 is used"},
         }},
        {readUnsigned,
         {
             {[](CVYKRegistry& r) { r.WriteDword("V", 464); }, "464", nullptr},
             {[](CVYKRegistry& r) { r.WriteInt("V", 1048576); }, "1048576", nullptr},
             {[](CVYKRegistry& r) { r.WriteInt("V", 0); }, "1500",
              "[E] Ignored V 0: not a whole number from 464 to 1048576, 1500 is used"},
             {[](CVYKRegistry& r) { r.WriteInt("V", -1); }, "1500",
              "[E] Ignored V 4294967295: not a whole number from 464 to 1048576, 1500 is used"},
             {[](CVYKRegistry& r) { r.WriteCString("V", "600"); }, "1500",
              "[E] Ignored V \"600\": not a whole number from 464 to 1048576, 1500 is used"},
             {[](CVYKRegistry& r) { r.WriteBool("V", true); }, "1500",
              "[E] Ignored V (1 byte): not a whole number from 464 to 1048576, 1500 is used"},
         }},
    };
    for (const Reader& reader : readers) {
        // Missing: the fallback without a word.
        registry->DeleteValue("V");
        lines.clear();
        reader.read();
        EXPECT_TRUE(lines.empty());
        for (const Case& c : reader.cases) {
            // Removing the value first makes each case depend on its own write and not on what the
            // case before it left behind.
            registry->DeleteValue("V");
            c.store(*registry);
            // Cleared after the store and right before the read, so the vector holds nothing but
            // the lines of this read.
            lines.clear();
            const std::string read = reader.read();
            // A failure is labelled with the expected line, or with the text that was read when no
            // line is expected.
            SCOPED_TRACE(c.line != nullptr ? c.line : read);
            EXPECT_EQ(read, c.read);
            if (c.line == nullptr) {
                EXPECT_TRUE(lines.empty()) << ::testing::PrintToString(lines);
            } else {
                // Comparing the whole vector also demands that there is exactly one line.
                EXPECT_EQ(lines, std::vector<std::string>{c.line});
            }
        }
    }
}

TEST_F(CheckedSettingTest, IntsShowWhatWasStored)
{
    // This reader shows the stored bits as signed: the smallest int appears as -2147483648, where
    // the unsigned reader would show a positive number.
    registry->WriteInt("V", std::numeric_limits<int>::min());
    EXPECT_EQ(ReadCheckedInt(*registry, "V", 30, 0, 2147483647, Sink()), 30);
    registry->WriteCString("T", "");
    registry->WriteInt("N", -1);
    // Accepts every text, so N can be refused only for its kind: it holds an Int.
    const auto any = [](const CString&) { return true; };
    EXPECT_EQ(ReadCheckedText(*registry, "N", "x", any, "a text", "\"x\"", Sink()).Str(), "x");
    // The lines of both reads, in the order of the calls.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "[E] Ignored V -2147483648: not a whole number from 0 to 2147483647, 30 is used",
                         "[E] Ignored N -1: not a text, \"x\" is used"}));
}

} // namespace checked_setting_test
