/*
 * Reads a TIN height model out of a drawing whose layers are groups in a tree. read_tin opens the
 * file, finds the TIN layer and the optional area layer by their configured names, and lets the
 * helpers collect vertices, triangles and boundary rings into local containers. The caller's
 * objects are replaced only after both layers have been read. Helpers report bad data by throwing,
 * and read_tin turns that into a logged warning and a false result. A prototype reaches the loader
 * registry through register_zkf_loader.
 */
#include "geo2/grids/zkf_loader.h"

#include "cad/model/cad_primitive.h"
#include "cad/model/geom_segments.h"
#include "core/vlog.h"
#include "geo2/grids/geo_settings.h"
#include "geo2/grids/loader_registry.h"

#include <boost/filesystem/path.hpp>

#include <cmath>
#include <exception>
#include <limits>
#include <stdexcept>

namespace Vyk::geo2 {

namespace zkf_loader_detail {

// The first group, depth-first (the root included), whose name is name.
const cad::group* find_named_group(const cad::group& g, const std::string& name)
{
    // The group itself is tested before its children, so an outer layer wins over a nested one of
    // the same name.
    if (g.name() == name)
        return &g;
    for (const cad::primitive& child : g.children) {
        const cad::group* sub = cad::as_group(&child);
        if (sub == nullptr)
            continue;
        if (const cad::group* found = find_named_group(*sub, name))
            return found;
    }
    return nullptr;
}

bool finite_vertex(const vertex3d<double, double>& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A ring vertex, dropped when it repeats the one before.
void append_ring_point(ring& r, const vertex<double>& p)
{
    if (!std::isfinite(p.x) || !std::isfinite(p.y))
        throw std::runtime_error("area vertex is not finite");
    // Consecutive segments share their joint: (0,0)-(1,0) followed by (1,0)-(1,1) gives three
    // points, not four. The comparison is exact, so points that nearly coincide are both kept.
    if (!r.points.empty() && r.points.back().x == p.x && r.points.back().y == p.y)
        return;
    r.points.push_back(p);
}

// Lines add all their vertices, while a curve adds only its start and end and so enters the ring
// as a straight chord. Heights are dropped, and segments of other types add nothing. Empty curves
// are skipped before their ends are asked for.
void append_segment(ring& r, const cad::geom::primitive& segment)
{
    if (const auto* l2 = dynamic_cast<const cad::geom::line*>(&segment)) {
        for (const auto& v : l2->vertices)
            append_ring_point(r, v);
    } else if (const auto* l3 = dynamic_cast<const cad::geom::line_3d*>(&segment)) {
        for (const auto& v : l3->vertices)
            append_ring_point(r, vertex<double>{v.x, v.y});
    } else if (const auto* c2 = dynamic_cast<const cad::geom::curve2_i*>(&segment)) {
        if (!c2->is_empty()) {
            append_ring_point(r, c2->start());
            append_ring_point(r, c2->end());
        }
    } else if (const auto* c3 = dynamic_cast<const cad::geom::curve3_i*>(&segment)) {
        if (!c3->is_empty()) {
            const auto s = c3->start();
            const auto e = c3->end();
            append_ring_point(r, vertex<double>{s.x, s.y});
            append_ring_point(r, vertex<double>{e.x, e.y});
        }
    }
}

void read_tin_group(const cad::group& g, tin_mesh& data)
{
    for (const cad::primitive& child : g.children) {
        if (const auto* mesh = dynamic_cast<const cad::triangle_mesh*>(&child)) {
            // Triangle indices count from the start of their own mesh, so they are moved by the
            // number of vertices already collected. After a first mesh of 4 vertices, triangle
            // (0,1,2) of the second is stored as (4,5,6).
            const std::size_t base = data.vertices.size();
            const std::size_t count = mesh->vertices.size();
            // Keeps every shifted index within 32 bits, so the casts below lose nothing.
            if (base + count > std::numeric_limits<std::uint32_t>::max())
                throw std::runtime_error("too many TIN vertices");
            for (const auto& v : mesh->vertices) {
                if (!finite_vertex(v))
                    throw std::runtime_error("TIN vertex is not finite");
                data.vertices.push_back(v);
            }
            for (const auto& t : mesh->triangles) {
                // Checked against this mesh's own count before the shift; otherwise an index of 4
                // in a mesh of 4 vertices could point into the next mesh.
                if (t[0] >= count || t[1] >= count || t[2] >= count)
                    throw std::runtime_error("TIN triangle index beyond its mesh");
                data.triangles.push_back({static_cast<std::uint32_t>(t[0] + base),
                                          static_cast<std::uint32_t>(t[1] + base),
                                          static_cast<std::uint32_t>(t[2] + base)});
            }
        } else if (const auto* point = dynamic_cast<const cad::point_3d*>(&child)) {
            // Single points and clouds add vertices without triangles, and they raise the base of
            // the meshes that follow.
            if (!finite_vertex(point->position))
                throw std::runtime_error("TIN vertex is not finite");
            data.vertices.push_back(point->position);
        } else if (const auto* cloud = dynamic_cast<const cad::point_cloud*>(&child)) {
            for (const auto& v : cloud->points) {
                if (!finite_vertex(v))
                    throw std::runtime_error("TIN vertex is not finite");
                data.vertices.push_back(v);
            }
        }
    }
}

void read_area_group(const cad::group& g, std::vector<area>& areas)
{
    for (const cad::primitive& child : g.children) {
        const auto* shape = dynamic_cast<const cad::area*>(&child);
        if (shape == nullptr)
            continue;
        area a;
        for (const cad::area_edge& edge : shape->edges) {
            // One ring per edge. append_ring_point compares only with the previous point, so a
            // repeated start at the end needs its own removal: (0,0), (1,0), (1,1), (0,0) is
            // stored as three points.
            ring r;
            r.is_hole = edge.inner;
            for (const auto& segment : edge.segments)
                append_segment(r, segment);
            // Rings close implicitly.
            if (r.points.size() > 1 && r.points.back().x == r.points.front().x &&
                r.points.back().y == r.points.front().y)
                r.points.pop_back();
            a.push_back(std::move(r));
        }
        areas.push_back(std::move(a));
    }
}

} // namespace zkf_loader_detail

void zkf_loader::register_prototype()
{
    auto& registry = loader_registry::instance();
    // An entry already stored under this name stays, so registering again changes nothing.
    for (const auto& name : registry.tin_loader_names())
        if (name == "zkf")
            return;
    registry.set_tin_loader("zkf", *this);
}

void zkf_loader::register_zkf_loader()
{
    zkf_loader prototype;
    prototype.register_prototype();
}

bool zkf_loader::read_tin(tin_data& data, std::vector<area>& areas)
{
    // Cleared first, so that each early return or exception leaves it false.
    loaded = false;
    try {
        const cad::group root{boost::filesystem::path(file_name())};
        const cad::group* tin_group = zkf_loader_detail::find_named_group(
            root, settings::get_string("geoid_layer_name", geoid_layer_name));
        // A missing TIN layer returns false without a log entry; only exceptions are logged.
        if (tin_group == nullptr)
            return false;
        tin_data read;
        zkf_loader_detail::read_tin_group(*tin_group, read);
        const cad::group* area_group = zkf_loader_detail::find_named_group(
            root, settings::get_string("area_layer_name", area_layer_name));
        std::vector<area> read_areas;
        if (area_group != nullptr)
            zkf_loader_detail::read_area_group(*area_group, read_areas);
        data = std::move(read);
        // Without an area layer, areas keeps what the caller passed in.
        if (area_group != nullptr)
            areas = std::move(read_areas);
        loaded = true;
        return true;
    } catch (const std::exception& error) {
        VLog::Write(0, VLog::Warning, "TIN model " + file_name() + " cannot be read: " + error.what());
    } catch (...) {
        VLog::Write(0, VLog::Warning, "TIN model " + file_name() + " cannot be read: unknown error");
    }
    return false;
}

} // namespace Vyk::geo2
