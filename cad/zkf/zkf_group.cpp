/*
 * Turns the blocks of a group into a tree of CAD primitives. read_group walks a payload block by
 * block and hands each block to read_group_block, which picks the reader by tag: a child block
 * gets a new primitive appended to the group and an iterator descended into its own payload, a
 * nested grup comes back to read_group, and tags without a case go to read_attributes. Icons and
 * labels go through one shared point reader.
 */
#include "cad/zkf/zkf_group.h"

#include "cad/zkf/zkf_attributes.h"
#include "cad/zkf/zkf_geometry.h"

namespace Vyk::zkf {

namespace zkf_group_detail {

// pos2 leaves z at 0; pos3 sets all three.
void read_position(file_iterator& it, std::uint32_t block_tag, cad::point_3d& point)
{
    if (block_tag == tag("pos2")) {
        const auto xy = it.read<vertex<double>>();
        point.position = vertex3d<double, double>{xy, 0.0};
    } else {
        point.position = it.read<vertex3d<double, double>>();
    }
}

// Icons and labels differ in the key of their colour and in the radii.
void read_point(file_iterator it, cad::point_3d& point, std::uint32_t colour_key, bool is_icon)
{
    for (const auto e = it.end(); it != e; it.advance()) {
        const std::uint32_t block_tag = it.header().tag;
        switch (block_tag) {
        case tag("Colr"): point.color_attributes[colour_key] = read_rgba_color(it); break;
        case tag("pos2"):
        case tag("pos3"): read_position(it, block_tag, point); break;
        case tag("rad1"):
        case tag("rad2"):
            // The radii of a label fall through to read_attributes, like a tag without a case;
            // only an icon stores them here, keyed by their own tags so that rad1 and rad2 stay
            // apart.
            if (is_icon) {
                point.double_attributes[block_tag] = it.read<double>();
                break;
            }
            [[fallthrough]];
        default: read_attributes(block_tag, it, point); break;
        }
    }
}

} // namespace zkf_group_detail

void read_icon(file_iterator it, cad::point_3d& point)
{
    zkf_group_detail::read_point(std::move(it), point, tag("lcol"), true);
}

void read_label(file_iterator it, cad::point_3d& point)
{
    zkf_group_detail::read_point(std::move(it), point, tag("fncl"), false);
}

void read_group(file_iterator it, cad::group& g)
{
    for (const auto e = it.end(); it != e; it.advance())
        read_group_block(it, g);
}

// Does not advance the iterator: moving on is the caller's part, which lets a caller put its own
// error handling around a single block.
void read_group_block(file_iterator& it, cad::group& g)
{
    const block_header& header = it.header();
    switch (header.tag) {
    case tag("area"): {
        auto& child = append_child<cad::area>(g);
        read_area(it.descend(), child);
        break;
    }
    case tag("grup"): {
        auto& child = append_child<cad::group>(g);
        read_group(it.descend(), child);
        break;
    }
    case tag("icon"): {
        auto& child = append_child<cad::point_3d>(g);
        read_icon(it.descend(), child);
        break;
    }
    case tag("labl"): {
        auto& child = append_child<cad::point_3d>(g);
        read_label(it.descend(), child);
        break;
    }
    case tag("line"): {
        auto& child = append_child<cad::line>(g);
        read_line(it.descend(), child);
        break;
    }
    case tag("pcld"): {
        // The flags stand in the header of the pcld block, not in the payload the child iterator
        // walks, so they are passed along separately.
        const std::uint16_t flags = header.flags;
        auto& child = append_child<cad::point_cloud>(g);
        read_point_cloud(it.descend(), child, flags);
        break;
    }
    case tag("tmsh"): {
        auto& child = append_child<cad::triangle_mesh>(g);
        read_triangle_mesh(it.descend(), child);
        break;
    }
    case tag("layr"): it.read_string(g.text_attributes[cad::name_key]); break;
    case tag("lwid"): g.double_attributes[tag("lwid")] = it.read<double>(); break;
    case tag("wkte"):
    // Each tag serves as its own key, so a wkte and a wktp text can stand side by side in one
    // group.
    case tag("wktp"): it.read_string(g.text_attributes[header.tag]); break;
    default: read_attributes(header.tag, it, g); break;
    }
}

} // namespace Vyk::zkf
