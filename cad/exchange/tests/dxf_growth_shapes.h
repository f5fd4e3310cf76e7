#pragma once
// DXF files of the shapes whose import once took time growing with the square
// of the file, made at about a given size, for the tests and the benchmark.
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <numbers>
#include <string>

namespace Vyk::cad_exchange::growth_shapes {

// A file of one ENTITIES section.
inline std::string EntitiesFile(const std::string& entities)
{
    return "  0\nSECTION\n  2\nENTITIES\n" + entities + "  0\nENDSEC\n  0\nEOF\n";
}

// An MTEXT of chunks of 500 paragraph breaks ("\P") each.
inline std::string MTextOfParagraphBreaks(std::size_t bytes)
{
    std::string chunk = "  3\n";
    for (int i = 0; i < 500; ++i)
        chunk += "\\P";
    chunk += "\n";
    std::string chunks;
    while (chunks.size() < bytes)
        chunks += chunk;
    return EntitiesFile("  0\nMTEXT\n 10\n0\n 20\n0\n 40\n1\n" + chunks + "  1\nend\n");
}

// LWPOLYLINEs of one vertex, each with a vertex count of the file's groups.
inline std::string LwpolylinesCountedAsTheFile(std::size_t bytes)
{
    const std::size_t entities = bytes / 40, groups = entities * 4 + 4;
    std::string polylines;
    for (std::size_t i = 0; i < entities; ++i)
        polylines += "  0\nLWPOLYLINE\n 90\n" + std::to_string(groups) + "\n 10\n1\n 20\n2\n";
    return EntitiesFile(polylines);
}

// A SPLINE of many knots, then SPLINEs without a knot count of their own.
inline std::string SplinesWithoutTheirKnotCount(std::size_t bytes)
{
    const std::size_t knots = bytes / 20;
    std::string splines = "  0\nSPLINE\n 72\n" + std::to_string(knots) + "\n";
    for (std::size_t i = 0; i < knots; ++i)
        splines += " 40\n0.5\n";
    while (splines.size() < bytes)
        splines += "  0\nSPLINE\n";
    return EntitiesFile(splines);
}

// A LAYER table of many layers, each of a name of its own.
inline std::string LayerTable(std::size_t bytes)
{
    std::string layers;
    std::size_t count = 0;
    while (layers.size() < bytes)
        layers += "  0\nLAYER\n  2\nL" + std::to_string(++count) + "\n 70\n0\n 62\n7\n  6\nCONTINUOUS\n";
    return "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n 70\n" + std::to_string(count) + "\n" + layers +
           "  0\nENDTAB\n  0\nENDSEC\n" + EntitiesFile("");
}

// POINTs each on a layer of its own that the file has no table for.
inline std::string PointsOnLayersOfTheirOwn(std::size_t bytes)
{
    std::string points;
    for (std::size_t count = 1; points.size() < bytes; ++count)
        points += "  0\nPOINT\n  8\nL" + std::to_string(count) + "\n 10\n1\n 20\n2\n";
    return EntitiesFile(points);
}

// One LWPOLYLINE of vertex count groups only, as many as its groups.
inline std::string LwpolylineOfCountsOnly(std::size_t bytes)
{
    const std::size_t groups = bytes / 11;
    std::string counts;
    for (std::size_t i = 0; i < groups; ++i)
        counts += " 90\n" + std::to_string(groups - 1) + "\n";
    return EntitiesFile("  0\nLWPOLYLINE\n  8\n0\n" + counts);
}

// A HATCH of one loop of many vertices in half the file, then HATCHes
// without loops of their own.
inline std::string HatchesWithoutLoopsAfterOneOfManyVertices(std::size_t bytes)
{
    std::string hatches = "  0\nHATCH\n 91\n1\n 92\n2\n";
    for (int i = 0; hatches.size() < bytes / 2; ++i)
        hatches += " 10\n" + std::to_string(i % 100) + "\n 20\n" + std::to_string(i / 100) + "\n";
    while (hatches.size() < bytes)
        hatches += "  0\nHATCH\n";
    return EntitiesFile(hatches);
}

// One closed LWPOLYLINE of vertices on a circle of radius 10, clockwise.
inline std::string ClockwiseCircleLwpolyline(std::size_t bytes)
{
    const std::size_t count = bytes / 40;
    std::string vertices;
    for (std::size_t i = 0; i < count; ++i) {
        const double angle = -2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(count);
        char vertex[64];
        std::snprintf(vertex, sizeof vertex, " 10\n%.12f\n 20\n%.12f\n", 10.0 * std::cos(angle),
                      10.0 * std::sin(angle));
        vertices += vertex;
    }
    return EntitiesFile("  0\nLWPOLYLINE\n  8\n0\n 90\n" + std::to_string(count) + "\n 70\n1\n" + vertices);
}

} // namespace Vyk::cad_exchange::growth_shapes
