#pragma once
// Readers of the ZKF blocks that make the tree: groups with their children,
// icons and labels (points). Each takes an iterator over the block's payload.
#include "cad/model/cad_primitive.h"
#include "cad/zkf/zkf_file_iterator.h"

namespace Vyk::zkf {

// The blocks of a grup: children in block order (area, grup, icon, labl, line,
// pcld, tmsh), the name from layr, lwid, wkte, wktp, and attribute blocks.
// A child is in the group before its contents are read. Throws descend_error
// for a child block without the hierarchical flag, and every error of the
// block readers.
void read_group(file_iterator it, cad::group& g);

// Applies the one block where it stands to g, as read_group does. Throws as
// read_group; after an error the last child of g may be partly read.
void read_group_block(file_iterator& it, cad::group& g);

// The blocks of an icon: Colr (lcol), pos2, pos3, rad1, rad2 and attribute
// blocks. Throws unexpected_eof_error when a value crosses the end of the
// stream, and as file_iterator::header.
void read_icon(file_iterator it, cad::point_3d& point);

// The blocks of a label: Colr (fncl), pos2, pos3 and attribute blocks. Throws
// as read_icon.
void read_label(file_iterator it, cad::point_3d& point);

// Appends a new empty primitive of kind T to a group and returns it. Throws
// std::bad_alloc.
template <class T>
T& append_child(cad::group& g)
{
    auto* child = new T;
    g.children.push_back(child); // deletes the child should it throw
    return *child;
}

} // namespace Vyk::zkf
