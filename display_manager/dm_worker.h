#pragma once
// dmWorker: the display-manager step of the controller's worker thread. Each
// cycle (at most every 0.5 s) it reaps display programs that ended, folds
// their windows' changes into the active set, and, when the set's change
// counter moved, closes, starts and re-shows display programs until the
// running ones match the set. The derived worker supplies the document lock,
// the child commands, the active set and the program start. Windows are found
// and placed through the window placement service (platform/win), which on
// Linux finds none: nothing is then placed and nothing is written back.
#include "display_manager/display_set.h"
#include "core/vyk_time.h"
#include "ipc/child_process.h"
#include "platform/mfc/cstring.h"
#include "platform/win/win_types.h"

#include <cstdint>
#include <vector>

namespace dm
{
class CAvailableDisplays;
}

// One running (or starting) display program; zero-filled when made.
struct sDspEntry
{
    CChildProcess* child;
    char programFile[261];
    char programName[51];
    char title[51];
    char key[260];
    WINDOWPLACEMENT lastPlacement;
    RECT wantedRect;
    int anchorRight;
    int wantedState;
    int placementDone;
    int kind;
    // Set once this worker sent CMD_EXIT: its end is no close by the display's user.
    int exitSent;
};

// Adds the change under the key, or ORs its flags into the stored one and
// copies only the flagged items. Never fails.
void MergeLayoutChange(dm::DspLayoutMap& changes, const CString& key, const dm::CDspLayOut& change);

class dmWorker
{
public:
    dmWorker() = default;
    dmWorker(const dmWorker&) = delete;
    dmWorker& operator=(const dmWorker&) = delete;
    // Deletes every entry and its child-process object; the programs keep running.
    virtual ~dmWorker();

    // The document lock over the active set; false when it cannot be had.
    virtual bool Lock(const char* owner, int site, int flag) = 0;
    virtual void Unlock(const char* owner, int site, int flag) = 0;
    // Writes the command and waits for its acknowledgement (0: the default time-out).
    virtual void SendChildCommand(CChildProcess* child, eChildCommands command, DWORD timeoutMs) = 0;
    // Only used between Lock and Unlock.
    virtual dm::CSet* GetActiveSet() = 0;
    // Owns the entry from now on: starts its program and appends it to the
    // running list, or deletes it (also when FindEntry finds its key).
    virtual bool StartDisplay(sDspEntry* entry) = 0;

    // One cycle; does its work at most every 0.5 s of the monotonic clock.
    // Never fails: a lock that cannot be had skips the cycle's writes.
    void DMUpdate();
    // Milliseconds until DMUpdate's next cycle is due (0: now), for the
    // worker's wait. Never fails.
    int MsUntilNextCycle() const;
    // The first running entry whose key equals the entry's, ignoring case; null when none.
    sDspEntry* FindEntry(const sDspEntry* entry) const;
    // Removes entries whose program set its close event or ended; true when
    // changes is not empty. A program that closed by itself marks its display
    // inactive in changes; one this worker told to exit marks nothing, and
    // the next cycle compares the set again to start what it holds.
    bool ReapClosedDisplays(dm::DspLayoutMap& changes, DWORD waitMs);
    // Records windows that changed and places each new window once. Never fails.
    void CollectWindowPlacements(dm::DspLayoutMap& changes);
    // What must change for the running displays to match the set; true when anything.
    bool DiffSet(dm::DspLayoutMap& changes, const dm::CSet& set);
    // Sends CMD_EXIT, starts displays and passes show states on; a change
    // whose key does not parse, or is too long for an entry, is dropped with a
    // log line. False when a display's program did not start.
    bool ApplySetChanges(const dm::CSet& set, const dm::DspLayoutMap& changes);
    // Closes the active set's displays, restores its files from their backup
    // and starts the restored set; nothing when it has no backup or the lock
    // cannot be had. setsFolder ends with "\".
    void DMRestoreSet(const dm::CAvailableDisplays& available, const CString& setsFolder);

    const std::vector<sDspEntry*>& GetRunningDisplays() const { return m_running; }
    // The wall-clock time of the last cycle; invalid before the first.
    const CVYKTime& GetLastCycleTime() const { return m_lastCycleTime; }

protected:
    // Seconds of a monotonic clock, for the cycle interval; tests may replace it.
    virtual double MonotonicSeconds() const;
    // The wall clock, only recorded; tests may replace it.
    virtual CVYKTime WallClockNow() const;
    // Appends an entry that StartDisplay started.
    void AddRunningDisplay(sDspEntry* entry) { m_running.push_back(entry); }

private:
    // False when the program did not start (a key that can never start counts as done).
    bool FillAndStart(const dm::CSet& set, const CString& key);

    std::vector<sDspEntry*> m_running;
    int m_lastCounter = 0;
    // A start of the last comparison failed: it is tried again after a while.
    bool m_startFailed = false;
    double m_startFailedSeconds = 0.0;
    // A program this worker told to exit was reaped: a display the set holds
    // again (the set restored after a link loss, chosen again, ticked again)
    // starts without another counter move.
    bool m_ownExitReaped = false;
    CVYKTime m_lastCycleTime;
    double m_lastCycleSeconds = 0.0;
    bool m_cycled = false;
};
