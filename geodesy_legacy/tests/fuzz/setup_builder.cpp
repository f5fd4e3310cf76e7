// The setup builder over any header records: the input is read as a header
// list's entry image, the setup is built from it silently and with messages,
// and a setup that builds is set up and converts one position. Nothing may
// throw, read or write outside a record, leak or hang.
#include "geodesy_legacy/datum_trafo.h"
#include "geodesy_legacy/geo_points.h"
#include "geodesy_legacy/geodetic_setup.h"
#include "geodesy_legacy/projection.h"
#include "projdb/header_list.h"

#include <cstddef>
#include <cstdint>

namespace setup_builder_fuzz {

void run(const std::uint8_t* data, std::size_t size)
{
    if (data == nullptr)
        return;
    for (int verbosity : {0, 1}) {
        // The build changes the records it reads: a fresh list each time.
        CHdrList headers;
        headers.LoadEntryImage(data, size, static_cast<std::uint32_t>(size / kHdrEntryImageSize));
        GeodeticSetup setup;
        if (CDatumTrafo::BuildSystemDefinition(2, &setup, &headers, nullptr, verbosity) == 0)
            continue;
        CDatumTrafo trafo;
        trafo.Initialize(&setup, -1, -1);
        double p[3] = {52.0, 4.0, 0.0};
        trafo.Convert(p, 0, 1, -2, 0, false);
    }
    ReleaseDefaultEllipsoid();
    ReleaseDefaultProjection();
}

} // namespace setup_builder_fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    setup_builder_fuzz::run(data, size);
    return 0;
}
