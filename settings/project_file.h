#pragma once
// The project settings file (".vkn"): an MFC archive that the suite's console
// writes and both programs read. ConsoleGlobalSettings is the block the file
// fills. Only the folder mask, the folders, the database file name, the S52
// palette, user, survey type, description and job number are used here; the
// values named by letters are carried so the file can be checked and written
// whole.
#include "platform/mfc/carchive.h"
#include "platform/mfc/cstring.h"
#include "platform/win/win_types.h"

#include <cstddef>
#include <cstdint>

inline constexpr BYTE VKN_FILE_VERSION = 11;
inline constexpr BYTE VKN_OLDEST_VERSION = 8;
inline constexpr int VKN_FIXED_TEXT_SIZE = 260;
inline constexpr int VKN_DESCRIPTION_SIZE = 2048;
inline constexpr int VKN_SCALE_GROUPS = 5;
inline constexpr int VKN_SCALES_PER_GROUP = 7;

// Default folder masks: mode 1 keeps some folders below the project when a
// secondary root is set; mode 0 keeps them all there.
inline constexpr DWORD VKN_FOLDER_MASK_MODE1 = 0x710A85B;
inline constexpr DWORD VKN_FOLDER_MASK_DEFAULT = 0xF9FFFFFF;

// File state of a loaded block.
enum eProjectFileState : int {
    eFileStateNewerVersion = 0,  // a version above the newest was refused
    eFileStateCurrent = 1,       // reset, or read from a current file
    eFileStateOlderVersion = 2,  // read from an older file
    eFileStateConverted = 3,     // read as current on request, or written
};

// One scale record: its in-memory image is what the file holds.
struct sScaleRecord {
    std::int32_t m_nValue = 0;
    BYTE m_padding1[4] = {};
    double m_dMin = -25.0;
    double m_dMax = 0.0;
    char m_szText[VKN_FIXED_TEXT_SIZE] = {};
    BYTE m_padding2[4] = {};
};
static_assert(offsetof(sScaleRecord, m_nValue) == 0);
static_assert(offsetof(sScaleRecord, m_padding1) == 4);
static_assert(offsetof(sScaleRecord, m_dMin) == 8);
static_assert(offsetof(sScaleRecord, m_dMax) == 16);
static_assert(offsetof(sScaleRecord, m_szText) == 24);
static_assert(offsetof(sScaleRecord, m_padding2) == 284);
static_assert(sizeof(sScaleRecord) == 288);

using ScaleTable = sScaleRecord[VKN_SCALE_GROUPS][VKN_SCALES_PER_GROUP];
static_assert(sizeof(ScaleTable) == 10080);

struct ConsoleGlobalSettings {
    std::int32_t m_nChoiceA = 0;
    std::int32_t m_nChoiceB = 2;
    std::int32_t m_nFlagQ = 0;
    std::int32_t m_nFlagD = 1;
    std::int32_t m_nNumberE = 24;
    std::int32_t m_nS52Palette = 1;
    std::int32_t m_nFlagF = 0;
    std::int32_t m_nFlagG = 1;
    std::int32_t m_nChoiceH = 0;
    std::int32_t m_nChoiceI = 0;
    std::int32_t m_nChoiceJ = 0;
    std::int32_t m_nOffsetK = 0;
    char m_szFixedText1[VKN_FIXED_TEXT_SIZE] = {};
    char m_szFixedText2[VKN_FIXED_TEXT_SIZE] = {};
    char m_szFixedText3[VKN_FIXED_TEXT_SIZE] = {};
    std::int32_t m_nFlagL = 1;
    ScaleTable m_scales;
    char m_szSurveyType[VKN_FIXED_TEXT_SIZE] = {};
    char m_szDescription[VKN_DESCRIPTION_SIZE] = {};
    std::int32_t m_nNumberM = 0;
    std::int32_t m_nFlagN = 1;
    CString m_strUserName;
    CString m_strSecondaryRootFolder;
    CString m_strSecondFolder;
    CString m_strDatabaseFileName;
    DWORD m_dwFolderMask = VKN_FOLDER_MASK_DEFAULT;
    std::int32_t m_nUnstored = -1;  // not in the file
    BYTE m_value16[16] = {};
    CString m_strJobNumber;
};

// Defaults: mode 1 takes the mode-1 folder mask, any other mode the default one.
void ResetConsoleGlobalSettings(ConsoleGlobalSettings& settings, int mode);

// Writes the current version; the file state becomes 3 unless it is 1.
void StoreConsoleGlobalSettings(CArchive& ar, const ConsoleGlobalSettings& settings, int& fileState);

// Reads versions 8 to 11 into the block; forceCurrent treats any version byte
// as 11. Throws CArchiveException*: badSchema ("File <path>") for another
// version, badIndex (the path) for a value out of range, endOfFile for a file
// that ends early. The file state is set from the version before any check;
// values read before an exception stay in the block.
void LoadConsoleGlobalSettings(CArchive& ar, ConsoleGlobalSettings& settings, int& fileState,
                               bool forceCurrent = false);
