/*
 * Keeps the running display programs and the active display set in agreement, in both directions.
 * A due cycle first gathers what happened to the windows (closed, moved, shown differently) and
 * writes it into the set; a cycle that changed nothing there may then compare the set with the
 * programs and start, close or re-show them. The set is read and changed under the lock, but
 * programs are started and closed from a copy after unlocking. m_running owns its entries and
 * their children and is used without a lock, so cycles and a restore must not overlap.
 */
#include "display_manager/dm_worker.h"

#include "core/desktop_helpers.h"
#include "core/time_conversions.h"
#include "core/vlog.h"
#include "display_manager/display_kinds.h"
#include "display_manager/set_storage.h"
#include "platform/kernel/kernel_objects.h"
#include "platform/win/window_placement.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace dm_worker_detail
{

constexpr double kCycleSeconds = 0.5;
// Spent per wait, not in total. ReapClosedDisplays may wait for the close event and then for the
// process of each entry, so two programs that ignore the exit command can take about 8 seconds.
constexpr DWORD kRestoreWaitMs = 2000;
// A display whose program did not start is tried again this much later, so a
// program that keeps failing is not started every cycle.
constexpr double kStartRetrySeconds = 5.0;
// The work area is shrunk by this much before the visibility test.
constexpr LONG kVisibleMargin = 10;

// The left and top edges count as inside, the right and bottom edges as outside.
bool PtInRectangle(const RECT& r, LONG x, LONG y)
{
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// Only the all-zero rectangle means that no position is stored; 5,5,5,5 has no size either but
// counts as a position.
bool IsEmptyRect(const RECT& r)
{
    return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0;
}

// Moves a rectangle lying on no monitor so that its top-left corner is at the
// centre of the nearest monitor's work area; the size is kept.
void MakeRectVisible(RECT& rect)
{
    RECT area;
    if (!GetNearestWorkArea(rect, area))
        return; // no monitor known: the program is given what the set holds
    // A work area of 0,0 to 1920,1040 gives 10,10 to 1910,1030, so a corner that only touches the
    // screen edge does not count as visible.
    const RECT inner{area.left + kVisibleMargin, area.top + kVisibleMargin, area.right - kVisibleMargin,
                     area.bottom - kVisibleMargin};
    const LONG cx = (rect.left + rect.right) / 2;
    const LONG cy = (rect.top + rect.bottom) / 2;
    // One corner or the centre inside the inner area is enough to leave the rectangle alone.
    if (PtInRectangle(inner, rect.left, rect.top) || PtInRectangle(inner, rect.right, rect.bottom) ||
        PtInRectangle(inner, cx, cy) || PtInRectangle(inner, rect.right, rect.top) ||
        PtInRectangle(inner, rect.left, rect.bottom))
        return;
    // The size must be taken before left and top are overwritten. With the work area 0,0 to
    // 1920,1040, a rectangle 3000,100 to 3400,400 becomes 960,520 to 1360,820.
    const LONG width = rect.right - rect.left;
    const LONG height = rect.bottom - rect.top;
    rect.left = (area.left + area.right) / 2;
    rect.top = (area.top + area.bottom) / 2;
    rect.right = rect.left + width;
    rect.bottom = rect.top + height;
}

// Cuts the text to size - 1 characters and always terminates it. size must be at least 1, since
// size - 1 would otherwise wrap around.
void CopyText(char* target, std::size_t size, const CString& text)
{
    const std::size_t length = std::min<std::size_t>(static_cast<std::size_t>(text.GetLength()), size - 1);
    std::memcpy(target, text.GetString(), length);
    target[length] = '\0';
}

// Compares with case, unlike FindEntry, and returns null when no program runs under the key.
sDspEntry* FindExact(const std::vector<sDspEntry*>& running, const CString& key)
{
    for (sDspEntry* entry : running) {
        if (key == entry->key)
            return entry;
    }
    return nullptr;
}

// Frees the child along with the entry; the caller must also drop the pointer from m_running.
void DeleteEntry(sDspEntry* entry)
{
    delete entry->child;
    delete entry;
}

} // namespace dm_worker_detail

// Adds a change to what is already noted for the key. Only fields whose flag is set are taken
// over, and the later value wins: state 3 followed by active = false leaves one change that
// carries both.
void MergeLayoutChange(dm::DspLayoutMap& changes, const CString& key, const dm::CDspLayOut& change)
{
    const auto it = changes.find(key);
    if (it == changes.end()) {
        changes.emplace(key, change);
        return;
    }
    dm::CDspLayOut& stored = it->second;
    stored.flags |= change.flags;
    if (change.flags & dm::DSP_LAYOUT_ACTIVE)
        stored.active = change.active;
    if (change.flags & dm::DSP_LAYOUT_STATE)
        stored.state = change.state;
    if (change.flags & dm::DSP_LAYOUT_RECT)
        stored.rect = change.rect;
}

// Frees the entries only; no CMD_EXIT is sent from here.
dmWorker::~dmWorker()
{
    for (sDspEntry* entry : m_running)
        dm_worker_detail::DeleteEntry(entry);
}

double dmWorker::MonotonicSeconds() const
{
    return static_cast<double>(PerformanceCounter()) / static_cast<double>(PerformanceFrequency());
}

CVYKTime dmWorker::WallClockNow() const
{
    return CurrentUtcTime();
}

int dmWorker::MsUntilNextCycle() const
{
    if (!m_cycled)
        return 0;
    const double left = dm_worker_detail::kCycleSeconds - (MonotonicSeconds() - m_lastCycleSeconds);
    // Rounded up, so that a caller sleeping this long does not wake just before the cycle is due:
    // 0.1234 s after the last cycle, 376.6 ms remain and 377 is returned.
    return left <= 0.0 ? 0 : static_cast<int>(std::ceil(left * 1000.0));
}

void dmWorker::DMUpdate()
{
    // The interval is kept on the monotonic clock: the wall clock is stepped
    // whenever time synchronisation sets it, also backwards.
    const double now = MonotonicSeconds();
    if (m_cycled && now - m_lastCycleSeconds < dm_worker_detail::kCycleSeconds)
        return;
    // Noted before the work starts, so cycles are spaced from start to start and one that fails to
    // get the lock also waits the full interval.
    m_cycled = true;
    m_lastCycleSeconds = now;
    m_lastCycleTime = WallClockNow();

    dm::DspLayoutMap changes;
    // A wait of 0 only polls, so a cycle is not held up by programs that are still running.
    ReapClosedDisplays(changes, 0);
    CollectWindowPlacements(changes);

    if (!Lock("dmWorker::DMUpdate", 1, 0))
        return;
    dm::CSet* set = GetActiveSet();
    if (!set) {
        Unlock("dmWorker::DMUpdate", 2, 0);
        return;
    }
    if (!changes.empty() && set->ApplyWindowLayouts(changes, true)) {
        // m_lastCounter is left as it was, so the raised counter makes a later cycle run the
        // comparison.
        set->IncrementChangeCounter();
        Unlock("dmWorker::DMUpdate", 3, 1);
        return; // the comparison waits for the next cycle
    }
    const dm::CSet copy = *set;
    Unlock("dmWorker::DMUpdate", 4, 0);

    const int counter = copy.GetChangeCounter();
    // Two cases need a comparison although the counter stands still. A program told to exit has
    // now gone, and its display may have been activated again meanwhile; or a start failed, say at
    // 100 s, and is retried in the first cycle at 105 s or later.
    const bool startsDue =
        m_ownExitReaped || (m_startFailed && now - m_startFailedSeconds >= dm_worker_detail::kStartRetrySeconds);
    if (counter == m_lastCounter && !startsDue)
        return;
    // Cleared only when a comparison really runs; the earlier returns leave it set for a later
    // cycle.
    m_ownExitReaped = false;
    dm::DspLayoutMap diff;
    bool allStarted = true;
    if (DiffSet(diff, copy)) {
        // A retry, or a look after a program this worker ended, only starts
        // what is missing; closes and show states went out with the counter's move.
        if (counter == m_lastCounter)
            std::erase_if(diff, [](const auto& item) {
                return !(item.second.flags & dm::DSP_LAYOUT_ACTIVE) || !item.second.active;
            });
        allStarted = ApplySetChanges(copy, diff);
    }
    // The counter is taken even when a start failed: that display alone is
    // tried again later, since the set will not move for it.
    m_lastCounter = counter;
    m_startFailed = !allStarted;
    if (m_startFailed)
        m_startFailedSeconds = now;
}

sDspEntry* dmWorker::FindEntry(const sDspEntry* entry) const
{
    for (sDspEntry* running : m_running) {
        if (CString(running->key).CompareNoCase(entry->key) == 0)
            return running;
    }
    return nullptr;
}

// Removes the entries of ended programs. The result tells whether changes holds anything,
// including what was merged before the call; the end of a program this worker closed shows only in
// m_ownExitReaped.
bool dmWorker::ReapClosedDisplays(dm::DspLayoutMap& changes, DWORD waitMs)
{
    for (auto it = m_running.begin(); it != m_running.end();) {
        sDspEntry* entry = *it;
        bool closed = false;
        DWORD result = WAIT_TIMEOUT;
        if (entry->child->WaitEvent(EVT_CLOSE, waitMs, &result) && result == WAIT_OBJECT_0) {
            entry->child->ResetEvent(EVT_CLOSE);
            closed = true;
        }
        // Catches a program that ended without signalling its close event, for example by
        // crashing.
        const HANDLE process = entry->child->GetProcessHandle();
        if (!closed && process && vyk::kernel::WaitForSingleObject(process, waitMs) == WAIT_OBJECT_0)
            closed = true;
        if (!closed) {
            ++it;
            continue;
        }
        // Only a program that closed by itself takes its display out of the
        // set: one this worker ended may belong to a set that holds it again.
        if (entry->exitSent)
            m_ownExitReaped = true;
        else
            MergeLayoutChange(changes, entry->key, dm::CDspLayOut(dm::DSP_LAYOUT_ACTIVE, false, 1));
        // Must come after the merge above, which still reads the entry's key.
        dm_worker_detail::DeleteEntry(entry);
        it = m_running.erase(it);
    }
    return !changes.empty();
}

void dmWorker::CollectWindowPlacements(dm::DspLayoutMap& changes)
{
    const auto service = win::GetWindowPlacementService();
    for (sDspEntry* entry : m_running) {
        const HANDLE window = entry->child->FindMainWindow();
        WINDOWPLACEMENT placement{};
        placement.length = sizeof(WINDOWPLACEMENT);
        // A program whose window is not there yet or is hidden is passed over and looked at again
        // in the next cycle.
        if (!window || !service->IsWindowVisible(window) || !entry->child->GetWindowPlacement(placement) ||
            placement.showCmd == 0)
            continue;
        // Without this test an unmoved window would hand the same values to the set in every
        // cycle.
        if (std::memcmp(&placement, &entry->lastPlacement, sizeof placement) == 0)
            continue;
        entry->lastPlacement = placement;
        MergeLayoutChange(changes, entry->key,
                          dm::CDspLayOut(dm::DSP_LAYOUT_STATE | dm::DSP_LAYOUT_RECT, false,
                                         static_cast<int>(placement.showCmd), placement.rcNormalPosition));
        // The position from the set is applied once, after the window has appeared; from then on
        // moves by the user are kept and flow back into the set.
        if (entry->placementDone)
            continue;
        WINDOWPLACEMENT wanted = placement;
        RECT& r = wanted.rcNormalPosition;
        const RECT& w = entry->wantedRect;
        // A fixed-size window keeps its own size and takes only the position. For a 300 by 200
        // window and a wanted 100,50 to 600,450 the result is 100,50 to 400,250, or 300,50 to
        // 600,250 when anchored right.
        if (IsFixedSizeKind(entry->kind)) {
            const LONG width = placement.rcNormalPosition.right - placement.rcNormalPosition.left;
            const LONG height = placement.rcNormalPosition.bottom - placement.rcNormalPosition.top;
            r.top = w.top;
            r.bottom = w.top + height;
            if (entry->anchorRight) {
                r.right = w.right;
                r.left = w.right - width;
            } else {
                r.left = w.left;
                r.right = w.left + width;
            }
        } else {
            r = w;
        }
        wanted.showCmd = static_cast<UINT>(entry->wantedState);
        if (entry->child->SetWindowPlacement(wanted))
            entry->placementDone = 1;
    }
}

// Lists what must happen to make the programs match the set, in three passes: programs to close,
// displays to start, show states to correct. It changes neither the set nor the programs.
bool dmWorker::DiffSet(dm::DspLayoutMap& changes, const dm::CSet& set)
{
    changes.clear();
    for (const sDspEntry* entry : m_running) {
        dm::CDspIdString id;
        id.Parse(entry->key);
        const dm::CDisplay* display = set.FindDisplay(id.title, id.kind);
        // A program is also closed when it belongs to a set of another name. Availability is not
        // looked at here, so it only prevents starts.
        if (id.setName != set.GetName() || !display || !display->active)
            MergeLayoutChange(changes, entry->key, dm::CDspLayOut(dm::DSP_LAYOUT_ACTIVE, false, 1));
    }
    for (const auto& [id, display] : set.GetDisplays()) {
        if (!display.active || !display.available)
            continue;
        const CString key = MakeRunningDisplayKey(set.GetName(), display.kind, display.title);
        // A program that was told to exit but has not ended still counts as running. Its display
        // is therefore started only after the entry has been reaped.
        if (!dm_worker_detail::FindExact(m_running, key))
            MergeLayoutChange(changes, key,
                              dm::CDspLayOut(dm::DSP_LAYOUT_ACTIVE | dm::DSP_LAYOUT_STATE, true, display.state));
    }
    for (const sDspEntry* entry : m_running) {
        dm::CDspIdString id;
        id.Parse(entry->key);
        const dm::CDisplay* display = set.FindDisplay(id.title, id.kind);
        // Uses the show state last collected; ApplySetChanges asks the window again before it
        // acts.
        if (display && display->active && id.setName == set.GetName() &&
            static_cast<int>(entry->lastPlacement.showCmd) != display->state)
            MergeLayoutChange(changes, MakeRunningDisplayKey(id.setName, id.kind, id.title),
                              dm::CDspLayOut(dm::DSP_LAYOUT_STATE, false, display->state));
    }
    return !changes.empty();
}

// Returns false only when StartDisplay failed, which is the case worth retrying.
bool dmWorker::FillAndStart(const dm::CSet& set, const CString& key)
{
    // A key that cannot start now never will: it counts as done.
    dm::CDspIdString id;
    id.Parse(key);
    if (id.kind == 0 || id.title.IsEmpty() || id.setName.IsEmpty())
        return true;
    // A cut key would never match its display again.
    if (key.GetLength() >= static_cast<int>(sizeof(sDspEntry::key))) {
        VLog::Print(1, "%s", ("Display not started, its key is too long: " + key).GetString());
        return true;
    }
    auto* entry = new sDspEntry{};
    dm_worker_detail::CopyText(entry->key, sizeof entry->key, key);
    dm_worker_detail::CopyText(entry->programFile, sizeof entry->programFile, GetDisplayKindProgram(id.kind, true));
    dm_worker_detail::CopyText(entry->programName, sizeof entry->programName, GetDisplayKindProgram(id.kind, false));
    dm_worker_detail::CopyText(entry->title, sizeof entry->title, id.title);
    entry->kind = id.kind;
    // Only noted here, because the window does not exist yet; CollectWindowPlacements applies the
    // rectangle and show state once it finds the window visible.
    if (const dm::CDisplay* display = set.FindDisplay(id.title, id.kind)) {
        entry->anchorRight = display->anchorRight ? 1 : 0;
        entry->wantedRect = display->rect;
        entry->wantedState = display->state;
    }
    if (dm_worker_detail::IsEmptyRect(entry->wantedRect))
        entry->placementDone = 1; // the program keeps the position it chooses
    else
        dm_worker_detail::MakeRectVisible(entry->wantedRect);
    if (StartDisplay(entry))
        return true;
    VLog::Print(1, "%s", ("Display not started, tried again later: " + key).GetString());
    return false;
}

// Carries out a DiffSet result: first the closes, then the starts, then the show states. Returns
// false if at least one start failed; the remaining displays are still tried.
bool dmWorker::ApplySetChanges(const dm::CSet& set, const dm::DspLayoutMap& changes)
{
    bool allStarted = true;
    for (const auto& [key, change] : changes) {
        if (!(change.flags & dm::DSP_LAYOUT_ACTIVE) || change.active)
            continue;
        if (sDspEntry* entry = dm_worker_detail::FindExact(m_running, key)) {
            // Marks the coming end as this worker's own, so that reaping does not switch the
            // display off in the set. The entry stays in m_running until then.
            entry->exitSent = 1;
            SendChildCommand(entry->child, CMD_EXIT, 0);
        }
    }
    for (const auto& [key, change] : changes) {
        if ((change.flags & dm::DSP_LAYOUT_ACTIVE) && change.active && !FillAndStart(set, key))
            allStarted = false;
    }
    for (const auto& [key, change] : changes) {
        if (!(change.flags & dm::DSP_LAYOUT_STATE))
            continue;
        sDspEntry* entry = dm_worker_detail::FindExact(m_running, key);
        WINDOWPLACEMENT placement{};
        placement.length = sizeof(WINDOWPLACEMENT);
        // A program started just above may have no window to ask yet; it gets its show state from
        // wantedState later.
        if (!entry || !entry->child->GetWindowPlacement(placement) ||
            static_cast<int>(placement.showCmd) == change.state)
            continue;
        // The placement just read is sent back with only the show command replaced, so the window
        // keeps its normal rectangle.
        placement.showCmd = static_cast<UINT>(change.state);
        entry->child->SetWindowPlacement(placement);
    }
    return allStarted;
}

// Closes the set's programs, puts the backup in place of its files, loads the set again and starts
// its displays. Without an active set or a backup nothing is changed.
void dmWorker::DMRestoreSet(const dm::CAvailableDisplays& available, const CString& setsFolder)
{
    if (!Lock("dmWorker::DMRestoreSet", 1, 0))
        return;
    dm::CSet* set = GetActiveSet();
    const CString name = set ? set->GetName() : CString();
    if (!set || !HasSetBackup(setsFolder, name)) {
        Unlock("dmWorker::DMRestoreSet", 2, 0);
        return;
    }
    // With every display inactive, DiffSet lists all running programs for closing and none for
    // starting.
    set->SetAllDisplaysActive(false);
    const dm::CSet closing = *set;
    dm::DspLayoutMap diff;
    const bool anyToClose = DiffSet(diff, closing);
    Unlock("dmWorker::DMRestoreSet", 3, 0);
    if (anyToClose) {
        ApplySetChanges(closing, diff);
        // Dropped on purpose: the set is about to be loaded again, so closes seen here must not be
        // written into it.
        dm::DspLayoutMap reaped;
        // Gives the programs time to end before the files are replaced. One that outlasts the wait
        // stays in m_running, and a later DMUpdate reaps it and then starts its display.
        ReapClosedDisplays(reaped, dm_worker_detail::kRestoreWaitMs);
    }

    RestoreSetFromBackup(setsFolder, name);

    if (!Lock("dmWorker::DMRestoreSet", 4, 0))
        return;
    // Fetched again, because the lock was released and the active set may have changed or gone.
    set = GetActiveSet();
    if (!set) {
        Unlock("dmWorker::DMRestoreSet", 5, 0);
        return;
    }
    // The name is appended without a separator, so setsFolder must already end with one.
    set->Load(setsFolder + name);
    // Has to come before DiffSet, which starts only displays marked available.
    set->UpdateAvailability(available);
    set->SetActive(true, false);
    set->IncrementChangeCounter();
    const dm::CSet restored = *set;
    // diff still holds the closes from above; DiffSet clears it first.
    const bool anyToStart = DiffSet(diff, restored);
    Unlock("dmWorker::DMRestoreSet", 6, 0);
    if (anyToStart)
        ApplySetChanges(restored, diff);
}
