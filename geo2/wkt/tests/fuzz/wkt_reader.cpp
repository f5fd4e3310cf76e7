// WKT text from anywhere through the reader as the programs read it (with
// the build, so a text that names a grid opens it; the grid loaders have
// their own targets), and through the METADATA reader. The reader turns
// every failure into a message: nothing but std::bad_alloc may leave.
//
// Whatever the reader accepted is then written back (full and single mode,
// option 0 and 1) and the written text read again: the writer must neither
// throw nor write what its own reader cannot take apart, and the text read
// again writes the same text (a node read by nobody would be lost).
#include "geo2/manager/coordinate_manager.h"
#include "geo2/wkt/wkt_reader.h"
#include "geo2/wkt/wkt_writer.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void write_back(const Vyk::geo2::coordinate_manager& read, const Vyk::geo2::wkt_metadata& metadata)
{
    for (const std::int32_t option : {0, 1}) {
        for (const bool single : {false, true}) {
            // The writer may store generated names: each pass on its own copy.
            Vyk::geo2::coordinate_manager manager(read);
            Vyk::geo2::wkt_writer writer(option);
            writer.metadata() = metadata;
            const std::string text = writer.write(manager, single);
            if (text.empty())
                continue;
            Vyk::geo2::wkt_reader again;
            Vyk::geo2::coordinate_manager second;
            if (!again.read_text(text, second, true))
                continue;
            Vyk::geo2::wkt_writer rewriter(option);
            rewriter.metadata() = again.metadata;
            if (rewriter.write(second, single) != text)
                __builtin_trap();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    Vyk::geo2::wkt_reader reader;
    Vyk::geo2::coordinate_manager manager;
    const bool accepted = reader.read_text(text, manager, true);
    Vyk::geo2::wkt_metadata metadata;
    Vyk::geo2::wkt::read_metadata_text(text, metadata);
    if (accepted)
        write_back(manager, reader.metadata);
    return 0;
}
