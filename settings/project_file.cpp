/*
 * Resets, writes and reads the project settings block, which lives in a binary MFC archive.
 * Storing and loading walk the same field sequence by hand, so a change in one needs the same
 * change in the other. Fields that came with later versions are read only when the version byte
 * says they are there. Loading fills the caller's block directly and checks the ranges last, so a
 * caller that must not see half-read values passes in a copy.
 */
#include "settings/project_file.h"

#include <cstring>

namespace {

struct sRange {
    double min;
    double max;
};

// Whole day of 2006-01-01 in seconds since 1970.
constexpr sRange kTimeRange = {1136073600.0, 1136160000.0};

// A row is a scale group, a column a record within the group; column 3 is a time range in each
// row.
constexpr sRange kScaleDefaults[VKN_SCALE_GROUPS][VKN_SCALES_PER_GROUP] = {
    {{-25, 0}, {-2, 2}, {0, 1}, kTimeRange, {0, 10}, {-5, 5}, {0, 5}},
    {{0, 655}, {0, 10}, {0, 100}, kTimeRange, {0, 10}, {-5, 5}, {0, 5}},
    {{0, 655}, {0, 10}, {0, 100}, kTimeRange, {0, 10}, {-5, 5}, {0, 5}},
    {{0, 100}, {0, 1}, {0, 100}, kTimeRange, {0, 10}, {-5, 5}, {0, 5}},
    {{-128, 0}, {0, 1}, {-128, 0}, kTimeRange, {-128, 0}, {-128, 127}, {0, 5}},
};

// A fixed-size block is filled only as far as the file goes.
template <std::size_t N>
void ReadFixed(CArchive& ar, char (&field)[N])
{
    ar.Read(field, static_cast<UINT>(N));
}

// Written field by field, a record takes 4 + 4 + 8 + 8 + 260 + 4 = 288 bytes, the size of the
// struct, which is what lets the loader read the whole table with one call.
void WriteScaleRecord(CArchive& ar, const sScaleRecord& record)
{
    ar << record.m_nValue;
    ar.Write(record.m_padding1, sizeof record.m_padding1);
    ar << record.m_dMin << record.m_dMax;
    ar.Write(record.m_szText, sizeof record.m_szText);
    ar.Write(record.m_padding2, sizeof record.m_padding2);
}

bool InRange(std::int32_t value, std::int32_t low, std::int32_t high)
{
    return value >= low && value <= high;
}

// Both limits are allowed: m_nOffsetK passes at -12 and at 14 and fails at 15. m_nNumberE and
// m_nNumberM have no limits here.
bool AllInRange(const ConsoleGlobalSettings& s)
{
    return InRange(s.m_nFlagN, 0, 1) && InRange(s.m_nFlagF, 0, 1) && InRange(s.m_nFlagG, 0, 1) &&
           InRange(s.m_nFlagL, 0, 1) && InRange(s.m_nS52Palette, 0, 3) && InRange(s.m_nChoiceH, 0, 3) &&
           InRange(s.m_nChoiceI, 0, 3) && InRange(s.m_nChoiceA, -1, 14) && InRange(s.m_nFlagD, 0, 1) &&
           InRange(s.m_nFlagQ, 0, 1) && InRange(s.m_nChoiceB, 0, 12) && InRange(s.m_nChoiceJ, 0, 2) &&
           InRange(s.m_nOffsetK, -12, 14);
}

} // namespace

void ResetConsoleGlobalSettings(ConsoleGlobalSettings& settings, int mode)
{
    settings = ConsoleGlobalSettings{};
    // The record's own initialiser puts -25 into m_dMin; clearing the table first leaves only the
    // ranges set below, with the values, texts and padding at zero.
    std::memset(settings.m_scales, 0, sizeof settings.m_scales);
    for (int group = 0; group < VKN_SCALE_GROUPS; ++group)
        for (int index = 0; index < VKN_SCALES_PER_GROUP; ++index)
        {
            settings.m_scales[group][index].m_dMin = kScaleDefaults[group][index].min;
            settings.m_scales[group][index].m_dMax = kScaleDefaults[group][index].max;
        }
    settings.m_dwFolderMask = mode == 1 ? VKN_FOLDER_MASK_MODE1 : VKN_FOLDER_MASK_DEFAULT;
}

