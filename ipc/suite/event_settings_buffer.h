#pragma once
// The named buffer set "VEvtSettings" through which the event settings reach
// the display programs, laid out as the acquisition program lays out its own:
// block 1 (id 104) the 544-byte header, then per entry k, from block 2 + 4k,
// its second number (id 36, 4 bytes) and the MFC archives of its fire
// definitions (105), classes (106) and templates (107), each starting at
// 4096 bytes and grown to fit. Writers hold the set's exclusive lock from
// the first byte to the last, so readers see whole settings only.
#include "ipc/named_ipc_buffer.h"
#include "survey/event_settings.h"

#include <memory>

class EventSettingsBuffer
{
public:
    static constexpr const char* kName = "VEvtSettings";
    static constexpr int kHeaderBlockId = 104;
    static constexpr int kEntryNumberBlockId = 36;
    static constexpr int kFireDefsBlockId = 105;
    static constexpr int kClassesBlockId = 106;
    static constexpr int kTemplatesBlockId = 107;
    static constexpr UINT kCollectionBlockSize = 4096;

    explicit EventSettingsBuffer(const CString& name = kName) : m_name(name) {}
    EventSettingsBuffer(const EventSettingsBuffer&) = delete;
    EventSettingsBuffer& operator=(const EventSettingsBuffer&) = delete;

    // Owner side: makes the set and lays out a block group per entry of the
    // settings. True when the set is open (already, or now).
    bool Open(const CEventingWrapperVector& settings);
    // Publishes the settings; settings with more entries than the set has
    // block groups for get the missing groups first. Nothing is written when
    // the set cannot be opened or locked.
    void Write(const CEventingWrapperVector& settings);

    // Reader side: opens the set once, without owning it.
    bool OpenReader();
    // Reads the header and the entries the header counts (the entries' names
    // and first numbers do not travel through the set). False, with the
    // settings unchanged, when the set is absent, laid out otherwise, has a
    // block that does not lie inside the mapped segment (a damaged or
    // foreign writer) or holds an archive that does not load. Never throws.
    bool Read(CEventingWrapperVector& settings);

    bool IsOpened() const { return m_opened; }
    // Lets the set go (a later OpenReader opens it again). Never fails.
    void Close();

private:
    bool WriteEntries(const CEventingWrapperVector& settings);
    bool ReadEntries(CEventingWrapperVector& settings);
    bool LoadCollection(CObject& collection, int block);

    CString m_name;
    std::unique_ptr<CNamedIpcBuffer> m_buffer;
    bool m_opened = false;
};
