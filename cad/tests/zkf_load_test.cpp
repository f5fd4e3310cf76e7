/*
 * Tests the ZKF loader, from raw block streams up to files and XBC containers. Most tests write
 * blocks with zkf_writer, load them into a cad::group through load_bytes or a saved file, and
 * inspect children, attributes and identifiers. error_of and load_error turn an exception into its
 * text, so damaged input can be checked by message. The later tests wrap the same drawings in
 * containers, patch the sizes stored there, and use allocation_watch to see that a claimed length
 * is not allocated before it is checked.
 */
#include "cad/model/cad_primitive.h"
#include "cad/tests/cad_test_support.h"
#include "cad/tests/zkf_test_writer.h"
#include "cad/zkf/zkf_attributes.h"
#include "cad/zkf/zkf_load.h"
#include "core/file_open_error.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zkf_load_test {

namespace cad = Vyk::cad;
namespace zkf = Vyk::zkf;
using cad_test_support::temp_folder;
using zkf::tag;
using zkf::test::payload;
using zkf::test::zkf_writer;

// A drawing with one named layer holding one line of one 2D segment.
std::string one_layer_drawing(const std::string& name = "Layer 1")
{
    zkf_writer w;
    w.begin(tag("grup"));
    w.block(tag("layr"), name);
    w.begin(tag("line"));
    w.block(tag("glin"), payload().put(0.0).put(0.0).put(3.0).put(4.0));
    w.end();
    w.end();
    return w.bytes();
}

// Parses straight from memory, without a file or container around the bytes; whatever the group
// constructor throws reaches the caller.
cad::group load_bytes(const std::string& bytes)
{
    zkf::memory_stream stream(bytes);
    return cad::group(stream, 0, 0);
}

