/*
 * Implements the primitives of the drawing tree: moving, deep copying, attribute lookup and the
 * accept half of the double dispatch. A walk starts with accept on a root; a group passes the
 * visitor on to its children in order, and every other kind makes one call to the visit method for
 * its own type. clone returns a new object that the caller owns, and copying a group clones its
 * whole subtree through new_clone.
 */
#include "cad/model/cad_primitive.h"

#include <algorithm>

namespace Vyk::cad {

primitive::primitive(primitive&& other) noexcept
    : int_attributes(std::move(other.int_attributes)), double_attributes(std::move(other.double_attributes)),
      color_attributes(std::move(other.color_attributes)), text_attributes(std::move(other.text_attributes)),
      custom_attributes(std::move(other.custom_attributes)), id(other.id)
{
}

primitive& primitive::operator=(primitive&& other) noexcept
{
    // Moving a map onto itself could lose its contents, so self-assignment returns early.
    if (this == &other)
        return *this;
    int_attributes = std::move(other.int_attributes);
    double_attributes = std::move(other.double_attributes);
    color_attributes = std::move(other.color_attributes);
    text_attributes = std::move(other.text_attributes);
    custom_attributes = std::move(other.custom_attributes);
    id = other.id;
    return *this;
}

// The result may point into the map's own storage, so inserting or erasing in double_attributes
// makes it invalid. A null fallback lets the caller tell a missing key from a stored value.
const double* primitive::find_double_attribute(std::uint32_t key, const double* fallback) const
{
    const auto found = double_attributes.find(key);
    return found == double_attributes.end() ? fallback : &found->second;
}

const color* primitive::find_color_attribute(std::uint32_t key, const color* fallback) const
{
    const auto found = color_attributes.find(key);
    return found == color_attributes.end() ? fallback : &found->second;
}

bool primitive::has_text_attribute(std::uint32_t key) const
{
    return text_attributes.contains(key);
}

// Returns a copy, so a temporary may be passed as the fallback.
std::string primitive::get_text_attribute(std::uint32_t key, const std::string& fallback) const
{
    const auto found = text_attributes.find(key);
    return found == text_attributes.end() ? fallback : found->second;
}

// The reference is to the stored text, or to the static one when there is no name; a stored one
// must not be kept across changes to text_attributes.
const std::string& primitive::name() const
{
    static const std::string empty_name;
    const auto found = text_attributes.find(name_key);
    return found == text_attributes.end() ? empty_name : found->second;
}

void primitive::set_custom_attributes(const std::map<std::string, std::string>& pairs)
{
    custom_map replacement;
    replacement.reserve(pairs.size());
    // The source is sorted and unique already, so each pair goes to the back.
    for (const auto& [key, value] : pairs)
        replacement.emplace_hint(replacement.end(), key, value);
    // The new map is built aside first, so if an allocation throws the old attributes are still
    // whole.
    custom_attributes = std::move(replacement);
}

group* group::clone() const
{
    return new group(*this);
}

void group::accept(visitor& v) const
{
    if (!v.enter_group(*this))
        return;
    for (const primitive& child : children)
        child.accept(v);
    v.leave_group(*this);
}

// enter_group runs before the loop begins, so children it adds or removes are taken into account.
// Once the loop runs, a visitor must not add to or remove from this group's list, since that would
// invalidate the iterators.
void group::accept(modifying_visitor& v)
{
    if (!v.enter_group(*this))
        return;
    for (primitive& child : children)
        child.accept(v);
    v.leave_group(*this);
}

point_3d* point_3d::clone() const
{
    return new point_3d(*this);
}

void point_3d::accept(visitor& v) const
{
    v.visit_point_3d(*this);
}

void point_3d::accept(modifying_visitor& v)
{
    v.visit_point_3d(*this);
}

line* line::clone() const
{
    return new line(*this);
}

void line::accept(visitor& v) const
{
    v.visit_line(*this);
}

void line::accept(modifying_visitor& v)
{
    v.visit_line(*this);
}

// Compares coordinates exactly, without a tolerance, and doesn't check the joints in between.
// (0,0)-(10,0), (10,0)-(10,10), (10,10)-(0,0) is closed; a last end at (0,0.001) would leave it
// open. A single segment counts when it ends at its own start.
bool line::is_closed() const
{
    const auto non_empty = [](const geom::primitive& segment) { return !segment.is_empty(); };
    const auto first = std::find_if(segments.begin(), segments.end(), non_empty);
    if (first == segments.end())
        return false;
    // This search can't fail, because the one from the front has found a non-empty segment.
    const auto last = std::find_if(segments.rbegin(), segments.rend(), non_empty);

    const auto* first_2d = dynamic_cast<const geom::curve2_i*>(&*first);
    const auto* last_2d = dynamic_cast<const geom::curve2_i*>(&*last);
    if (first_2d && last_2d) {
        const auto a = first_2d->start();
        const auto b = last_2d->end();
        return a.x == b.x && a.y == b.y;
    }
    const auto* first_3d = dynamic_cast<const geom::curve3_i*>(&*first);
    const auto* last_3d = dynamic_cast<const geom::curve3_i*>(&*last);
    if (first_3d && last_3d) {
        const auto a = first_3d->start();
        const auto b = last_3d->end();
        return a.x == b.x && a.y == b.y && a.z == b.z;
    }
    // One end is 2D and the other 3D, or a segment is of neither kind.
    return false;
}

area* area::clone() const
{
    return new area(*this);
}

// The visitor gets the area as a whole and goes through the edges itself if it needs them.
void area::accept(visitor& v) const
{
    v.visit_area(*this);
}

void area::accept(modifying_visitor& v)
{
    v.visit_area(*this);
}

// The channels start out empty instead of being copied, and clone, which uses this constructor,
// passes on the same result.
point_cloud::point_cloud(const point_cloud& other) : primitive(other), points(other.points) {}

point_cloud& point_cloud::operator=(const point_cloud& other)
{
    if (this == &other)
        return *this;
    primitive::operator=(other);
    points = other.points;
    // Channels left from before would belong to the points just replaced.
    byte_channels.clear();
    int_channels.clear();
    second_int_channels.clear();
    double_channels.clear();
    text_channels.clear();
    return *this;
}

point_cloud* point_cloud::clone() const
{
    return new point_cloud(*this);
}

void point_cloud::accept(visitor& v) const
{
    v.visit_point_cloud(*this);
}

void point_cloud::accept(modifying_visitor& v)
{
    v.visit_point_cloud(*this);
}

triangle_mesh* triangle_mesh::clone() const
{
    return new triangle_mesh(*this);
}

void triangle_mesh::accept(visitor& v) const
{
    v.visit_triangle_mesh(*this);
}

void triangle_mesh::accept(modifying_visitor& v)
{
    v.visit_triangle_mesh(*this);
}

group* as_group(primitive* p)
{
    return dynamic_cast<group*>(p);
}

const group* as_group(const primitive* p)
{
    return dynamic_cast<const group*>(p);
}

// Goes by the dynamic type, so a class derived from group counts as well.
bool is_group(const primitive* p)
{
    return as_group(p) != nullptr;
}

// Looks in the integer map alone; the same key in another map doesn't count.
bool has_klsi_attribute(const primitive& p)
{
    return p.int_attributes.contains(klsi_key);
}

} // namespace Vyk::cad
