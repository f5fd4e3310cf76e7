// Geodetic setups over any bytes: 3080 bytes (a shorter input zero-padded, a
// longer one cut) initialise a transformer with (-1, -1); then a few
// positions go through every pair of input and output types between the
// systems -2, 0 and 1, and the grid quantities and the record's counts are
// asked, and the set-up is named or its missing piece told as a receiver logs
// them. Nothing may throw, read out of bounds or hang.
#include "geodesy_legacy/geodetic_setup.h"
#include "geodesy_legacy/datum_trafo.h"
#include "geodesy_legacy/setup_report.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace geodetic_setup_fuzz {

void run(const std::uint8_t* data, std::size_t size)
{
    GeodeticSetup setup;
    if (data != nullptr)
        std::memcpy(setup.bytes.data(), data, std::min(size, setup.bytes.size()));
    (void)CountDatums(setup);
    (void)CountTransformations(setup);
    (void)IsHeightModelInUse(&setup);
    (void)setup.GetName();
    (void)setup.GetChartDatumModel().GetGeoidFile();
    for (int slot = 0; slot < GeodeticSetup::kDatumSlots; ++slot)
        (void)setup.GetDatum(slot).GetName();

    CDatumTrafo trafo(&setup, -1, -1);
    (void)DescribeGeodeticSetup(setup);
    (void)FindGeodeticSetupProblem(trafo);
    static const double positions[][3] = {
        {52.0, 4.0, 0.0}, {-33.9, 151.2, 40.0}, {500000.0, 5761720.0, 0.0}, {6378137.0, 0.0, 0.0}, {0.0, 0.0, 0.0}};
    static const int types[] = {0, 1, 2, 9};
    static const int systems[] = {-2, 0, 1};
    for (const auto& position : positions)
        for (int in : types)
            for (int out : types)
                for (int from : systems) {
                    double p[3] = {position[0], position[1], position[2]};
                    trafo.Convert(p, in, out, from, 0, false);
                    double q[3] = {position[0], position[1], position[2]};
                    trafo.Convert(q, in, out, 0, from, false);
                }
    const double grid[3] = {568743.4353, 5761720.7733, 0.0};
    (void)trafo.ConvertPoint(grid, 1, 0, false);
    double distance = 0.0, azimuth = 0.0;
    trafo.ConvertSegment(568743.4353, 5761720.7733, 0.0, 436125.4723, 6095461.2585, 0.0, distance, azimuth, 0, false);
    (void)trafo.GetScaleFactor(grid, 1, 1, 0, 0, false);
    (void)trafo.GetScaleFactor(grid, 1, 9, 0, 1, false);
}

} // namespace geodetic_setup_fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    geodetic_setup_fuzz::run(data, size);
    return 0;
}