std::string error_of(const std::string& bytes)
{
    // Catching by reference keeps the message of the concrete exception type, which the tests
    // compare word for word.
    try {
        load_bytes(bytes);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// The text of what loading the file throws, "" when it loads.
std::string load_error(const boost::filesystem::path& file)
{
    try {
        cad::group g(file);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

TEST(ZkfLoad, GroupWithLayerAndLine)
{
    temp_folder folder;
    const cad::group g(folder.save("a.zkf", one_layer_drawing()));
    EXPECT_EQ(g.name(), "Layer 1");
    ASSERT_EQ(g.children.size(), 1u);
    const auto* line = dynamic_cast<const cad::line*>(&g.children[0]);
    // Stops the test if the child is of another type, since the pointer is dereferenced right
    // after. The reference cast further down needs no such check because it throws on a mismatch.
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(line->segments.size(), 1u);
    const auto& segment = dynamic_cast<const cad::geom::line&>(line->segments[0]);
    ASSERT_EQ(segment.vertices.size(), 2u);
    EXPECT_EQ(segment.vertices[1].x, 3.0);
    EXPECT_EQ(segment.vertices[1].y, 4.0);
    // Both ids were 0: the line was renumbered.
    EXPECT_EQ(g.int_attributes.at(cad::next_free_id_key), 2);
    // 1 is the first identifier free beside the group's 0, which leaves 2 as the next free one.
    EXPECT_EQ(line->id, 1u);
}

TEST(ZkfLoad, TopLevelGroupsMergeInFileOrder)
{
    zkf_writer w;
    // Both top-level groups end up in one cad::group: their children are appended in file order,
    // and a later layer name replaces an earlier one.
    w.begin(tag("grup")).block(tag("layr"), "first").begin(tag("icon")).end().end();
    // Skipped: a grup without the hierarchical flag and a top-level line.
    w.block(tag("grup"), "not blocks");
    w.begin(tag("line")).block(tag("glin"), "").end();
    w.begin(tag("grup")).block(tag("layr"), "second").begin(tag("line")).end().block(tag("layr"), "").end();
    const cad::group g = load_bytes(w.bytes());
    // The second group ends with an empty layr block, which must not wipe out the name set before
    // it.
    EXPECT_EQ(g.name(), "second");
    ASSERT_EQ(g.children.size(), 2u);
    EXPECT_EQ(g.children[0].type(), 2);
    EXPECT_EQ(g.children[1].type(), 3);
}

TEST(ZkfLoad, EmptyLayerKeepsTheName)
{
    zkf_writer w;
    w.begin(tag("grup")).block(tag("layr"), "kept").block(tag("layr"), "").end();
    EXPECT_EQ(load_bytes(w.bytes()).name(), "kept");

    // With no earlier name to keep, the empty layr still creates the name attribute. That differs
    // from a group without any layr block.
    zkf_writer fresh;
    fresh.begin(tag("grup")).block(tag("layr"), "").end();
    const cad::group g = load_bytes(fresh.bytes());
    EXPECT_TRUE(g.has_text_attribute(cad::name_key));
    EXPECT_EQ(g.name(), "");
}

TEST(ZkfLoad, GroupOwnBlocks)
{
    zkf_writer w;
    w.begin(tag("grup"));
    w.block(tag("lwid"), payload().put(2.5));
    w.block(tag("wkte"), "WGS84");
    w.block(tag("wktp"), "PROJCS[]");
    // Colr and Size mean nothing to a group.
    w.short_block(tag("Colr"), payload().put_u32(0xFF0000FFu));
    w.short_block(tag("Size"), payload().put(500.0f));
    w.end();
    const cad::group g = load_bytes(w.bytes());
    EXPECT_EQ(g.double_attributes.at(tag("lwid")), 2.5);
    EXPECT_EQ(g.text_attributes.at(tag("wkte")), "WGS84");
    EXPECT_EQ(g.text_attributes.at(tag("wktp")), "PROJCS[]");
    // The Colr block must leave nothing behind, neither under its own tag nor converted to another
    // colour attribute.
    EXPECT_TRUE(g.color_attributes.empty());
}

TEST(ZkfLoad, AttributeBlocks)
{
    zkf_writer w;
    w.begin(tag("grup"));
    w.begin(tag("labl"));
    // Two tags are stored under a different key: ipre is found as icid and clsc as cscl, and the
    // old key must not exist as well.
    w.block(tag("ipre"), payload().put(std::int32_t{42}));
    w.block(tag("clsc"), "class");
    w.block(1401, payload().put(std::int32_t{-7}));
    w.block(tag("styl"), payload().put(std::int32_t{3}));
    w.block(tag("zka1"), payload().put(1.25));
    w.block(tag("lcol"), payload().put_u32(0x80FF0000u));
    w.block(tag("name"), "label");
    // Written after styl and with another value, so if this short block overwrote the attribute, 9
    // would be found instead of 3.
    w.short_block(tag("Styl"), payload().put_u8(9));
    w.short_block(tag("Idnr"), payload().put_u32(77));
    w.short_block(tag("Font"), std::string(6, 'f'));
    w.block(tag("unkn"), "ignored");
    w.end();
    w.end();
    const cad::group g = load_bytes(w.bytes());
    ASSERT_EQ(g.children.size(), 1u);
    const cad::primitive& label = g.children[0];
    EXPECT_EQ(label.int_attributes.at(tag("icid")), 42);
    EXPECT_FALSE(label.int_attributes.contains(tag("ipre")));
    EXPECT_EQ(label.text_attributes.at(tag("cscl")), "class");
    EXPECT_EQ(label.int_attributes.at(1401), -7);
    EXPECT_EQ(label.int_attributes.at(tag("styl")), 3);
    EXPECT_EQ(label.double_attributes.at(tag("zka1")), 1.25);
    EXPECT_EQ(label.color_attributes.at(tag("lcol")), cad::color_from_argb(0x80FF0000u));
    EXPECT_EQ(label.name(), "label");
    EXPECT_EQ(label.id, 77u);
    // Exactly icid, 1401 and styl. The identifier goes to the id field, and Styl, Font and the
    // unknown block add no integer attribute.
    EXPECT_EQ(label.int_attributes.size(), 3u);
}

TEST(ZkfLoad, CustomAttributes)
{
    // The same key twice in one block: the later value wins and a single entry remains.
    const std::string twice =
        payload().put_u32(2).put_counted("key").put_counted("one").put_counted("key").put_counted("two");
    zkf_writer w;
    w.begin(tag("grup"));
    w.begin(tag("icon")).block(tag("cstm"), twice).end();
    // A later cstm block replaces the set instead of adding to it, so a count of 0 removes both
    // entries of the block before.
    w.begin(tag("icon"))
        .block(tag("cstm"), payload().put_u32(2).put_counted("b").put_counted("2").put_counted("a").put_counted(""))
        .block(tag("cstm"), payload().put_u32(0))
        .end();
    // A cstm block with no payload at all, not even a count, clears the entries too and is no
    // error.
    w.begin(tag("icon"))
        .block(tag("cstm"), payload().put_u32(1).put_counted("x").put_counted("y"))
        .block(tag("cstm"), "")
        .end();
    w.end();
    const cad::group g = load_bytes(w.bytes());
    ASSERT_EQ(g.children.size(), 3u);
    ASSERT_EQ(g.children[0].custom_attributes.size(), 1u);
    EXPECT_EQ(g.children[0].custom_attributes.at("key"), "two");
    EXPECT_TRUE(g.children[1].custom_attributes.empty());
    EXPECT_TRUE(g.children[2].custom_attributes.empty());
}

TEST(ZkfLoad, CustomLengthsPastThePayloadAreRefused)
{
    // In order: a key length of 100 with three bytes left, a value length near the 32-bit maximum
    // with one byte left, a count of 4294967295 with a single entry present, and a payload of two
    // bytes where the count alone needs four.
    const std::string cases[] = {
        payload().put_u32(1).put_u32(100).put_bytes("abc"),
        payload().put_u32(1).put_counted("k").put_u32(0xFFFFFFF0u).put_bytes("v"),
        payload().put_u32(0xFFFFFFFFu).put_counted("k").put_counted("v"),
        payload().put_u16(1),
    };
    for (const auto& bytes : cases) {
        zkf_writer w;
        // The name block after the icon puts more bytes behind the bad payload. The length must
        // therefore be checked against the payload, as the end of the file is not yet reached.
        w.begin(tag("grup")).begin(tag("icon")).block(tag("cstm"), bytes).end().block(tag("name"), "after").end();
        // Has to exist before the load so that it sees the allocations made there; the limit below
        // is 1 MiB.
        cad_test_support::allocation_watch watch;
        EXPECT_EQ(error_of(w.bytes()), "file has an inconsistent internal structure");
        EXPECT_LT(watch.largest_allocation(), 1 << 20);
    }
}

TEST(ZkfLoad, IconAndLabelPositionsColoursAndRadii)
{
    zkf_writer w;
    w.begin(tag("grup"));
    w.begin(tag("icon"));
    w.block(tag("pos3"), payload().put(1.0).put(2.0).put(3.0));
    // The later position replaces the whole point. pos2 has no z, so z becomes 0 and does not stay
    // at the 3 from pos3.
    w.block(tag("pos2"), payload().put(4.0).put(5.0));
    // Colr holds one byte each for red, green, blue and alpha, scaled by 255: 51 becomes 0.2. On
    // an icon it is stored as lcol, on a label as fncl.
    w.short_block(tag("Colr"), payload().put_u8(255).put_u8(0).put_u8(51).put_u8(255));
    w.block(tag("rad1"), payload().put(1.5));
    w.block(tag("rad2"), payload().put(2.5));
    w.end();
    w.begin(tag("labl"));
    w.block(tag("pos3"), payload().put(1.0).put(2.0).put(3.0));
    w.short_block(tag("Colr"), payload().put_u8(0).put_u8(255).put_u8(0).put_u8(128));
    w.block(tag("rad1"), payload().put(1.5));
    w.end();
    w.end();
    const cad::group g = load_bytes(w.bytes());
    ASSERT_EQ(g.children.size(), 2u);
    const auto& icon = dynamic_cast<const cad::point_3d&>(g.children[0]);
    EXPECT_EQ(icon.position.x, 4.0);
    EXPECT_EQ(icon.position.y, 5.0);
    EXPECT_EQ(icon.position.z, 0.0);
    EXPECT_EQ(icon.color_attributes.at(tag("lcol")), (cad::color{1.0f, 0.0f, 0.2f, 1.0f}));
    EXPECT_EQ(icon.double_attributes.at(tag("rad1")), 1.5);
    EXPECT_EQ(icon.double_attributes.at(tag("rad2")), 2.5);
    const auto& label = dynamic_cast<const cad::point_3d&>(g.children[1]);
    EXPECT_EQ(label.position.z, 3.0);
    EXPECT_EQ(label.color_attributes.at(tag("fncl")), (cad::color{0.0f, 1.0f, 0.0f, 128.0f / 255.0f}));
    // rad1 is no attribute a label knows.
    EXPECT_TRUE(label.double_attributes.empty());
}

TEST(ZkfLoad, DuplicateIdentifiersAreRenumbered)
{
    zkf_writer w;
    w.begin(tag("grup"));
    w.begin(tag("icon")).short_block(tag("Idnr"), payload().put_u32(5)).end();
    // The first icon keeps 5, the second moves to the free 6, and 7 is recorded as the next free
    // identifier.
    w.begin(tag("icon")).short_block(tag("Idnr"), payload().put_u32(5)).end();
    w.end();
    const cad::group g = load_bytes(w.bytes());
    EXPECT_EQ(g.children[0].id, 5u);
    EXPECT_EQ(g.children[1].id, 6u);
    EXPECT_EQ(g.int_attributes.at(cad::next_free_id_key), 7);
}

TEST(ZkfLoad, ChildBlockWithoutHierarchicalFlagFails)
{
    zkf_writer w;
    // Inside a group a child block must be hierarchical, and a plain one is an error. At the top
    // level a plain grup is merely skipped.
    w.begin(tag("grup")).block(tag("line"), "").end();
    zkf::memory_stream stream(w.bytes());
    // Reading into an existing group, not through the constructor, keeps it available after the
    // exception so that its children can be counted.
    cad::group g;
    EXPECT_THROW(zkf::read_blocks(zkf::file_iterator(stream, 0, 0), g), zkf::descend_error);
    // The child was placed before its contents were read.
    EXPECT_EQ(g.children.size(), 1u);
}

TEST(ZkfLoad, NestingBeyondTheLimitFails)
{
    temp_folder folder;
    const auto nested = [](int levels) {
        zkf_writer w;
        for (int i = 0; i < levels; ++i)
            w.begin(tag("grup"));
        for (int i = 0; i < levels; ++i)
            w.end();
        return w.bytes();
    };
    // The limit itself is still allowed; one level more is refused.
    EXPECT_EQ(load_error(folder.save("ok.zkf", nested(zkf::max_nesting_depth))), "");
    EXPECT_EQ(load_error(folder.save("deep.zkf", nested(zkf::max_nesting_depth + 1))),
              "file has an inconsistent internal structure");
    // Ten bytes a level: a small file that would otherwise run the stack out.
    try {
        // 100000 levels come to about 1 MB of input. Only structure_error is caught here, so
        // another exception would fail the test.
        cad::group g(folder.save("deeper.zkf", nested(100000)));
        ADD_FAILURE() << "nesting accepted";
    } catch (const zkf::structure_error&) {
    }
}

TEST(ZkfLoad, FileErrors)
{
    temp_folder folder;
    const auto missing = folder.path() / "missing.zkf";
    try {
        cad::group g(missing);
        ADD_FAILURE() << "missing file loaded";
    } catch (const Vyk::file_open_error& e) {
        // The exception carries the path that could not be opened, not just a message.
        EXPECT_EQ(e.path, missing);
    }
    EXPECT_EQ(load_error(folder.save("text.zkf", "not a drawing")), "file stream does not start with a zkf header");
    EXPECT_EQ(load_error(folder.save("empty.zkf", "")), "file stream does not start with a zkf header");
    // Thirty bytes keep the file header but stop well inside the drawing, so the error is about
    // the end of the data and not about the header.
    const std::string cut = one_layer_drawing().substr(0, 30);
    EXPECT_EQ(load_error(folder.save("cut.zkf", cut)), "file stream ends unexpectedly");
}

TEST(ZkfLoad, ReadTopLevelKeepsTheLastPrimitive)
{
    zkf_writer w;
    // No primitive has been read yet that could take this name, so it is dropped.
    w.block(tag("name"), "before any primitive");
    w.begin(tag("line")).end();
    // Attribute blocks at the top level go to the primitive read last: this name goes to the line,
    // and the ones after the cloud go to the cloud, which then takes the line's place as the
    // result.
    w.block(tag("name"), "line");
    w.begin(tag("pcld"), 0x0003).block(tag("data"), payload().put(1.0).put(2.0).put(3.0)).end();
    w.block(tag("name"), "cloud");
    w.short_block(tag("Idnr"), payload().put_u32(4));
    zkf::memory_stream stream(w.bytes());
    const auto top = zkf::read_top_level(stream);
    ASSERT_NE(top, nullptr);
    const auto* cloud = dynamic_cast<const cad::point_cloud*>(top.get());
    ASSERT_NE(cloud, nullptr);
    EXPECT_EQ(cloud->points.size(), 1u);
    EXPECT_EQ(cloud->name(), "cloud");
    EXPECT_EQ(cloud->id, 4u);
    EXPECT_EQ(cloud->int_attributes.at(1021), 1);

    // Attributes without a primitive give a null pointer, not an empty primitive.
    zkf_writer only_attributes;
    only_attributes.block(tag("name"), "nobody");
    zkf::memory_stream attributes_stream(only_attributes.bytes());
    EXPECT_EQ(zkf::read_top_level(attributes_stream), nullptr);
}

// ZKF inside XBC containers

TEST(ZkfContainer, ZkfDataObjectIsLoaded)
{
    temp_folder folder;
    const auto file = folder.path() / "a.xbc";
    cad_test_support::write_xbc(file, one_layer_drawing("inside"));
    const cad::group g(file);
    EXPECT_EQ(g.name(), "inside");
    EXPECT_EQ(g.children.size(), 1u);
}

TEST(ZkfContainer, OtherObjectsGiveAnEmptyGroup)
{
    temp_folder folder;
    // Each layout has one of the two identifiers right and the other wrong. Both must match before
    // the payload is read as a drawing; otherwise the group stays empty and no error is raised.
    const cad_test_support::xbc_layout layouts[] = {
        {Vyk::xbc_zkf_object_id, 1501, true},
        {1500, Vyk::xbc_zkf_data_id, true},
    };
    for (const auto& layout : layouts) {
        const auto file = folder.path() / "other.xbc";
        cad_test_support::write_xbc(file, one_layer_drawing(), layout);
        const cad::group g(file);
        EXPECT_TRUE(g.children.empty());
        EXPECT_TRUE(g.text_attributes.empty());
        EXPECT_TRUE(g.int_attributes.empty());
    }
}

TEST(ZkfContainer, PayloadSizeZeroReadsToTheEndOfTheFile)
{
    temp_folder folder;
    const auto file = folder.path() / "open.xbc";
    // The end record is left out because size 0 means "up to the end of the file": its bytes would
    // otherwise be read as part of the drawing.
    const std::int64_t start =
        cad_test_support::write_xbc(file, one_layer_drawing("to the end"), {.end_record = false});
    cad_test_support::patch_xbc_sizes(file, start, 0, 0);
    const cad::group g(file);
    EXPECT_EQ(g.name(), "to the end");
    EXPECT_EQ(g.children.size(), 1u);
}

TEST(ZkfContainer, UnusableHeaderMeansABareFile)
{
    temp_folder folder;
    // A version word that starts with neither 2 nor 3: read whole as ZKF.
    const auto file = folder.path() / "v4.xbc";
    {
        // The inner scope destroys the writing container before the same file is opened for
        // reading.
        Vyk::XbcContainer x;
        ASSERT_EQ(x.OpenFile(file, "wb"), 0);
        const std::string header = "%% KRV 4.0 Binary\n%%\f\n";
        x.Write(header.data(), 1, header.size());
        x.BeginObject(Vyk::xbc_end_record_id, 1, 0);
    }
    Vyk::XbcContainer check;
    ASSERT_EQ(check.OpenFile(file, "rb"), 0);
    // Confirms that the container code itself rejects this header, so the message below comes from
    // the attempt to read the file as bare ZKF.
    ASSERT_EQ(check.ReadHeader(), 2);
    EXPECT_EQ(load_error(file), "file stream does not start with a zkf header");
}

TEST(ZkfContainer, AllocationWatchSeesLargeAllocations)
{
    cad_test_support::allocation_watch watch;
    const auto block = std::make_unique<std::vector<char>>(std::size_t{3} << 20);
    const std::int64_t largest = watch.largest_allocation();
    // A negative value means that nothing was measured. The upper limits in the other tests then
    // hold as well, so this test checks the watch only where it reports a size.
    if (largest >= 0) {
        EXPECT_GE(largest, std::int64_t{3} << 20);
    }
}

TEST(ZkfContainer, ClaimedPayloadLargerThanTheFileAllocatesNothing)
{
    // A grup and a layr whose lengths fit the claimed payload but not the file.
    zkf_writer w;
    // Only the header of the group is written by hand: tag, hierarchical flag and a length of
    // 0x7FFFFF00 with next to nothing behind it.
    w.raw(payload().put(tag("grup")).put_u16(1).put_u32(0x7FFFFF00u).bytes());
    // Three bytes of text under a claimed length of 0x7FFFF000. That is 3840 less than the group's
    // length, so the block fits its parent and the end of the file is what stops the read.
    w.block_with_length(tag("layr"), "abc", 0x7FFFF000u);
    temp_folder folder;
    // The first size is 240 above the group's length, so the group fits the payload; the 64-bit
    // size of 1 << 40 is patched in both rounds.
    for (const std::int32_t size32 : {0x7FFFFFF0, -1}) {
        const auto file = folder.path() / "huge.xbc";
        const std::int64_t start = cad_test_support::write_xbc(file, w.bytes());
        cad_test_support::patch_xbc_sizes(file, start, size32, std::int64_t{1} << 40);
        cad_test_support::allocation_watch watch;
        EXPECT_EQ(load_error(file), "file stream ends unexpectedly");
        EXPECT_LT(watch.largest_allocation(), 1 << 20);
    }
}

TEST(ZkfContainer, MemoryCopyBelowTheLimitAndTheFileAbove)
{
    temp_folder folder;
    // One layer padded with an unknown top-level block to an exact file size.
    const auto drawing_of_size = [](std::int64_t size) {
        std::string bytes = one_layer_drawing();
        // The 10 is the header of the padding block: four bytes of tag, two of flags and four of
        // length. Drawing, header and padding then add up to exactly the requested size.
        const auto padding = static_cast<std::uint32_t>(size - static_cast<std::int64_t>(bytes.size()) - 10);
        bytes += payload().put(tag("padd")).put_u16(0).put_u32(padding).bytes();
        bytes.resize(static_cast<std::size_t>(size), '\0');
        return bytes;
    };
    const auto at_limit = folder.save("limit.zkf", drawing_of_size(zkf::memory_copy_limit));
    const auto below = folder.save("below.zkf", drawing_of_size(zkf::memory_copy_limit - 1));
    // The limit is exclusive: a file of exactly memory_copy_limit bytes is read from disk, one
    // byte less is copied to memory.
    EXPECT_NE(dynamic_cast<zkf::file_stream*>(zkf::open_input_stream(at_limit).get()), nullptr);
    EXPECT_NE(dynamic_cast<zkf::memory_stream*>(zkf::open_input_stream(below).get()), nullptr);
    const cad::group from_file(at_limit);
    const cad::group from_memory(below);
    // Both kinds of stream must give the same group, with the padding block skipped.
    for (const cad::group* g : {&from_file, &from_memory}) {
        EXPECT_EQ(g->name(), "Layer 1");
        EXPECT_EQ(g->children.size(), 1u);
        EXPECT_EQ(g->int_attributes.at(cad::next_free_id_key), 2);
    }
}

} // namespace zkf_load_test
