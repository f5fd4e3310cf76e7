/*
 * Finds the ZKF data of a file and builds primitives from it. The path loaders first ask
 * locate_zkf_range where the data lies, then open a stream and walk its top level with an
 * iterator; load_group goes on through read_blocks, while load_group_up_to_error applies the
 * blocks of each grup one at a time so that it can drop the child that failed. Identifiers are
 * made unique only after the walk, when the merged tree is in place. read_top_level works on an
 * open stream and returns a single primitive.
 */
#include "cad/zkf/zkf_load.h"

#include "cad/model/visitor_utilities.h"
#include "cad/xbc/xbc_container.h"
#include "cad/zkf/zkf_geometry.h"
#include "cad/zkf/zkf_group.h"

#include <new>

namespace Vyk::zkf {

namespace zkf_load_detail {

struct zkf_range
{
    std::int64_t start = 0;
    std::int64_t length = 0; // 0: to the end of the file
    bool has_zkf = true;
};

// Where the ZKF data lies: in the 1600 object under a leading 10640 object of
// a usable container, else the whole file. A container whose leading objects
// differ holds none.
zkf_range locate_zkf_range(const boost::filesystem::path& path)
{
    zkf_range range;
    XbcContainer container;
    if (container.OpenFile(path, "rb") != 0 || !XbcStatusUsable(container.ReadHeader()))
        return range;
    std::int64_t payload_size = 0;
    // The left side of || runs first, so the 10640 header is consumed before the header after it
    // is read. That second call also gives the payload size, and Tell below is taken only once
    // both headers are behind.
    if (container.ReadObjectHeader() != xbc_zkf_object_id ||
        container.ReadObjectHeader(&payload_size) != xbc_zkf_data_id) {
        range.has_zkf = false;
        return range;
    }
    range.start = container.Tell();
    range.length = payload_size;
    return range;
}

// Reads a primitive block of kind T (after descend) into a new primitive.
template <class T, class Reader>
std::unique_ptr<cad::primitive> read_new(file_iterator& it, Reader reader)
{
    auto p = std::make_unique<T>();
    reader(it.descend(), *p);
    return p;
}

} // namespace zkf_load_detail

void load_group(const boost::filesystem::path& path, cad::group& g)
{
    const zkf_load_detail::zkf_range range = zkf_load_detail::locate_zkf_range(path);
    if (!range.has_zkf)
        return;
    const std::unique_ptr<input_stream> stream = open_input_stream(path);
    read_blocks(file_iterator(*stream, range.start, range.length), g);
}

std::string load_group_up_to_error(const boost::filesystem::path& path, cad::group& g)
{
    std::string error;
    try {
        const zkf_load_detail::zkf_range range = zkf_load_detail::locate_zkf_range(path);
        if (!range.has_zkf)
            return error;
        const std::unique_ptr<input_stream> stream = open_input_stream(path);
        file_iterator it(*stream, range.start, range.length);
        for (const auto e = it.end(); it != e; it.advance()) {
            const block_header& header = it.header_to_end();
            if (header.tag != tag("grup") || !header.is_hierarchical())
                continue;
            file_iterator child = it.descend();
            for (const auto child_end = child.end(); child != child_end; child.advance()) {
                // With 3 children done, a failing fourth leaves 4 > 3 and is removed; a failing
                // attribute block leaves 3 and removes nothing. A nested grup counts as one child,
                // so an error deep inside it drops that whole grup.
                const std::size_t complete = g.children.size();
                try {
                    read_group_block(child, g);
                } catch (...) {
                    if (g.children.size() > complete)
                        g.children.pop_back();
                    throw;
                }
            }
        }
    } catch (const std::bad_alloc&) {
        // std::bad_alloc derives from std::exception, so its handler has to stand first, or the
        // next one would turn it into an error text.
        throw;
    } catch (const std::exception& e) {
        error = e.what();
        // An empty text means success to the caller, so an exception without a message needs a
        // text of its own.
        if (error.empty())
            error = "unknown read error";
    }
    cad::fix_ids(g);
    return error;
}

void read_blocks(file_iterator it, cad::group& g)
{
    for (const auto e = it.end(); it != e; it.advance()) {
        const block_header& header = it.header();
        if (header.tag == tag("grup") && header.is_hierarchical())
            read_group(it.descend(), g);
    }
    cad::fix_ids(g);
}

// A later primitive block replaces the one before it, and attributes go to the primitive held at
// that moment: for line, attribute, tmsh, attribute the result is the tmsh with the second
// attribute only.
std::unique_ptr<cad::primitive> read_top_level(input_stream& stream)
{
    using zkf_load_detail::read_new;
    std::unique_ptr<cad::primitive> current;
    file_iterator it(stream, 0, 0);
    for (const auto e = it.end(); it != e; it.advance()) {
        const block_header& header = it.header();
        switch (header.tag) {
        case tag("line"): current = read_new<cad::line>(it, read_line); break;
        case tag("pcld"): {
            const std::uint16_t flags = header.flags;
            current = read_new<cad::point_cloud>(
                it, [flags](file_iterator child, cad::point_cloud& p) { read_point_cloud(child, p, flags); });
            break;
        }
        case tag("tmsh"): current = read_new<cad::triangle_mesh>(it, read_triangle_mesh); break;
        case tag("labl"): current = read_new<cad::point_3d>(it, read_label); break;
        case tag("area"): current = read_new<cad::area>(it, read_area); break;
        case tag("grup"): current = read_new<cad::group>(it, read_group); break;
        case tag("icon"): current = read_new<cad::point_3d>(it, read_icon); break;
        default:
            if (current)
                read_attributes(header.tag, it, *current);
            break;
        }
    }
    return current;
}

} // namespace Vyk::zkf

namespace Vyk::cad {

// An error leaves the constructor as an exception, so no partly read group comes out of it.
group::group(const boost::filesystem::path& path)
{
    zkf::load_group(path, *this);
}

group::group(zkf::input_stream& stream, std::int32_t start, std::int64_t length)
{
    zkf::read_blocks(zkf::file_iterator(stream, start, length), *this);
}

} // namespace Vyk::cad
