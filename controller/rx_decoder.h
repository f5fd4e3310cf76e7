#pragma once
// Turns what the server sends into the shared-memory buffers the display
// programs on this computer read (re-created under the server's names and
// layout), and into the controller's copy of the survey settings. Every byte
// it reads comes from the network: each block is checked against the payload
// before it is used, and a bad block is refused alone ("[E] Malformed block
// list in '%s' at offset %d") while the rest of the message is decoded.
#include "link/message_header.h"
#include "ipc/named_ipc_buffer.h"
#include "ipc/suite/event_settings_buffer.h"
#include "ipc/suite/grid_update_buffer.h"
#include "ipc/suite/session_buffer.h"
#include "ipc/suite/settings_buffers.h"
#include "platform/mfc/cmap.h"
#include "platform/mfc/cstring.h"
#include "projdb/header_list.h"
#include "survey/real_rect.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class CChildProcess;

class RxDecoder
{
public:
    struct sBlockWrp
    {
        std::int32_t blockId = 0;
        std::int32_t blockSize = 0;
        std::int32_t recordSize = 0;
    };
    struct sIpcBufferWrp
    {
        std::unique_ptr<CNamedIpcBuffer> buffer;
        std::vector<sBlockWrp> blocks; // in block-number order
    };

    // Opens the monitor settings, tide settings and grid update buffers as
    // writers (failures are left for the first message to report). Never
    // throws beyond std::bad_alloc.
    RxDecoder();
    ~RxDecoder();
    RxDecoder(const RxDecoder&) = delete;
    RxDecoder& operator=(const RxDecoder&) = delete;

    // Display Settings: keeps the payload, parses it into the controller
    // state, applies the units and sets up the geodesy. Never throws beyond
    // std::bad_alloc; malformed blocks are logged and skipped.
    void SetDisplaySettings(const std::uint8_t* payload, std::size_t size);
    // Every data or settings message except Display Settings and Result
    // Data. Never throws beyond std::bad_alloc: errors of the peer's bytes
    // are logged "[E] Unable to decode '%s': %s".
    void Store(int type, const std::uint8_t* payload, std::size_t size);
    // Writes a block list into the data buffers; sets *bundle to 1 when the
    // list holds block 111. Never throws beyond std::bad_alloc.
    void DecodeBlocks(int type, const std::uint8_t* payload, std::size_t size, int* bundle = nullptr);
    // Fills the child's settings buffer with the kept Display Settings blocks
    // in the server's order. Returns false when the buffer is missing or
    // cannot be locked; with no settings kept yet the buffer is left empty
    // and true returned. Never throws beyond std::bad_alloc.
    bool CopySettingsToChild(CChildProcess& child);
    // The same for a settings buffer given directly. Same failures.
    bool CopySettingsToBuffer(CNamedIpcBuffer& settingsBuffer);
    // True once a Display Settings payload is kept. Never fails.
    bool HasSettings() const;
    // A copy of the kept Display Settings payload. Throws std::bad_alloc only.
    std::vector<std::uint8_t> GetSettingsBytes() const;
    // Forgets every data buffer; the kept settings and fixed buffers stay.
    // Never fails.
    void Reset();
    // WM_TIMER to the main window (the controller's window sink). Never fails.
    static void PostToMainWindow(int id);

    // Data buffers, for tests and the views. Never fail.
    std::size_t GetDataBufferCount() const { return m_dataBuffers.size(); }
    CNamedIpcBuffer* FindDataBuffer(const CString& name) const;
    const CHdrList& GetHdrList() const { return m_hdrList; }

private:
    void ParseDisplaySettings();
    // False when the block's records or entries run past its data.
    bool ParseSettingsBlock(const BlockDescriptor& descriptor, const std::uint8_t* data, std::size_t dataSize);
    static void SetObjectKindFlag(std::int32_t kind);
    // Sizes, counts, block number and ring layout a data block may have.
    static bool IsSoundDataBlock(const BlockDescriptor& descriptor);
    // Index of the buffer's wrapper, -1 to skip the block, -2 to stop.
    int FindBuffer(const BlockDescriptor& descriptor);
    bool AddBufferBlock(CNamedIpcBuffer& buffer, const BlockDescriptor& descriptor);
    // Caller holds the buffer's lock. False when the data did not hold what
    // the descriptor claims (what it holds is written). Throws
    // std::out_of_range and the buffer layer's errors.
    bool WriteBlock(CNamedIpcBuffer& buffer, const BlockDescriptor& descriptor, const std::uint8_t* data,
                    std::size_t dataSize);
    void CopyCurrentRecord(const BlockDescriptor& descriptor, const std::uint8_t* data, std::size_t dataSize);
    void StoreSession(const std::uint8_t* payload, std::size_t size);
    void StoreSessionHistory(const std::uint8_t* payload, std::size_t size);
    void StoreSettingsBuffer(CSettingsIpcBuffer& buffer, const char* what, const std::uint8_t* payload,
                             std::size_t size);
    void StoreGridUpdate(const std::uint8_t* payload, std::size_t size);
    void StoreSharedDisplayFiles(const std::uint8_t* payload, std::size_t size);
    void StoreEventSettings(const std::uint8_t* payload, std::size_t size);
    void LogMalformed(int type, std::size_t offset);

    CHdrList m_hdrList;
    mutable std::mutex m_mutex; // the kept Display Settings and the children's copies
    std::vector<std::uint8_t> m_settingsBytes;
    bool m_hasSettings = false;
    // The last line logged about the geodetic set-up: a set-up sent again
    // unchanged is not logged again.
    CString m_setupReport;
    CByteArray m_sessionBytes;
    SessionBuffer m_sessionBuffer;
    CByteArray m_sessionHistoryBytes;
    SessionHistoryBuffer m_sessionHistoryBuffer;
    CMonitorSettingsBuffer m_monitorSettings;
    CTideSettingsBuffer m_tideSettings;
    CGridUpdateRectangleBuffer m_gridUpdate;
    CRealRect m_gridRect;
    CSharedDisplayFilesBuffer m_sharedDisplayFiles{true};
    std::unique_ptr<EventSettingsBuffer> m_eventSettings;
    std::vector<std::unique_ptr<sIpcBufferWrp>> m_dataBuffers;
    CMap<CString, const CString&, int, int> m_nameIndex;
};
