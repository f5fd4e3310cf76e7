#pragma once
// "GRID_UPDATE_RECTANGLE": the last 100 areas of the surface grid that were
// updated, each with its time, so that displays redraw only what changed.
// Block 1 (id 0, 2408 bytes), record 0: int32 N, int32 newest index (-1:
// none), N float64 Unix seconds, N rectangles of four float32 (left, top,
// right, bottom; y up).
#include "core/vyk_time.h"
#include "ipc/named_ipc_buffer.h"
#include "platform/mfc/cstring.h"
#include "platform/win/win_types.h"
#include "survey/real_rect.h"

#include <cstdint>
#include <memory>

struct sUpdateRectangle
{
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};
static_assert(sizeof(sUpdateRectangle) == 16);

// A ring of the last Size items with a time per slot.
template <class T, int Size>
struct CGPRingBuffer
{
    static constexpr int kSize = Size;

    std::int32_t count = 0;
    std::int32_t newest = -1;
    double times[Size]{};
    T items[Size]{};

    void Add(double time, const T& item)
    {
        if (count < Size)
            ++count;
        else if (newest == Size - 1)
            newest = -1;
        ++newest;
        times[newest] = time;
        items[newest] = item;
    }
    bool HasWrapped() const { return count >= Size && newest != Size - 1; }
};

class CGridUpdateRectangleBuffer
{
public:
    enum eState : int
    {
        STATE_CLOSED = 1,
        STATE_READER = 2,
        STATE_WRITER = 3,
    };

    static constexpr int kBlockId = 0;
    static constexpr int kRingSize = 100;
    static constexpr UINT kBlockSize = 8 + kRingSize * (8 + sizeof(sUpdateRectangle));
    static_assert(kBlockSize == 2408);

    CGridUpdateRectangleBuffer() = default;
    CGridUpdateRectangleBuffer(const CGridUpdateRectangleBuffer&) = delete;
    CGridUpdateRectangleBuffer& operator=(const CGridUpdateRectangleBuffer&) = delete;

    bool OpenWriter();
    bool OpenReader();
    void Close();

    // Writer only (else 0): adds the rectangle to the ring and publishes the
    // ring when the lock can be had; 1.
    int AddRectangle(const CVYKTime& time, const CRealRectBase& rectangle);

    // The union of the rectangles newer than `since`, up to the newest one;
    // all zero when there is none.
    CRealRectPosUp ReadUnion(const CVYKTime& since);

    eState GetState() const { return m_state; }
    const CString& GetName() const { return m_name; }

private:
    using Ring = CGPRingBuffer<sUpdateRectangle, kRingSize>;

    void Publish();
    void Fetch();

    const CString m_name{"GRID_UPDATE_RECTANGLE"};
    eState m_state = STATE_CLOSED;
    std::unique_ptr<CNamedIpcBuffer> m_buffer;
    Ring m_ring;
    SYSTEMTIME m_lastTime{};
    std::int32_t m_lastCounter = 0;
};

// (day - 40587) * 86400 + seconds; 0 for an invalid time.
double UnixSecondsOf(const CVYKTime& time);
