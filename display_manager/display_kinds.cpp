/*
 * Translates display kind numbers into captions and program names and back, and builds and parses
 * the settings and layout file names that carry them. Kinds count from 1 and index kKindNames with
 * kind - 1, while 0 means no match in the reverse searches. File names are dot-separated fields,
 * so the parsers go by the number of fields. CAvailableDisplays::Build uses the same program names
 * to find what is installed, and its queries read the entries it stored.
 */
#include "display_manager/display_kinds.h"

#include "core/file_functions.h"
#include "core/string_arrays.h"

#include <array>

namespace display_kinds_detail
{

// One row of kKindNames. The order of the rows is the numbering: Navigation Display is the twelfth
// row and thus kind 12. A row inserted in the middle would renumber the kinds after it, and a
// missing row would compile but leave null names at the end.
struct sKindNames
{
    const char* caption;
    const char* program;
};

// Program names are the captions without blanks; kind 31 lives in "x64".
constexpr std::array<sKindNames, DISPLAY_KIND_LAST> kKindNames{{
    {"Alert Display", "AlertDisplay"},
    {"Alpha Numerical Display", "AlphaNumericalDisplay"},
    {"Analog Display", "AnalogDisplay"},
    {"Bulls Eye Display", "BullsEyeDisplay"},
    {"Bundle Display", "BundleDisplay"},
    {"Computation Status Display", "ComputationStatusDisplay"},
    {"Echosounder Display", "EchosounderDisplay"},
    {"Generic Display", "GenericDisplay"},
    {"Gun QC Display", "GunQCDisplay"},
    {"Helmsman Display", "HelmsmanDisplay"},
    {"Horizon Display", "HorizonDisplay"},
    {"Navigation Display", "NavigationDisplay"},
    {"Node QC Display", "NodeQCDisplay"},
    {"Observation Physics Display", "ObservationPhysicsDisplay"},
    {"Observation QC Display", "ObservationQCDisplay"},
    {"Positioning System Display", "PositioningSystemDisplay"},
    {"Profile Display", "ProfileDisplay"},
    {"Raw Multibeam Display", "RawMultibeamDisplay"},
    {"Scatterplot Display", "ScatterplotDisplay"},
    {"Sidescan Image Display", "SidescanImageDisplay"},
    {"Skyplot Display", "SkyplotDisplay"},
    {"Swath System Display", "SwathSystemDisplay"},
    {"Timeplot Display", "TimeplotDisplay"},
    {"3D Error Ellipse Display", "3DErrorEllipseDisplay"},
    {"3D Grid Display", "3DGridDisplay"},
    {"SubBottom Display", "SubBottomDisplay"},
    {"3D Point Cloud Display", "3DPointCloudDisplay"},
    {"ADCP Display", "ADCPDisplay"},
    {"Survey Log Editor Display", "SurveyLogEditorDisplay"},
    {"Driver Opc UA Server", "DriverOpcUAServer"},
    {"Beta Surface Navigation Display", "x64\\BetaSurfaceNavigationDisplay"},
}};

bool IsKind(int kind)
{
    return kind >= DISPLAY_KIND_FIRST && kind <= DISPLAY_KIND_LAST;
}

// The file name after the last separator, "\" or "/".
CString FileNameOfPath(const CString& path)
{
    // ReverseFind gives -1 for an absent separator, so the larger result is the last separator of
    // either sort, and -1 means a bare file name.
    const int slash = std::max(path.ReverseFind('\\'), path.ReverseFind('/'));
    return slash < 0 ? path : path.Mid(slash + 1);
}

int SplitFileName(const CString& path, CStringArray& fields)
{
    // The folder is cut off first, since a dot in it would add fields and upset the counts that
    // the parsers test.
    return SplitString(FileNameOfPath(path).GetString(), fields, '.', false);
}

} // namespace display_kinds_detail

CString GetDisplayKindCaption(int kind)
{
    return display_kinds_detail::IsKind(kind) ? CString(display_kinds_detail::kKindNames[kind - 1].caption) : CString();
}

CString GetDisplayKindProgram(int kind, bool withExtension)
{
    CString name;
    if (display_kinds_detail::IsKind(kind))
        name = display_kinds_detail::kKindNames[kind - 1].program;
    // Added for an unknown kind too, which then gives the bare suffix instead of an empty name.
    if (withExtension)
        name += DISPLAY_PROGRAM_SUFFIX;
    return name;
}

int GetDisplayKindFromProgram(const CString& text)
{
    // Drops everything from the first dot, so "navigationdisplay.exe" gives kind 12; case is
    // ignored below.
    const int dot = text.Find('.');
    const CString name = dot < 0 ? text : text.Left(dot);
    for (int kind = DISPLAY_KIND_FIRST; kind <= DISPLAY_KIND_LAST; ++kind) {
        if (name.CompareNoCase(display_kinds_detail::kKindNames[kind - 1].program) == 0)
            return kind;
    }
    return 0;
}

