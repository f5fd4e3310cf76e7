// Objects and records loaded from the blocks of a buffer whose data segment
// holds whatever another process left there.
#include "ipc/ipc_block_objects.h"
#include "ipc/tests/fuzz/raw_segment.h"

#include "core/serializable.h"
#include "platform/mfc/carray.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

// Loads by copying one string out of the archive, so the length it reads comes straight from the
// fuzzed bytes.
class FuzzTextRecord : public IBlockRecord
{
public:
    void serialize_to(Vyk::IArchive& archive, unsigned) const override { archive.WriteString(text); }
    void serialize_from(Vyk::IArchive& archive) override { archive.ReadString(text); }
    CVYKTime GetTime() const override { return {}; }
    std::int32_t GetTag1() const override { return 1; }
    std::int32_t GetTag2() const override { return 2; }
    std::int32_t GetTag3() const override { return 3; }

    std::string text;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ipc_fuzz::UseOwnNamespace("ipc_block_objects");
    // Both statics are built on the first call, after the namespace is set, so their shared
    // objects are created under the fuzz prefix and then reused for later inputs.
    static ipc_fuzz::RawSegmentWriter writer("FUZZOBJ");
    static CNamedIpcBuffer handle("FUZZOBJ", 0);
    if (!writer.Fill(data, size) || !handle.Lock())
        return 0;
    try {
        // The cap is applied before the cast: a claimed count of 0xFFFFFFFF gives 16 instead of a
        // negative int. Block numbers start at 1, so blocks 1 to 16 are then visited.
        const int count = static_cast<int>(std::min<std::uint32_t>(handle.Buffer().GetBlockCount(), 16));
        for (int block = 1; block <= count; ++block) {
            CByteArray object;
            LoadObjectFromIpcBlock(object, handle, block);
            FuzzTextRecord record;
            LoadRecordFromIpcBlock(record, handle, block);
            for (int r = 1; r <= 4; ++r)
                LoadRecordFromIpcRing(record, handle, block, r);
        }
    } catch (const std::exception&) {
        // The block count itself lies outside the segment.
    }
    // Reached after a throw as well, since the next Fill waits without a time limit for the
    // exclusive lock.
    handle.Unlock();
    return 0;
}