void StoreConsoleGlobalSettings(CArchive& ar, const ConsoleGlobalSettings& s, int& fileState)
{
    ar << VKN_FILE_VERSION;
    // The empty text keeps the place of a field that is no longer used; the loader reads it into a
    // local and drops it.
    ar << s.m_strSecondaryRootFolder << s.m_strSecondFolder << CString() << s.m_strDatabaseFileName;
    ar << static_cast<std::uint32_t>(s.m_dwFolderMask) << s.m_strUserName;
    ar << s.m_nFlagN << s.m_nFlagF << s.m_nFlagG << s.m_nChoiceI << s.m_nChoiceA << s.m_nS52Palette;
    ar << s.m_nFlagD << s.m_nFlagQ << s.m_nChoiceH << s.m_nChoiceB << s.m_nNumberE << s.m_nChoiceJ;
    ar << s.m_nOffsetK << s.m_nFlagL;
    // The file keeps the fixed texts in the order 1, 3, 2.
    ar.Write(s.m_szFixedText1, sizeof s.m_szFixedText1);
    ar.Write(s.m_szFixedText3, sizeof s.m_szFixedText3);
    ar.Write(s.m_szFixedText2, sizeof s.m_szFixedText2);
    for (const auto& group : s.m_scales)
        for (const auto& record : group)
            WriteScaleRecord(ar, record);
    ar.Write(s.m_szSurveyType, sizeof s.m_szSurveyType);
    ar.Write(s.m_szDescription, sizeof s.m_szDescription);
    ar << s.m_nNumberM;
    ar.Write(s.m_value16, sizeof s.m_value16);
    ar << s.m_strJobNumber;
    if (fileState != eFileStateCurrent)
        fileState = eFileStateConverted;
}

void LoadConsoleGlobalSettings(CArchive& ar, ConsoleGlobalSettings& s, int& fileState, bool forceCurrent)
{
    BYTE version = 0;
    ar >> version;
    if (forceCurrent)
    {
        // The byte is replaced before the version check, so a file marked 9 passes and is read
        // with the fields of versions 9, 10 and 11.
        version = VKN_FILE_VERSION;
        fileState = eFileStateConverted;
    }
    else
        fileState = version < VKN_FILE_VERSION   ? eFileStateOlderVersion
                    : version == VKN_FILE_VERSION ? eFileStateCurrent
                                                  : eFileStateNewerVersion;
    // The state is already set when this throws: version 12 leaves eFileStateNewerVersion with the
    // caller, version 7 leaves eFileStateOlderVersion.
    if (version < VKN_OLDEST_VERSION || version > VKN_FILE_VERSION)
    {
        CString text;
        text.Format("File %s", ar.m_strFileName.GetString());
        AfxThrowArchiveException(CArchiveException::badSchema, text);
    }

    CString obsolete;
    std::uint32_t mask = 0;
    ar >> s.m_strSecondaryRootFolder >> s.m_strSecondFolder >> obsolete >> s.m_strDatabaseFileName;
    ar >> mask >> s.m_strUserName;
    s.m_dwFolderMask = mask;
    ar >> s.m_nFlagN >> s.m_nFlagF >> s.m_nFlagG >> s.m_nChoiceI >> s.m_nChoiceA >> s.m_nS52Palette;
    ar >> s.m_nFlagD >> s.m_nFlagQ >> s.m_nChoiceH >> s.m_nChoiceB >> s.m_nNumberE >> s.m_nChoiceJ;
    ar >> s.m_nOffsetK >> s.m_nFlagL;
    ReadFixed(ar, s.m_szFixedText1);
    ReadFixed(ar, s.m_szFixedText3);
    ReadFixed(ar, s.m_szFixedText2);
    // The records' in-memory image is the file's (offsets asserted in the header).
    ar.Read(s.m_scales, static_cast<UINT>(sizeof s.m_scales));
    ReadFixed(ar, s.m_szSurveyType);
    ReadFixed(ar, s.m_szDescription);

    // The block may still hold another load's values, so a field the file is too old to have is
    // cleared first. A version 9 file gives m_nNumberM, a zeroed m_value16 and an empty job
    // number.
    s.m_nNumberM = 0;
    if (version >= 9)
        ar >> s.m_nNumberM;
    std::memset(s.m_value16, 0, sizeof s.m_value16);
    if (version >= 10)
        ar.Read(s.m_value16, sizeof s.m_value16);
    s.m_strJobNumber.Empty();
    if (version >= 11)
        ar >> s.m_strJobNumber;

    if (!AllInRange(s))
        AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
}
