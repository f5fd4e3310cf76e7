/*
 * Checks the named memory segment: what the first opener and later ones find in it, how its
 * creation is serialised, and how a failure is reported. The content passed to the constructor
 * counts only for the opener that creates the segment, and a null pointer there means zeroed
 * memory.
 */
#include "ipc/shared_memory_segment.h"
#include "ipc/tests/ipc_test_support.h"
#include "platform/kernel/kernel_objects.h"

#include <future>
#include <thread>

namespace Vyk {
namespace {

namespace kernel = vyk::kernel;

class SharedMemorySegmentTest : public testing::FreshNamespace
{
};

TEST_F(SharedMemorySegmentTest, EmptySegmentHasNoView)
{
    SharedMemorySegment segment("EMPTY", 0, nullptr);
    EXPECT_EQ(segment.Data(), nullptr);
    // Closing twice, with the destructor still to come, must do no harm.
    segment.Close();
    segment.Close();
}

TEST_F(SharedMemorySegmentTest, LaterOpenerInAnotherProcessSeesTheFirstContent)
{
    const std::uint8_t first[4] = {1, 2, 3, 4};
    SharedMemorySegment segment("SEG", sizeof first, first);
    const pid_t child = testing::Fork([] {
        const std::uint8_t other[4] = {9, 9, 9, 9};
        // Offers different bytes for the existing segment. They must be ignored, so the child
        // expects the first opener's 1 and 4 at the two ends.
        SharedMemorySegment mine("SEG", sizeof other, other);
        const auto* bytes = static_cast<const std::uint8_t*>(mine.Data());
        return bytes[0] == 1 && bytes[3] == 4 ? 0 : 1;
    });
    EXPECT_EQ(testing::Join(child), 0);

    SharedMemorySegment zeroed("ZERO", 8, nullptr);
    EXPECT_EQ(static_cast<const std::uint8_t*>(zeroed.Data())[7], 0);
}

TEST_F(SharedMemorySegmentTest, CreationIsSerialisedByTheNamePlusCtorMux)
{
    // Created already owned by this thread, under the segment's name with CTOR_MUX appended:
    // X_MNGT gives X_MNGTCTOR_MUX.
    HANDLE creation = kernel::CreateMutex(true, "X_MNGTCTOR_MUX");
    // Needs a thread of its own, since a mutex does not block the thread that owns it.
    auto opened = std::async(std::launch::async, [] {
        SharedMemorySegment segment("X_MNGT", 8, nullptr);
        return segment.Data() != nullptr;
    });
    EXPECT_EQ(opened.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    kernel::ReleaseMutex(creation);
    EXPECT_TRUE(opened.get());
    kernel::CloseHandle(creation);
}

TEST_F(SharedMemorySegmentTest, FailureNamesTheSegment)
{
    // A name of 300 characters makes the creation fail, and the message must still carry it uncut.
    const std::string name(300, 'N');
    try {
        SharedMemorySegment segment(name, 16, nullptr);
        FAIL() << "no exception";
    } catch (const std::exception& error) {
        EXPECT_EQ(std::string(error.what()), "Could not create shared memory: " + name);
    }
}

} // namespace
} // namespace Vyk
