#pragma once
// CClosureDef and CReplayDef: when a closure is active, and which part of
// the database a replay covers, each with its MFC archive and settings form.
#include "core/list_sink.h"
#include "core/vyk_time.h"
#include "platform/mfc/carchive.h"
#include "platform/mfc/cobject.h"
#include "platform/mfc/cstring.h"
#include "settings/settings_provider.h"

#include <cstdint>

// The closure criteria as its users read them; the Booleans are 0 or 1.
struct sClosureInfo {
    std::int32_t bAlwaysActive;
    std::int32_t bUseStartFix;
    std::int32_t nStartFix;
    std::int32_t bUseStopFix;
    std::int32_t nStopFix;
};

class CClosureDef : public CObject {
    DECLARE_SERIAL(CClosureDef)

public:
    enum eFlags : std::int32_t {
        FLAG_ALWAYS_ACTIVE = 0x1,
        FLAG_USE_FIX_CRITERIA = 0x2,
        FLAG_USE_START_FIX = 0x4,
        FLAG_USE_STOP_FIX = 0x8,
    };

    CClosureDef() { SetDefaults(); }
    void SetDefaults();
    void Copy(const CClosureDef& other);
    bool operator!=(const CClosureDef& other) const;
    // Errors reach the caller as CArchiveException*.
    void Serialize(CArchive& ar) override;
    // An import never leaves a closure active: the mode bits are cleared.
    bool LoadSettings(ISettingsProvider& provider);
    void SaveSettings(ISettingsProvider& provider) const;

    void GetInfo(sClosureInfo& out) const;
    void SetMode(int mode);
    void SetAlwaysActive(bool on);
    void SetUseFixCriteria(bool on);
    CString GetModeName(int index = -1) const;

    std::int32_t Version;
    std::int32_t StartClsFix;
    std::int32_t StopClsFix;
    std::int32_t Flags;
};

class CReplayDef : public CObject {
    DECLARE_SERIAL(CReplayDef)

public:
    enum eMode : std::int32_t {
        MODE_ENTIRE = 0,
        MODE_FIX_RANGE = 1,
        MODE_TIME_SPAN = 2,
    };

    CReplayDef();
    // The members from Version to Flags; the database range stays.
    void SetDefaults();
    void Copy(const CReplayDef& other);
    bool operator!=(const CReplayDef& other) const;
    // Errors reach the caller as CArchiveException*.
    void Serialize(CArchive& ar) override;
    bool LoadSettings(ISettingsProvider& provider);
    void SaveSettings(ISettingsProvider& provider) const;

    CString GetModeName(int index = -1) const;
    int FillModeList(Vyk::IListSink& comboBox) const;
    CString GetDescription(int mode = -1) const;
    void SetDatabaseRange(int firstFix, int lastFix, const CVYKTime& firstTime, const CVYKTime& lastTime);
    // Brings the limits into the database range; with resetMode a changed
    // limit of the active mode falls back to the entire database.
    void Validate(bool resetMode);
    bool IsModeAvailable(int mode) const;

    std::int32_t Version;
    std::int32_t Mode;
    std::int32_t From;
    std::int32_t To;
    std::int32_t FromFix;
    std::int32_t ToFix;
    CVYKTime FromTime;
    CVYKTime ToTime;
    std::int32_t Flags;
    std::int32_t DbFirstFix = 0;
    std::int32_t DbLastFix = 0;
    CVYKTime DbFirstTime;
    CVYKTime DbLastTime;

private:
    void ClearLimits();
};
