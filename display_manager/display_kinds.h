#pragma once
// The display kinds 1 to 31: captions, program names, the names of the files
// the display programs keep in a set folder, and the list of kinds whose
// program is installed. Name texts keep "\" as the separator; parsers accept
// "/" too. Nothing here throws.
#include "platform/mfc/cstring.h"
#include "platform/mfc/carray.h"
#include "platform/win/win_types.h"

#include <vector>

inline constexpr int DISPLAY_KIND_FIRST = 1;
inline constexpr int DISPLAY_KIND_LAST = 31;
// Offered flags are indexed by kind; index 0 carries nothing.
inline constexpr int DISPLAY_KIND_FLAG_COUNT = 32;

// What the platform appends to a program name to make its file name: ".exe"
// on Windows, nothing here.
inline constexpr const char* DISPLAY_PROGRAM_SUFFIX = "";

// Empty for a kind outside 1..31.
CString GetDisplayKindCaption(int kind);
// The program name, plus DISPLAY_PROGRAM_SUFFIX when asked; empty (the suffix
// alone when asked) for a kind outside 1..31.
CString GetDisplayKindProgram(int kind, bool withExtension);
// The text up to its first '.' compared without regard to ASCII case with
// every program name; 0 when none matches.
int GetDisplayKindFromProgram(const CString& text);
// Exact, case-sensitive comparison with the captions; 0 when none matches.
int GetDisplayKindFromCaption(const CString& caption);
bool IsFixedSizeKind(int kind);
bool HasLayoutFiles(int kind);
// The kind's flag for 1..31, 0 for any other kind; flags has 32 entries.
BYTE GetOfferedFlag(const BYTE* offeredFlags, int kind);

// "Settings.<program>.<title>.xml".
CString MakeDisplaySettingsFileName(const CString& title, int kind);
// False when the file name does not have exactly 4 dot fields, names no
// program or has an empty title.
bool ParseDisplaySettingsFileName(const CString& path, CString& title, int& kind);
// "Settings.Displays.<set>.xml".
CString MakeSetSettingsFileName(const CString& setName);
// False when the file name does not have exactly 4 dot fields.
bool ParseSetSettingsFileName(const CString& path, CString& setName);
// "Layout.<program>.<title>.<layout>.xml".
CString MakeLayoutFileName(const CString& title, int kind, const CString& layoutName);
// False when the file name does not have exactly 5 dot fields, names no
// program or has an empty title.
bool ParseLayoutFileName(const CString& path, CString& title, int& kind, CString& layoutName);
// Full paths of "Layout.<program>.<title>.*" in the folder and below; the
// list is empty when there is none or the folder is missing.
void FindLayoutFiles(const CString& folder, int kind, const CString& title, CStringArray& out);

namespace dm
{

// Where the kinds' icons go; the windows layer supplies one with real icons.
class IDisplayImageList
{
public:
    virtual ~IDisplayImageList() = default;
    // Drops every image. Never fails.
    virtual void Reset() = 0;
    // Adds the icon of the program file; its index, or -1 when it could not be added.
    virtual int AddIcon(const CString& programFile) = 0;
};

// Counts the icons it is given (no images without windows). Never fails.
class CCountingImageList : public IDisplayImageList
{
public:
    void Reset() override { m_count = 0; }
    int AddIcon(const CString&) override { return m_count++; }
    int GetCount() const { return m_count; }

private:
    int m_count = 0;
};

class CAvailableDisplays
{
public:
    struct sEntry
    {
        int kind = 0;
        bool offered = false;
        int imageIndex = -1;
    };

    virtual ~CAvailableDisplays() = default;

    // Rebuilds the entries in ascending kind order: a kind has an entry when
    // its program file in the program folder exists and may be executed.
    // offeredFlags has 32 entries. Never fails.
    void Build(IDisplayImageList& images, const BYTE* offeredFlags, const CString& programFolder);
    // -1 when the kind has no entry.
    int GetImageIndex(int kind) const;
    // The kind has an entry whose offered flag is set.
    bool IsAvailable(int kind) const;
    const std::vector<sEntry>& GetEntries() const { return m_entries; }

private:
    std::vector<sEntry> m_entries;
};

} // namespace dm
