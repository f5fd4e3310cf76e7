#pragma once
// A display set: named displays with their wanted window layout, stored as
// "Settings.Displays.<set>.xml" in the set's folder; and the small types by
// which running windows and the set exchange layout changes. Nothing here
// locks: callers hold the document lock when the set is the active one.
#include "platform/mfc/cstring.h"
#include "platform/win/win_types.h"

#include <map>

namespace dm
{

class CAvailableDisplays;
class CDspLayOut;
// Running-display key to layout change, byte-wise ordered.
using DspLayoutMap = std::map<CString, CDspLayOut>;

class CDisplay
{
public:
    CDisplay() = default;
    CDisplay(int kind, const CString& title, bool active, bool available);
    CDisplay(const CDisplay&) = default;
    CDisplay& operator=(const CDisplay&) = default;
    virtual ~CDisplay() = default;

    int kind = 0;
    CString title;
    bool active = true;
    bool available = true;
    RECT rect{0, 0, 500, 500};
    // Fixed-size kinds keep their size and are placed by their right edge.
    bool anchorRight = false;
    int state = 1; // a show command: 1 normal, 2 minimised, 3 maximised
};

class CSet
{
public:
    using DisplayMap = std::map<CString, CDisplay>;

    CSet() = default;
    CSet(const CString& name, const CString& templateDb, bool active);
    CSet(const CSet&) = default;
    CSet& operator=(const CSet&) = default;
    virtual ~CSet() = default;

    // Clears and reads the set of the set folder; the name is the folder's
    // last component. False (an empty set keeping the name) when the path is
    // no folder (then the name stays empty too) or the set file cannot be read.
    bool Load(const CString& setFolder);
    // Writes the set into setsFolder\<name>, creating it. With useCurrentLayout
    // false, displays already in the file keep their stored active flag,
    // rectangle and state, and a new display is stored inactive. False when
    // the name is empty or no plain set name, the folder cannot be made or
    // the file not written.
    // The set file's path goes into `path` whenever the name is not empty.
    bool Save(const CString& setsFolder, bool useCurrentLayout, CString* path = nullptr);
    // Empties the displays and the texts and clears the active flag; the counter stays.
    void Clear();
    // Takes everything of other but its counter: this set's counter goes on,
    // so whoever compares it sees a change once it is incremented.
    void TakeContents(const CSet& other);

    CString GetName() const { return m_name; }
    CString GetDescription() const { return m_description; }
    CString GetUserName() const { return m_userName; }
    CString GetTemplateDb() const { return m_templateDb; }
    void SetName(const CString& name) { m_name = name; }
    void SetDescription(const CString& text) { m_description = text; }
    void SetUserName(const CString& text) { m_userName = text; }
    void SetTemplateDb(const CString& text) { m_templateDb = text; }
    bool IsActive() const { return m_active; }
    int GetChangeCounter() const { return m_changeCounter; }
    // Wraps around; readers compare values, they do not order them.
    void IncrementChangeCounter() { m_changeCounter = static_cast<int>(static_cast<unsigned>(m_changeCounter) + 1u); }
    const DisplayMap& GetDisplays() const { return m_displays; }

    // Null when the set has no display of that identifier.
    CDisplay* FindDisplay(const CString& title, int kind);
    const CDisplay* FindDisplay(const CString& title, int kind) const;
    bool ContainsDisplay(const CString& title, int kind) const;
    void AddOrUpdateDisplay(const CDisplay& display);
    // False when absent.
    bool RemoveDisplay(const CDisplay& display);
    bool RemoveDisplay(const CString& title, int kind);
    // False when the title is the same (case-sensitive) or the display is absent.
    bool RenameDisplay(const CString& newTitle, const CDisplay& display);
    bool RenameDisplay(const CString& newTitle, const CString& oldTitle, int kind);
    int CountActiveDisplays() const;
    void SetActive(bool active, bool alsoDisplays);
    void SetAllDisplaysActive(bool active);
    void UpdateAvailability(const CAvailableDisplays& available);
    // Folds window changes of this set's running displays in; true when
    // anything changed. Rectangles only with applyRects and only for active displays.
    bool ApplyWindowLayouts(const DspLayoutMap& changes, bool applyRects);

private:
    DisplayMap m_displays;
    CString m_name;
    CString m_templateDb;
    CString m_description;
    CString m_userName;
    bool m_active = false;
    int m_changeCounter = 0;
};

// Layout change flags.
inline constexpr int DSP_LAYOUT_ACTIVE = 1;
inline constexpr int DSP_LAYOUT_STATE = 2;
inline constexpr int DSP_LAYOUT_RECT = 4;

class CDspLayOut
{
public:
    CDspLayOut() = default;
    CDspLayOut(int flags, bool active, int state, const RECT& rect = RECT{0, 0, 0, 0})
        : flags(flags), active(active), state(state), rect(rect)
    {
    }
    CDspLayOut(const CDspLayOut&) = default;
    CDspLayOut& operator=(const CDspLayOut&) = default;
    virtual ~CDspLayOut() = default;

    int flags = 0;
    bool active = false;
    int state = 1;
    RECT rect{0, 0, 0, 0};
};

// The parsed form of a running-display key "<set>.<program>.<title>"; the set
// name may hold dots, found by searching for the program segment.
class CDspIdString
{
public:
    virtual ~CDspIdString() = default;
    // Kind 0 with empty set name and title when no segment names a program.
    void Parse(const CString& key);

    CString setName;
    CString title;
    int kind = 0;
};

} // namespace dm

// A set is one folder of the sets folder: its name is one folder name, not
// empty, without a backslash or slash, not "." or "..".
bool IsPlainSetName(const CString& name);

// "%03d.%s" of the kind and the ASCII upper-cased title.
CString MakeDisplayId(const CString& title, int kind);
// "%s.%s.%s" of set name, program name and title.
CString MakeRunningDisplayKey(const CString& setName, int kind, const CString& title);
