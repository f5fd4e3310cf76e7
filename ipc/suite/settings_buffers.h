#pragma once
// Holders of the suite's settings buffers: the monitor settings
// ("MONITOR_SETT", block 127), the tide settings ("TIDE_SETTINGS_BUFFER",
// block 130) and the shared display files ("SDF_BUFFER", block 139). Block 1
// of each holds one object's archive bytes (record size = their length,
// records filled 1); one process writes, any number read.
#include "core/serializable.h"
#include "core/vyk_time.h"
#include "ipc/named_ipc_buffer.h"
#include "platform/mfc/cstring.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The monitor and tide holders: closed, reader or writer.
class CSettingsIpcBuffer
{
public:
    enum eState : int
    {
        STATE_CLOSED = 1,
        STATE_READER = 2,
        STATE_WRITER = 3,
    };

    static constexpr UINT kInitialBlockSize = 1024;

    CSettingsIpcBuffer(const CString& name, int blockId);
    virtual ~CSettingsIpcBuffer() = default;
    CSettingsIpcBuffer(const CSettingsIpcBuffer&) = delete;
    CSettingsIpcBuffer& operator=(const CSettingsIpcBuffer&) = delete;

    void Close();
    bool OpenWriter();
    bool OpenReader();

    // Writer only: archives the object (flags 0) and publishes it stamped
    // with the time (to the millisecond).
    bool Write(const Vyk::ISerializable& object, const CVYKTime& time);
    // Writer only: publishes ready archive bytes.
    bool WriteBytes(const void* data, std::size_t length, const CVYKTime& time);

    // Reader only: reads and deserialises block 1 on every call; changed
    // tells whether a writer has been there since the last read.
    bool Read(Vyk::ISerializable& object, bool& changed);
    bool IsChanged();

    eState GetState() const { return m_state; }
    const CString& GetName() const { return m_name; }
    int GetBlockId() const { return m_blockId; }
    // The last bytes written or read.
    const std::vector<std::uint8_t>& GetBytes() const { return m_bytes; }

private:
    CString m_name;
    int m_blockId;
    eState m_state = STATE_CLOSED;
    std::unique_ptr<CNamedIpcBuffer> m_buffer;
    std::vector<std::uint8_t> m_bytes;
    std::int32_t m_lastCounter = 0;
};

class CMonitorSettingsBuffer : public CSettingsIpcBuffer
{
public:
    CMonitorSettingsBuffer() : CSettingsIpcBuffer("MONITOR_SETT", 127) {}
};

class CTideSettingsBuffer : public CSettingsIpcBuffer
{
public:
    CTideSettingsBuffer() : CSettingsIpcBuffer("TIDE_SETTINGS_BUFFER", 130) {}
};

// A holder whose role is fixed at construction; it opens at once.
class CSerializedIpcBuffer
{
public:
    CSerializedIpcBuffer(const CString& name, int blockId, bool writer);
    virtual ~CSerializedIpcBuffer() = default;
    CSerializedIpcBuffer(const CSerializedIpcBuffer&) = delete;
    CSerializedIpcBuffer& operator=(const CSerializedIpcBuffer&) = delete;

    void Close();
    bool OpenWriter();
    bool OpenReader();
    bool IsOpen() const { return m_buffer != nullptr; }
    bool IsWriter() const { return m_writer; }

    bool Write(const Vyk::ISerializable& object, const CVYKTime& time);
    bool WriteBytes(const void* data, std::size_t length, const CVYKTime& time);
    bool Read(Vyk::ISerializable& object, bool& changed);
    bool IsChanged();

    const std::vector<std::uint8_t>& GetBytes() const { return m_bytes; }

private:
    bool CanWrite() const { return m_buffer && m_writer; }
    bool CanRead() const { return m_buffer && !m_writer; }

    CString m_name;
    int m_blockId;
    bool m_writer;
    std::unique_ptr<CNamedIpcBuffer> m_buffer;
    std::vector<std::uint8_t> m_bytes;
    std::int32_t m_lastCounter = 0;
};

class CSharedDisplayFilesBuffer : public CSerializedIpcBuffer
{
public:
    explicit CSharedDisplayFilesBuffer(bool writer) : CSerializedIpcBuffer("SDF_BUFFER", 139, writer) {}
};
