#pragma once
// CAutoSurvey: the rules by which recording starts, stops and splits
// automatically (by fix, distance, MP, time or area), the off-track window,
// the heading check, the area rules, and the backup settings it carries.
#include "platform/mfc/carchive.h"
#include "platform/mfc/cobject.h"
#include "platform/mfc/cstring.h"
#include "platform/win/win_types.h"
#include "settings/settings_provider.h"
#include "survey/backup_settings.h"
#include "survey/real_polygon.h"

#include <cstdint>
#include <vector>

// The area a rule refers to; the polygon comes from the matching route line.
struct sAreaWhere {
    CString file;
    CString line;
    std::int32_t id = 0;
    CRealPolygon area;
};

struct sAreaRule {
    std::int32_t what = 1;  // 0: not in use
    std::int32_t when = 0;
    sAreaWhere where;
    std::int32_t elseCode = 3;
    std::int32_t iParam = 0;
    double dParam = 0.0;
};

class CAutoSurvey : public CObject {
    DECLARE_SERIAL(CAutoSurvey)

public:
    enum eType : std::int32_t { TYPE_FIX = 1, TYPE_DISTANCE = 2, TYPE_MP = 3, TYPE_TIME = 4, TYPE_AREA = 5 };
    enum eSplitMode : std::int32_t { SPLIT_MANUAL = 0, SPLIT_TIME = 1, SPLIT_DB_SIZE = 2, SPLIT_DTM_SIZE = 3 };
    // Results of the state rules.
    enum eState : int { STATE_BEFORE = 0, STATE_RECORDING = 1, STATE_PAST = 2 };

    CAutoSurvey();
    void SetDefaults();
    void Copy(const CAutoSurvey& other);
    // Loading catches every archive failure and returns normally, keeping
    // what was read; LoadFailed then tells the enclosing archive to stop.
    // A failure while storing reaches the caller.
    void Serialize(CArchive& ar) override;
    bool LoadFailed() const { return m_loadFailed; }
    bool LoadSettings(ISettingsProvider& provider);
    void SaveSettings(ISettingsProvider& provider) const;

    int AddRule(const sAreaRule& rule);
    int GetRuleCount() const { return static_cast<int>(AreaRules.size()); }
    bool GetRule(int i, sAreaRule& out) const;
    bool AreAreaRulesEnabled() const { return (RuleFlags & 1u) != 0; }

    CString GetTypeName(int type = -1) const;
    CString GetSplitModeName(int mode = -1) const;
    static CString GetModeName(int index);
    CString GetSplitDescription(int mode = -1) const;

    int GetFixState(int fix, bool increasing) const;
    int GetDistanceState(double dStart, double dEnd) const;
    int GetMPState(double mp, bool increasing) const;
    int GetTimeState() const;
    bool IsWithinOfftrackWindow(double offtrack) const;
    bool IsHeadingAccepted(double lineBearing, double heading) const;
    void UpdateTimeWindow();
    double GetTimeWindowSeconds() const;
    bool IsSplitPeriodDue();
    void RestartSplitPeriod();

    std::int32_t Version;
    std::int32_t Type;
    std::int32_t LineBearingType;
    std::int32_t NextLineSelType;
    std::int32_t StartRecording;
    std::int32_t StopRecording;
    std::int32_t StartFix;
    std::int32_t StopFix;
    std::int32_t StartDSOL;
    std::int32_t StopDEOL;
    std::int32_t StartMP;
    std::int32_t StopMP;
    SYSTEMTIME StartTime;
    SYSTEMTIME StopTime;
    std::int32_t UseOfftrackWindow;
    std::int32_t OfftrackWindow;
    std::int32_t SelectNextLine;
    std::int32_t WaitSeconds;
    std::int32_t HeadingCheck;
    std::uint32_t RuleFlags;
    std::vector<sAreaRule> AreaRules;
    std::vector<sAreaWhere> AreaCandidates;
    std::int32_t AutoSplitMode;
    std::int32_t MaxSizeDb;
    std::int32_t MaxSizeDTM;
    std::int32_t MaxPeriodMin;
    std::int64_t LastSplitTime = 0;
    std::int32_t iReserved;
    CBackup Backup;

private:
    void Load(CArchive& ar);
    void Store(CArchive& ar);
    bool StopIgnored() const { return Type == TYPE_AREA; }

    bool m_loadFailed = false;
};
