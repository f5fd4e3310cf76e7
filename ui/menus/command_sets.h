#pragma once
// The customisable-toolbar model: a command set lists every command a
// toolbar may show (text, icon, button kind, flags); toolbar definitions hold
// each toolbar's default and current button lists and build CDynamicToolBar
// windows with their normal, hot and disabled images.
#include "platform/gui/image_list.h"
#include "platform/gui/resource_bitmaps.h"
#include "platform/mfc/cstring.h"
#include "ui/menus/dynamic_toolbar.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace Vyk::UI {
class CBitmapMenu;
}

namespace Vyk::UI::Customizable {
using gui::ButtonSize;
using gui::ImageListMode;
using gui::PaletteMode;

struct CommandEntry
{
    std::string text;
    int iconId = 0;
    int buttonKind = 0;
    int flags = 0; // bit 0: left out of GetCommandIds; bits 0 and 1: of GetUnflaggedCommandIds
};

class CCommandSetBase
{
public:
    CCommandSetBase() = default;
    virtual ~CCommandSetBase() = default;

    // Inserts or replaces; always true.
    bool AddCommand(unsigned int id, const std::string& text, int iconId, int buttonKind, int flags);
    // False, nothing changed, for an id not in the set.
    bool UpdateCommand(unsigned int id, const std::string& text, int iconId, int buttonKind, int flags);
    // False, outputs untouched, for an id not in the set.
    bool GetCommandInfo(unsigned int id, std::string& text, int& iconId, int& buttonKind) const;
    bool GetCommandInfo(unsigned int id, std::string& text, int& iconId, int& buttonKind, int& flags) const;
    // Append (GetUnflaggedCommandIds: clear first) ascending ids; true when
    // the set holds any command.
    bool GetCommandIds(std::vector<unsigned int>& out) const;
    bool GetUnflaggedCommandIds(std::vector<unsigned int>& out) const;
    bool GetCommandIdsIn(const std::set<unsigned int>& ids, std::vector<unsigned int>& out) const;
    // Append one value per id (empty text / 0 for an id not in the set); true
    // when every id was in the set.
    bool GetCommandTexts(const std::vector<unsigned int>& ids, std::vector<std::string>& out) const;
    bool GetCommandIcons(const std::vector<unsigned int>& ids, std::vector<int>& out) const;
    bool GetButtonKinds(const std::vector<unsigned int>& ids, std::vector<int>& out) const;
    bool HasCommand(unsigned int id) const { return m_commands.count(id) != 0; }

protected:
    std::map<unsigned int, CommandEntry> m_commands;
};

class CToolbarDefinitionBase
{
public:
    explicit CToolbarDefinitionBase(CCommandSetBase* commandSet);
    virtual ~CToolbarDefinitionBase() = default;

    virtual void OnBeforeRebuild(CDynamicToolBar* toolbar);
    virtual void OnToolBarCreated(unsigned int toolbarId, CDynamicToolBar* toolbar);
    virtual void AddButton(CDynamicToolBar* toolbar, unsigned int commandId, const std::string& text, int imageIndex,
                           int buttonKind);
    virtual gui::ImageList* CreateImageList(const std::vector<int>& commandIds, const std::vector<int>& iconIds,
                                            ImageListMode mode, PaletteMode palette, ButtonSize size) = 0;
    virtual void FreeImageList(gui::ImageList* list) = 0;
    virtual bool LoadToolBar(unsigned int toolbarId, std::vector<int>& out);
    virtual bool SaveToolBar(unsigned int toolbarId, const std::vector<int>& buttons);

    // defaults: command ids and -1 for separators, ended by 0. A stored list
    // naming only commands of the set becomes the current list, else the
    // defaults do.
    void AddToolbar(unsigned int toolbarId, const int* defaults);
    bool GetToolBarIds(std::vector<unsigned int>& out) const;
    bool GetCurrentButtons(unsigned int toolbarId, std::vector<int>& out) const;
    bool GetDefaultButtons(unsigned int toolbarId, std::vector<int>& out) const;
    // Null, nothing done, for a toolbar id that is not defined.
    CDynamicToolBar* CreateToolBar(QWidget* parent, unsigned int toolbarId, ButtonSize size, CDynamicToolBar* existing,
                                   PaletteMode palette);
    bool CreateToolBars(QWidget* parent, ButtonSize size, std::vector<CDynamicToolBar*>& out, PaletteMode palette);
    bool SetToolBarButtons(unsigned int toolbarId, const std::vector<int>& buttons, CDynamicToolBar* toolbar);
    bool UpdateToolBarImages(CDynamicToolBar* toolbar, PaletteMode palette);
    // toolbarIds ended by 0; the caller frees the list with FreeImageList.
    gui::ImageList* CreateImageListForToolBars(const unsigned int* toolbarIds, std::vector<unsigned int>& commandIds);

protected:
    CCommandSetBase* m_commandSet;
    std::map<unsigned int, std::vector<int>> m_currentButtons;
    std::map<unsigned int, std::vector<int>> m_defaultButtons;

private:
    std::vector<int> IconIdsOf(const std::vector<unsigned int>& commandIds) const;
};

class CToolbarDefinitionVykResource : public CToolbarDefinitionBase
{
public:
    CToolbarDefinitionVykResource(CCommandSetBase* commandSet, const CString& name);
    gui::ImageList* CreateImageList(const std::vector<int>& commandIds, const std::vector<int>& iconIds,
                                    ImageListMode mode, PaletteMode palette, ButtonSize size) override;
    void FreeImageList(gui::ImageList* list) override;

protected:
    CString m_name;
};

// Gives the menu the images' size and every command of the list that the
// menu holds image i of the list. The caller keeps the list.
bool SetBitmapMenuImages(CBitmapMenu* menu, const std::vector<unsigned int>& commandIds, const gui::ImageList* images);
} // namespace Vyk::UI::Customizable
