/*
 * Checks the two kinds of tide source, one naming a file and one an observation, against a fixed
 * byte layout and through their common base class. An archive holds the base part (version, id)
 * and then a derived part with its own version word, so the tests address fields by byte offset
 * and patch single bytes to forge other versions. The later tests cover comparison, lookup in a
 * list of mixed sources and printed text, where the concrete type matters as much as the numbers.
 */
#include "survey/tide_sources.h"

#include "core/byte_vector_archive.h"
#include "core/tests/archive_test_support.h"
#include "survey/tide_strategies.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace Vyk::Tides;
using vyk_archive_test::Archive;
using vyk_archive_test::Bytes;
using vyk_archive_test::ReadError;

// Copies the bytes out instead of casting a pointer, since an offset such as 21 is not aligned for
// a double. The caller must keep offset + 8 within the vector, as nothing is checked here.
double DoubleAt(const Bytes& bytes, std::size_t offset)
{
    double value = 0.0;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

std::int32_t IntAt(const Bytes& bytes, std::size_t offset)
{
    std::int32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

std::unique_ptr<CTideSourceBase> FileSource(std::uint32_t id, std::uint32_t node, const std::string& path)
{
    auto source = std::make_unique<CTideSourceFile>();
    source->SetId(id);
    source->SetNodeId(node);
    source->SetFilePath(path);
    return source;
}

std::unique_ptr<CTideSourceObservation> ObservationSource(std::uint32_t id, std::uint32_t observation)
{
    auto source = std::make_unique<CTideSourceObservation>();
    source->SetId(id);
    source->SetObservationId(observation);
    return source;
}

TEST(TideSources, DefaultArchiveLayouts)
{
    const Bytes file = Archive(CTideSourceFile());
    // Five 32-bit words, low byte first: base version 1, id 0, derived version 1, node id 0 and
    // path length 0.
    EXPECT_EQ(file, (Bytes{1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    const Bytes observation = Archive(CTideSourceObservation());
    // Base 8, derived version and observation id 8, clipping 4 + 1 + 8 + 8 = 21, filtering 4 + 1 +
    // 4 + 8 = 17, together 54. Clipping therefore starts at 16 and filtering at 37.
    ASSERT_EQ(observation.size(), 54u);
    EXPECT_EQ(IntAt(observation, 8), 2);    // derived version
    EXPECT_EQ(IntAt(observation, 16), 0);   // clipping version word is always 0
    EXPECT_EQ(observation[20], 0);
    EXPECT_EQ(DoubleAt(observation, 21), -10.0);
    EXPECT_EQ(DoubleAt(observation, 29), 10.0);
    EXPECT_EQ(IntAt(observation, 37), 2);   // filtering carries the version passed
    EXPECT_EQ(observation[41], 0);
    EXPECT_EQ(IntAt(observation, 42), 2);
    EXPECT_EQ(DoubleAt(observation, 46), 0.2);
}

TEST(TideSources, RoundTripKeepsEveryField)
{
    auto observation = ObservationSource(5, 77);
    observation->Clipping() = CTideSourceClipping{};
    observation->Clipping()._enabled = true;
    observation->Clipping()._min = -2.5;
    observation->Filtering()._enabled = true;
    observation->Filtering()._filter_type = 4;
    observation->Filtering()._filter_value = 1.75;

    CTideSourceObservation readObservation;
    ASSERT_TRUE(Vyk::FromByteVector(Archive(*observation), readObservation));
    EXPECT_TRUE(readObservation.IsEqual(*observation));
    EXPECT_TRUE(observation->Clone()->IsEqual(*observation));

    // The literal is split because f and e are hex digits and would otherwise be taken into the E4
    // escape.
    const auto file = FileSource(9, 12, "D:\\Tides\\h\xE4" "fen.tid");
    CTideSourceFile readFile;
    readFile.SetFilePath("stale");
    ASSERT_TRUE(Vyk::FromByteVector(Archive(*file), readFile));
    EXPECT_TRUE(readFile.IsEqual(*file));
    EXPECT_TRUE(file->Clone()->IsEqual(*file));
}

TEST(TideSources, ObservationVersion1EndsAfterTheObservationId)
{
    Bytes bytes;
    Vyk::ByteVectorArchive archive(bytes);
    // Base version 1 with id 3, then derived version 1 with observation 44. The clipping and
    // filtering records do not exist in this version.
    archive.WriteInt32(1).WriteUInt32(3).WriteInt32(1).WriteUInt32(44);

    auto target = ObservationSource(1, 1);
    // Both records are changed beforehand, so finding defaults afterwards shows that the read
    // resets what version 1 does not carry.
    target->Clipping()._enabled = true;
    target->Filtering()._filter_type = 9;
    ASSERT_EQ(ReadError(bytes, *target), "");
    EXPECT_EQ(target->GetId(), 3u);
    EXPECT_EQ(target->GetObservationId(), 44u);
    EXPECT_FALSE(target->Clipping().IsDifferent(CTideSourceClipping{}));
    EXPECT_FALSE(target->Filtering().IsDifferent(CTideSourceFiltering{}));
}

TEST(TideSources, RecordVersionWordsAreIgnored)
{
    Bytes bytes = Archive(*ObservationSource(1, 2));
    bytes[16] = 5;   // clipping
    bytes[37] = 99;  // filtering
    CTideSourceObservation target;
    ASSERT_EQ(ReadError(bytes, target), "");
    EXPECT_TRUE(target.IsEqual(*ObservationSource(1, 2)));
}

TEST(TideSources, UnsupportedVersions)
{
    struct Case
    {
        bool observation;
        std::size_t offset;
        std::uint8_t version;
        const char* reader;
    };
    // Offset 0 is the base version and 8 the derived one, and the error must name the class that
    // refused. A 2 is good for an observation at offset 8, but not for a file there, nor for the
    // base at offset 0.
    const Case cases[] = {
        {true, 8, 0, "Vyk::Tides::CTideSourceObservation::serialize_from"},
        {true, 8, 3, "Vyk::Tides::CTideSourceObservation::serialize_from"},
        {false, 8, 2, "Vyk::Tides::CTideSourceFile::serialize_from"},
        {false, 8, 0, "Vyk::Tides::CTideSourceFile::serialize_from"},
        {true, 0, 2, "Vyk::Tides::CTideSourceBase::serialize_from"},
        {false, 0, 0, "Vyk::Tides::CTideSourceBase::serialize_from"},
    };
    for (const Case& c : cases) {
        CTideSourceObservation observation;
        CTideSourceFile file;
        // The cast gives the conditional a common type; the two derived classes do not convert to
        // each other.
        CTideSourceBase& target = c.observation ? static_cast<CTideSourceBase&>(observation) : file;
        Bytes bytes = Archive(target);
        bytes[c.offset] = c.version;
        const std::string error = ReadError(bytes, target);
        EXPECT_NE(error.find(std::string("Unsupported version in ") + c.reader), std::string::npos)
            << error;
    }
}

TEST(TideSources, EqualityAndSameInput)
{
    const auto a = ObservationSource(1, 7);
    const auto b = ObservationSource(2, 7);
    EXPECT_FALSE(a->IsEqual(*b));
    EXPECT_TRUE(a->IsSameInput(*b));
    EXPECT_TRUE(b->IsSameInput(*a));

    auto clipped = ObservationSource(1, 7);
    clipped->Clipping()._max = 11.0;
    EXPECT_FALSE(a->IsEqual(*clipped));
    EXPECT_TRUE(a->IsNotEqual(*clipped));
    auto filtered = ObservationSource(1, 7);
    filtered->Filtering()._filter_type = 3;
    EXPECT_FALSE(a->IsEqual(*filtered));

    auto nan = ObservationSource(1, 7);
    // NaN is not equal to itself, so a source that holds one differs even from its own clone.
    nan->Clipping()._min = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(nan->IsEqual(*nan->Clone()));

    const auto file = FileSource(1, 7, "p");
    EXPECT_FALSE(file->IsEqual(*a));
    EXPECT_FALSE(a->IsEqual(*file));
    // Observation 7 and node 7 share a number but not a type, and the comparison must refuse the
    // pair from either side.
    EXPECT_FALSE(a->IsSameInput(*file));
    EXPECT_FALSE(file->IsSameInput(*a));
    EXPECT_FALSE(file->IsEqual(*FileSource(1, 7, "P")));
    EXPECT_TRUE(file->IsSameInput(*FileSource(3, 7, "p")));
    EXPECT_FALSE(file->IsEqual(*FileSource(3, 7, "p")));
}

TEST(TideSources, PredicatesAndSearches)
{
    std::vector<std::unique_ptr<CTideSourceBase>> sources;
    EXPECT_EQ(FindTideSourceByNode(sources, 7), nullptr);

    sources.push_back(ObservationSource(1, 7));
    sources.push_back(FileSource(2, 7, "first"));
    sources.push_back(FileSource(3, 7, "second"));
    EXPECT_FALSE(uses_node(7)(sources[0]));
    EXPECT_FALSE(uses_observation(7)(sources[1]));
    // All three sources carry the number 7, so the type has to separate them. The search returns
    // the first match, index 1 and not 2, as a plain pointer while the list keeps ownership.
    EXPECT_EQ(FindTideSourceByNode(sources, 7), sources[1].get());
    EXPECT_EQ(FindTideSourceByObservation(sources, 7), sources[0].get());
    EXPECT_EQ(FindTideSourceByObservation(sources, 8), nullptr);
}

TEST(TideSources, PrintOut)
{
    std::ostringstream file;
    // The id is above the signed 32-bit maximum 2147483647, so printing it as a signed value would
    // show a negative number.
    FileSource(4000000000u, 12, "C:\\t.tid")->Print(file);
    EXPECT_EQ(file.str(), "===================\nCTideSourceBase\n_id: 4000000000\n"
                          "CTideSourceFile\n_node_id: 12\n_file_path: C:\\t.tid\n");

    std::ostringstream observation;
    ObservationSource(1, 2)->Print(observation);
    // Clipping and filtering do not appear in the text, although they take part in equality; equal
    // output does not prove equal sources.
    EXPECT_EQ(observation.str(), "===================\nCTideSourceBase\n_id: 1\n"
                                 "CTideSourceObservation\n_observation_id: 2\n");
}

} // namespace