int GetDisplayKindFromCaption(const CString& caption)
{
    for (int kind = DISPLAY_KIND_FIRST; kind <= DISPLAY_KIND_LAST; ++kind) {
        // Captions must match in case, unlike program names.
        if (caption == display_kinds_detail::kKindNames[kind - 1].caption)
            return kind;
    }
    return 0;
}

bool IsFixedSizeKind(int kind)
{
    return kind == 5 || kind == 6 || kind == 16;
}

bool HasLayoutFiles(int kind)
{
    return kind >= 26 && kind <= 31;
}

BYTE GetOfferedFlag(const BYTE* offeredFlags, int kind)
{
    // The flags are indexed by the kind itself, not by kind - 1, so the array needs
    // DISPLAY_KIND_LAST + 1 entries. A null array counts as nothing offered.
    return display_kinds_detail::IsKind(kind) && offeredFlags ? offeredFlags[kind] : 0;
}

CString MakeDisplaySettingsFileName(const CString& title, int kind)
{
    CString name;
    name.Format("Settings.%s.%s.xml", GetDisplayKindProgram(kind, false).GetString(), title.GetString());
    return name;
}

bool ParseDisplaySettingsFileName(const CString& path, CString& title, int& kind)
{
    CStringArray fields;
    // Settings.NavigationDisplay.Bridge.xml gives four fields with the title in fields[2].
    if (display_kinds_detail::SplitFileName(path, fields) != 4)
        return false;
    // Both outputs are written before the final check, so they may have changed even when the
    // result is false.
    title = fields[2];
    kind = GetDisplayKindFromProgram(fields[1]);
    return kind != 0 && !title.IsEmpty();
}

CString MakeSetSettingsFileName(const CString& setName)
{
    CString name;
    name.Format("Settings.Displays.%s.xml", setName.GetString());
    return name;
}

bool ParseSetSettingsFileName(const CString& path, CString& setName)
{
    CStringArray fields;
    // Settings.Displays.Survey.xml has four fields as well. The count alone decides, so the caller
    // has to know that the path names a set file.
    if (display_kinds_detail::SplitFileName(path, fields) != 4)
        return false;
    setName = fields[2];
    return true;
}

CString MakeLayoutFileName(const CString& title, int kind, const CString& layoutName)
{
    CString name;
    name.Format("Layout.%s.%s.%s.xml", GetDisplayKindProgram(kind, false).GetString(), title.GetString(),
                layoutName.GetString());
    return name;
}

bool ParseLayoutFileName(const CString& path, CString& title, int& kind, CString& layoutName)
{
    CStringArray fields;
    // The layout name adds a fifth field: Layout.ADCPDisplay.Bow.Wide.xml gives the title Bow and
    // the layout Wide.
    if (display_kinds_detail::SplitFileName(path, fields) != 5)
        return false;
    title = fields[2];
    layoutName = fields[3];
    kind = GetDisplayKindFromProgram(fields[1]);
    return kind != 0 && !title.IsEmpty();
}

void FindLayoutFiles(const CString& folder, int kind, const CString& title, CStringArray& out)
{
    CString pattern;
    // The dot before the star keeps a search for Bow from also finding the files of Bower.
    pattern.Format("Layout.%s.%s.*", GetDisplayKindProgram(kind, false).GetString(), title.GetString());
    // Kind 31's program name holds a folder: its files lie in "Layout.x64".
    const int slash = pattern.ReverseFind('\\');
    CString searchFolder = folder;
    if (slash >= 0) {
        searchFolder = folder + "\\" + pattern.Left(slash);
        pattern = pattern.Mid(slash + 1);
    }
    // Emptied before the folder test, so a missing folder gives an empty list instead of earlier
    // results.
    out.RemoveAll();
    if (IsDirectory(searchFolder))
        FindFilesRecursive(out, searchFolder, pattern, TRUE, TRUE);
}

namespace dm
{

void CAvailableDisplays::Build(IDisplayImageList& images, const BYTE* offeredFlags, const CString& programFolder)
{
    m_entries.clear();
    // The entries hold indexes into this list, so both are emptied together; a kept entry could
    // point to a wrong icon.
    images.Reset();
    for (int kind = DISPLAY_KIND_FIRST; kind <= DISPLAY_KIND_LAST; ++kind) {
        const CString path = programFolder + "\\" + GetDisplayKindProgram(kind, true);
        // No icon to read from a Linux program: an executable file is enough.
        if (IsDirectory(path) || !HasFileAccess(path, GENERIC_EXECUTE))
            continue;
        const int index = images.AddIcon(path);
        if (index < 0)
            continue;
        // An installed kind that is not offered is stored too: GetImageIndex still finds its icon,
        // while IsAvailable returns false.
        m_entries.push_back({kind, GetOfferedFlag(offeredFlags, kind) != 0, index});
    }
}

int CAvailableDisplays::GetImageIndex(int kind) const
{
    for (const sEntry& entry : m_entries) {
        if (entry.kind == kind)
            return entry.imageIndex;
    }
    return -1;
}

bool CAvailableDisplays::IsAvailable(int kind) const
{
    for (const sEntry& entry : m_entries) {
        if (entry.kind == kind)
            return entry.offered;
    }
    return false;
}

} // namespace dm
