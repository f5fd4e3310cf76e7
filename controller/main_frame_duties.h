#pragma once
// What the controller's main window does besides drawing: its settings rows,
// the one-second tick that asks for Alive every fifth second, the reactions
// to the worker side's timer ids, the end of a socket reset 2.5 s after it
// began, and the order of closing.
#include "controller/tallyvane_doc.h"

#include <chrono>
#include <functional>

class CTallyvaneApp;

class CMainFrameDuties
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kTickId = 1;
    static constexpr int kAliveTicks = 5;
    static constexpr int kAliveCommand = 101;
    static constexpr int kCloseDisplayManagerId = 1000;
    static constexpr std::chrono::milliseconds kSocketResetTime{2500};

    // app may be null (tests): closing then stops no worker. Never fails.
    CMainFrameDuties(CTallyvaneDoc& document, CTallyvaneApp* app);

    // The creation's duties: the system-time privilege flag, then the
    // settings. Never fails.
    void OnCreate();
    // The controller-state rows, the log file when "WriteMessagesToFile" is
    // set, then the document's rows and the start-up set. Never fails.
    void LoadSettings();
    // The same rows back; false when a value could not be written.
    bool SaveSettings();

    // One timer id of the worker side, or kTickId. Never fails.
    void OnTimer(int id);
    // False for the ids OnTimer leaves to the views (a program without
    // views need not wake for them). Never fails.
    static bool ActsOnTimer(int id);
    // Runs a command through the document's enabling rule; a socket reset
    // begins the 2.5-s wait. False when it was not enabled. Never fails.
    bool ExecuteCommand(UINT id, Clock::time_point now = Clock::now());
    // Ends a socket reset 2.5 s after it began. Never fails.
    void Poll(Clock::time_point now = Clock::now());
    // The next time OnTimer(kTickId) or Poll has more to do than count, when
    // the next one-second tick is at nextTick: the tick that asks for Alive,
    // or the end of a socket reset if that comes first. A loop without views
    // may sleep until then and run the ticks it slept through. Never fails.
    Clock::time_point NextDue(Clock::time_point nextTick) const;

    // Writes the active-set file, deletes "Session.vyk" in the current
    // folder, stops the worker, saves the settings. False when the worker did
    // not end in time. Never fails otherwise.
    bool OnClose();

    // The window's own rows: saveFirst before the controller rows (record,
    // toolbars, panes), saveBetween between them and the document's (its two
    // flags). Either may be empty. Never fails.
    void SetFrameRows(std::function<bool()> saveFirst, std::function<bool()> saveBetween)
    {
        m_saveFirst = std::move(saveFirst);
        m_saveBetween = std::move(saveBetween);
    }
    CTallyvaneDoc& GetDocument() { return m_document; }

    int GetTickCount() const { return m_tickCount; }
    // Called with the caption whenever it changes. Never fails.
    void SetCaptionListener(std::function<void(const CString&)> listener) { m_captionListener = std::move(listener); }

private:
    CTallyvaneDoc& m_document;
    CTallyvaneApp* m_app;
    int m_tickCount = 0;
    CString m_lastCaption;
    bool m_resetPending = false;
    Clock::time_point m_resetStart{};
    std::function<void(const CString&)> m_captionListener;
    std::function<bool()> m_saveFirst;
    std::function<bool()> m_saveBetween;
};
