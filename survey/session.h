#pragma once
// CSession: the running survey as the operator set it up: the lines loaded
// from line files, the ordered selection whose first record is the active
// line, the main lines, the additional terrains, the automatic-survey, fix,
// closure, replay and turning-track settings, the storage options and the
// counters that name recorded data. It crosses process boundaries as an MFC
// archive of schema 8.
#include "core/list_sink.h"
#include "platform/mfc/carchive.h"
#include "platform/mfc/carray.h"
#include "platform/mfc/cmap.h"
#include "platform/mfc/cstring.h"
#include "platform/mfc/csync.h"
#include "platform/mfc/ctime.h"
#include "survey/fix_def.h"
#include "settings/settings_provider.h"
#include "survey/auto_survey.h"
#include "survey/closure_replay_def.h"
#include "survey/session_line_sources.h"
#include "survey/survey_line.h"
#include "survey/terrain_def.h"
#include "survey/turning_track.h"

#include <cstdint>
#include <functional>
#include <string>

class CSurveyLineTransformation;

// Texts the session hands to its callers by resource id.
enum eSessionText : int
{
    IDS_SESSION_DIRECTION_PLANNING = 42282,
    IDS_SESSION_DIRECTION_SAME = 42283,
    IDS_SESSION_DIRECTION_OPPOSITE = 42284,
    IDS_SESSION_BEARINGS_INCONSISTENT = 42297,
    IDS_SESSION_BEARINGS_INCONSISTENT_OTHER_KINDS = 42298,
    IDS_SESSION_OTHER_KINDS = 42299,
    IDS_SESSION_NONAME = 42709,
};

// The English text of one of the ids above; empty for any other id.
CString GetSessionText(int id);

// Fills a choice list with the three direction choices of a next line.
int FillDirectionChoices(Vyk::IListSink& combo);

class CSession : public CCriticalSection
{
    DECLARE_SERIAL(CSession)

public:
    static constexpr int kSchema = 8;
    static constexpr int kMainLineSlots = 10;
    static constexpr int kTerrainSlots = 10;
    static constexpr int kMruLimit = 10;
    static constexpr int kPathChars = 256;

    // Bits of m_nContents: which groups an archive carries.
    enum eContents : int
    {
        CONTENTS_LINES = 1,
        CONTENTS_OPTIONS = 2,
        CONTENTS_FIX_CLOSURE = 4,
        CONTENTS_REPLAY = 8,
        CONTENTS_ALL = 0xFFFF,
    };

    // Bits of m_nOptions used here; the others are kept as they are.
    enum eOptions : int
    {
        OPTION_WATER_COLUMN = 4,
        OPTION_WING_LINES = 16,
        OPTION_FLS_RAW = 32,
        OPTION_SSS_RAW = 64,
    };

    // One selection record; 264 bytes in archives and settings.
    struct PRIORITY
    {
        std::int32_t nIndex;
        char szPath[kPathChars];
        std::int32_t nRecNo;
    };
    static constexpr int kPrioritySize = 264;

    // One main-line descriptor; 312 bytes in archives and settings, the
    // wing-offset distance at the unaligned offset 284.
    struct sAddMainLine
    {
        std::int32_t nKind;
        char szPath[kPathChars];
        std::int32_t nRecNo;
        char szName[16];
        std::int32_t nWingOffset;
        double dWingOffset;
        std::uint8_t reserved1[12];
        std::uint8_t reserved2[8];
    };
    static constexpr int kMainLineDescriptorSize = 312;

    static PRIORITY NewPriority();
    static sAddMainLine NewMainLineDescriptor();
    static void PriorityToBytes(const PRIORITY& record, std::uint8_t* bytes);
    static void PriorityFromBytes(const std::uint8_t* bytes, PRIORITY& record);
    static void DescriptorToBytes(const sAddMainLine& descriptor, std::uint8_t* bytes);
    static void DescriptorFromBytes(const std::uint8_t* bytes, sAddMainLine& descriptor);

    CSession();
    ~CSession() override;
    CSession(const CSession&) = delete;
    CSession& operator=(const CSession& other);

    void Reset();
    void Serialize(CArchive& ar) override;
    // True when the last Serialize ended on an archive error (which it keeps
    // from its caller); a store that failed left a truncated archive.
    bool SerializeFailed() const { return m_bSerializeFailed; }
    CSurveyLine* GetLine(int i) const;
    int GetLineCount() const { return static_cast<int>(m_Lines.GetSize()); }

    // Selection and active line
    void UpdateSelection();
    CSurveyLine* GetActiveLine();
    CSurveyLine* GetSecondSelectedLine();
    CSurveyLine* GetLastSelectedLine();
    double GetActiveLineBearing();
    CString GetActiveLineName();
    int GetActiveLineKind();
    PRIORITY GetSelection(int i) const;
    int GetSelectionCount() const { return static_cast<int>(m_Selection.GetSize()); }
    CSurveyLine* FindLine(const CString& path, int recno) const;
    CSurveyLine* FindLineByName(const CString& path, const CString& name) const;
    bool IsCurrentLineCopyOf(const CSurveyLine* line) const;
    void SelectLineByIndex(int i, bool front);
    int DeselectLineByIndex(int i);
    int SelectAll();
    void DeselectAll();
    int SelectLineById(int recno, const CString& path, bool front);
    int SelectLine(const CString& path, int recno, bool rotate);
    void SwapSelection(int i, int j);
    void RotateSelection(int k);
    int CycleSelection(bool forward);
    int SelectClosestLine(double x, double y);
    int AutoReverseActiveLine(double x, double y, double heading);
    void SortSelection(int key, bool ascending);
    int CheckSelectionBearings();
    // The first number in a text; 3.4028235e38 when it holds no digit.
    static double NumberInName(const CString& text);

