/*
 * Builds the bytes of a small ZKF drawing that holds a height model, for tests that need a real
 * file. A test fills the public fields of tin_model_file, and bytes() nests them as blocks: an
 * outer group, in it a layer group with the mesh and single points, and optionally a second layer
 * group with the areas. Nothing is checked, so unsound models can be written too.
 */
#pragma once
// ZKF TIN model files for the TIN tests, made with the CAD tests' writer.
#include "cad/tests/zkf_test_writer.h"
#include "core/vertex.h"
#include "cad/zkf/zkf_tags.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Vyk::geo2::test {

struct tin_model_ring
{
    std::vector<std::pair<double, double>> points;
    bool inner = false;
};

struct tin_model_file
{
    std::string tin_layer = "GEOIDPOINTS";
    std::vector<vertex3d<double, double>> vertices;
    std::vector<std::array<std::uint32_t, 3>> triangles;
    std::vector<vertex3d<double, double>> points;  // single points after the mesh
    bool with_areas = false;
    std::string area_layer = "GEOIDAREA";
    std::vector<std::vector<tin_model_ring>> areas;

    std::string bytes() const
    {
        using Vyk::zkf::tag;
        using Vyk::zkf::test::payload;
        Vyk::zkf::test::zkf_writer w;
        w.begin(tag("grup"));
        w.begin(tag("grup"));
        w.block(tag("layr"), tin_layer);
        // Without vertices and triangles the mesh block is left out entirely, which gives a file
        // of single points only.
        if (!vertices.empty() || !triangles.empty()) {
            w.begin(tag("tmsh"));
            payload v;
            for (const auto& p : vertices)
                v.put(p.x).put(p.y).put(p.z);
            w.block(tag("vtcs"), v.bytes());
            payload t;
            for (const auto& tri : triangles)
                t.put(tri[0]).put(tri[1]).put(tri[2]);
            w.block(tag("trgs"), t.bytes());
            w.end();
        }
        for (const auto& p : points) {
            w.begin(tag("icon"));
            w.block(tag("pos3"), payload().put(p.x).put(p.y).put(p.z));
            w.end();
        }
        w.end();
        if (with_areas) {
            w.begin(tag("grup"));
            w.block(tag("layr"), area_layer);
            for (const auto& a : areas) {
                w.begin(tag("area"));
                for (const auto& r : a) {
                    // A ring takes two blocks in this order: a flag byte, 1 for an inner ring,
                    // then its points. Repeated points are written as they stand.
                    w.block(tag("edge"), payload().put_u8(r.inner ? 1 : 0).bytes());
                    payload line;
                    for (const auto& [x, y] : r.points)
                        line.put(x).put(y);
                    w.block(tag("glin"), line.bytes());
                }
                w.end();
            }
            w.end();
        }
        // Closes the outer group; every begin needs its own end before the bytes are taken.
        w.end();
        return w.bytes();
    }
};

} // namespace Vyk::geo2::test