    // Line files
    void SetLineFileReader(ISessionLineFileReader* reader) { m_pLineFileReader = reader; }
    int LoadLineFile(const CString& path, int select, int selectAlso);
    std::vector<CSurveyLine*> LoadZkfLineFile(const CString& path, bool select);
    int LoadDrawingLineFile(const CString& path, bool select, bool flagOnly);
    void AddLine(const CSurveyLine& line, int position);
    int UpdateLoadedLine(const CSurveyLine& line);
    void UnloadLineFile(const CString& path);
    bool ReloadLineFiles(int select, bool force);
    int IsLineFileLoaded(const CString& path) const;
    int IsLineFileChanged(const CString& path) const;
    int UpdateLineFileTime(const CString& path);
    void RemoveLineFileTime(const CString& path);
    int GetLineFiles(CStringArray* out) const;
    int GetMruFiles(CStringArray* out) const;
    void RemoveMruFile(const CString& path);
    void SetLineTransformation(CSurveyLineTransformation* transformation);
    CSurveyLineTransformation* GetLineTransformation() const { return m_pLineTransformation; }
    int TransformLine(CSurveyLine& line);
    int TransformAllLines();
    void TransformLineNames(const std::function<CString(const CString&)>& converter);
    int RebuildLinePolygons();
    CString GetAreaRuleLineNames(const CString& separator) const;

    // Key/value form
    // 0 (after a reset) when the store holds no "Version", else 1. Each list
    // ends at its stored count or at the first entry the store does not hold;
    // the MRU list keeps at most kMruLimit entries.
    int ImportSettings(ISettingsProvider& provider);
    void ExportSettings(ISettingsProvider& provider);
    void ExportStorageNaming(ISettingsProvider& provider) const;
    static int FillAutoSurveyTypes(Vyk::IListSink& combo);

    // Text export of the selected lines
    void ExportSelectedLines(const CString& path);

    // Terrain slots
    CTerrainDef& GetTerrain(int i);
    void SetTerrain(int i, const CTerrainDef& def);

    // Main lines
    void SetWingLineBuilder(IWingLineBuilder* builder) { m_pWingLineBuilder = builder; }
    void UpdateCurrentLine();
    CSurveyLine* GetMainLine(int i);
    CSurveyLine* GetPrimaryMainLine();
    sAddMainLine& GetMainLineDescriptor(int i);
    void SetMainLineDescriptor(int i, const sAddMainLine& descriptor);
    int CountLoadedMainLines() const;

    CSurveyLineTransformation* m_pLineTransformation = nullptr;
    int m_nSchema = kSchema;
    int m_nContents = 0;
    int m_nOptions = 0;
    int m_nSequenceNr = 1;
    CString m_strUserFormat;
    CAutoSurvey m_AutoSurvey;
    CFixDef m_FixDef;
    CReplayDef m_ReplayDef;
    CClosureDef m_ClosureDef;
    Vyk::TurningTrack::Settings m_TurningTrack;
    CArray<CSurveyLine*, CSurveyLine*> m_Lines;
    CArray<PRIORITY, const PRIORITY&> m_Selection;
    CMap<CString, const CString&, CTime, CTime> m_LineFiles;
    CStringArray m_MruFiles;
    CArray<sAddMainLine, const sAddMainLine&> m_AddMainLines;
    CArray<CSurveyLine, const CSurveyLine&> m_MainLines;
    CArray<CTerrainDef, const CTerrainDef&> m_Terrains;
    int m_nMaxWingLineOffset = 100;
    int m_nPredefinedStorageName = 3;
    int m_nUniqueCounter = 1;
    CSurveyLine m_CurrentLine;

private:
    void DeleteLines();
    void StoreBody(CArchive& ar);
    void LoadBody(CArchive& ar);
    void StoreLineGroup(CArchive& ar);
    void LoadLineGroup(CArchive& ar);
    CSurveyLine* CheckedSelectionLine(int record);
    CSurveyLine* LineOfRecord(int record) const;
    void RemoveLineAt(int index);
    void AppendNewLine(const CSurveyLine& line, bool selected);
    void StoreLineFileTime(const CString& path);
    void DropUnparsedLines(const CString& path, const std::vector<int>& recnos, bool consumeNotes);
    void ImportTerrains(ISettingsProvider& provider);

    ISessionLineFileReader* m_pLineFileReader = nullptr;
    IWingLineBuilder* m_pWingLineBuilder = nullptr;
    bool m_bSerializeFailed = false;
};

// Copies text into a fixed character field, cut to fit and terminated.
void CopyToField(char* field, int size, const CString& text);
