/*
 * Keeps a table of commands and builds toolbars from lists of command ids, in which -1 stands for
 * a separator. Commands have to be registered before toolbars are added, because a stored button
 * list is checked against the table at that point. Each toolbar has a current and a default list;
 * creating or rebuilding one reads the current list, looks up icons and texts in the command set,
 * and has a derived class make the image lists. Images are matched to commands purely by position,
 * so the id, icon and image sequences must stay parallel. The last function applies the same
 * pairing to a bitmap menu.
 */
#include "ui/menus/command_sets.h"

#include "ui/menus/bitmap_menu.h"

namespace Vyk::UI::Customizable {

// An id that is already present is overwritten without notice, and the result is true in either
// case.
bool CCommandSetBase::AddCommand(unsigned int id, const std::string& text, int iconId, int buttonKind, int flags)
{
    m_commands[id] = CommandEntry{text, iconId, buttonKind, flags};
    return true;
}

// Replaces all the fields of a known command. An unknown id is refused and not added, which is the
// difference from AddCommand.
bool CCommandSetBase::UpdateCommand(unsigned int id, const std::string& text, int iconId, int buttonKind, int flags)
{
    const auto found = m_commands.find(id);
    if (found == m_commands.end())
        return false;
    found->second = CommandEntry{text, iconId, buttonKind, flags};
    return true;
}

bool CCommandSetBase::GetCommandInfo(unsigned int id, std::string& text, int& iconId, int& buttonKind) const
{
    int flags = 0;
    return GetCommandInfo(id, text, iconId, buttonKind, flags);
}

// On an unknown id the outputs are left untouched, so callers can preset defaults, as
// CreateToolBar does with icon and kind 0.
bool CCommandSetBase::GetCommandInfo(unsigned int id, std::string& text, int& iconId, int& buttonKind, int& flags) const
{
    const auto found = m_commands.find(id);
    if (found == m_commands.end())
        return false;
    text = found->second.text;
    iconId = found->second.iconId;
    buttonKind = found->second.buttonKind;
    flags = found->second.flags;
    return true;
}

// Leaves out commands whose lowest flag bit is set. The ids are appended to whatever the vector
// holds, and the result tells whether the set has commands at all, so it can be true with nothing
// added.
bool CCommandSetBase::GetCommandIds(std::vector<unsigned int>& out) const
{
    for (const auto& [id, entry] : m_commands)
        if ((entry.flags & 1) == 0)
            out.push_back(id);
    return !m_commands.empty();
}

// Stricter than GetCommandIds: either of the two lowest bits excludes a command, so one with flags
// 2 is listed there but not here. This one also clears the vector first.
bool CCommandSetBase::GetUnflaggedCommandIds(std::vector<unsigned int>& out) const
{
    out.clear();
    for (const auto& [id, entry] : m_commands)
        if ((entry.flags & 3) == 0)
            out.push_back(id);
    return !m_commands.empty();
}

bool CCommandSetBase::GetCommandIdsIn(const std::set<unsigned int>& ids, std::vector<unsigned int>& out) const
{
    for (const auto& [id, entry] : m_commands)
        if ((entry.flags & 1) == 0 && ids.count(id))
            out.push_back(id);
    return !m_commands.empty();
}

// Appends exactly one entry per requested id, an empty text for an unknown one, so results line up
// with the ids by position. False means at least one id was unknown, not that the output is
// unusable.
bool CCommandSetBase::GetCommandTexts(const std::vector<unsigned int>& ids, std::vector<std::string>& out) const
{
    bool all = true;
    for (unsigned int id : ids) {
        const auto found = m_commands.find(id);
        all = all && found != m_commands.end();
        out.push_back(found != m_commands.end() ? found->second.text : std::string());
    }
    return all;
}

// An unknown id yields icon 0 instead of being skipped; IconIdsOf relies on this to keep icons
// parallel to commands.
bool CCommandSetBase::GetCommandIcons(const std::vector<unsigned int>& ids, std::vector<int>& out) const
{
    bool all = true;
    for (unsigned int id : ids) {
        const auto found = m_commands.find(id);
        all = all && found != m_commands.end();
        out.push_back(found != m_commands.end() ? found->second.iconId : 0);
    }
    return all;
}

bool CCommandSetBase::GetButtonKinds(const std::vector<unsigned int>& ids, std::vector<int>& out) const
{
    bool all = true;
    for (unsigned int id : ids) {
        const auto found = m_commands.find(id);
        all = all && found != m_commands.end();
        out.push_back(found != m_commands.end() ? found->second.buttonKind : 0);
    }
    return all;
}

// The command set may be null; the methods that use it check first.
CToolbarDefinitionBase::CToolbarDefinitionBase(CCommandSetBase* commandSet) : m_commandSet(commandSet) {}

// Called by SetToolBarButtons while the old buttons are still in place, for derived classes to
// react to.
void CToolbarDefinitionBase::OnBeforeRebuild(CDynamicToolBar*) {}

// Called at the end of CreateToolBar, once the buttons are in, and therefore also after a rebuild
// of an existing toolbar.
void CToolbarDefinitionBase::OnToolBarCreated(unsigned int, CDynamicToolBar*) {}

void CToolbarDefinitionBase::AddButton(CDynamicToolBar* toolbar, unsigned int commandId, const std::string&,
                                       int imageIndex, int buttonKind)
{
    if (!toolbar)
        return;
    // Drop-down arrows are a setting of the whole toolbar, so one such button turns them on for
    // all; the button itself is then added as an ordinary drop-down.
    if (buttonKind == kButtonDropDownArrows) {
        toolbar->SetDrawDropDownArrows(true);
        buttonKind = kButtonDropDown;
    }
    if (buttonKind == kButtonPlain || buttonKind == kButtonDropDown)
        toolbar->AddButton(commandId, imageIndex, buttonKind);
    else
        toolbar->AddButton(commandId, -1, kButtonSeparator);
}

// By default nothing is stored, and the false result makes AddToolbar use the default list.
bool CToolbarDefinitionBase::LoadToolBar(unsigned int, std::vector<int>&)
{
    return false;
}

bool CToolbarDefinitionBase::SaveToolBar(unsigned int, const std::vector<int>&)
{
    return false;
}

// The defaults end at the first 0, and a null pointer gives an empty list. A stored list is taken
// whole or not at all: if {5, -1, 9} was stored and command 9 no longer exists, the toolbar starts
// with its defaults. With no command set, any stored command id has the same effect.
void CToolbarDefinitionBase::AddToolbar(unsigned int toolbarId, const int* defaults)
{
    std::vector<int> defaultList;
    for (const int* p = defaults; p && *p != 0; ++p)
        defaultList.push_back(*p);
    std::vector<int> stored;
    bool useStored = LoadToolBar(toolbarId, stored);
    if (useStored)
        for (int id : stored)
            if (id != -1 && !(m_commandSet && m_commandSet->HasCommand(static_cast<unsigned int>(id))))
                useStored = false;
    m_currentButtons[toolbarId] = useStored ? stored : defaultList;
    m_defaultButtons[toolbarId] = defaultList;
}

bool CToolbarDefinitionBase::GetToolBarIds(std::vector<unsigned int>& out) const
{
    out.clear();
    for (const auto& [id, list] : m_currentButtons)
        out.push_back(id);
    return !out.empty();
}

bool CToolbarDefinitionBase::GetCurrentButtons(unsigned int toolbarId, std::vector<int>& out) const
{
    out.clear();
    const auto found = m_currentButtons.find(toolbarId);
    if (found == m_currentButtons.end())
        return false;
    out = found->second;
    return true;
}

bool CToolbarDefinitionBase::GetDefaultButtons(unsigned int toolbarId, std::vector<int>& out) const
{
    out.clear();
    const auto found = m_defaultButtons.find(toolbarId);
    if (found == m_defaultButtons.end())
        return false;
    out = found->second;
    return true;
}

// Returns one icon per command even without a command set, in which case all are 0.
std::vector<int> CToolbarDefinitionBase::IconIdsOf(const std::vector<unsigned int>& commandIds) const
{
    std::vector<int> icons;
    if (m_commandSet)
        m_commandSet->GetCommandIcons(commandIds, icons);
    else
        icons.assign(commandIds.size(), 0);
    return icons;
}

CDynamicToolBar* CToolbarDefinitionBase::CreateToolBar(QWidget* parent, unsigned int toolbarId, ButtonSize size,
                                                       CDynamicToolBar* existing, PaletteMode palette)
{
    const auto found = m_currentButtons.find(toolbarId);
    if (found == m_currentButtons.end())
        return nullptr;
    // Works on a copy, so the loops below do not depend on the map entry staying unchanged during
    // the calls in between.
    const std::vector<int> buttons = found->second;
    std::vector<int> commandIds;
    std::vector<unsigned int> commands;
    for (int id : buttons)
        if (id != -1) {
            commandIds.push_back(id);
            commands.push_back(static_cast<unsigned int>(id));
        }
    const std::vector<int> icons = IconIdsOf(commands);
    gui::ImageList* normal = CreateImageList(commandIds, icons, gui::ImageListNormal, palette, size);
    gui::ImageList* hot = CreateImageList(commandIds, icons, gui::ImageListHot, palette, size);
    gui::ImageList* disabled = CreateImageList(commandIds, icons, gui::ImageListDisabled, palette, size);

    CDynamicToolBar* toolbar = existing;
    if (!toolbar) {
        toolbar = new CDynamicToolBar(parent);
        toolbar->CreateEx(parent, toolbarId);
        // A new toolbar starts hidden and it is up to the caller to show it; a reused one keeps
        // its visibility.
        toolbar->hide();
    }
    toolbar->SetSizes(ToolBarButtonSize(size), ToolBarImageSize(size));
    toolbar->SetImageLists(normal, hot, disabled);
    // The lists made above are released by this method, through the FreeImageList that belongs to
    // the same derived class as CreateImageList.
    FreeImageList(normal);
    FreeImageList(hot);
    FreeImageList(disabled);

    int image = 0;
    for (int id : buttons) {
        if (id == -1) {
            AddButton(toolbar, 0, "Separator", 0, kButtonSeparator);
            continue;
        }
        std::string text;
        int icon = 0, kind = 0;
        if (m_commandSet)
            m_commandSet->GetCommandInfo(static_cast<unsigned int>(id), text, icon, kind);
        // The image index advances for each command, even one that AddButton turns into a
        // separator, so later buttons keep their own images.
        AddButton(toolbar, static_cast<unsigned int>(id), text, image++, kind);
    }
    OnToolBarCreated(toolbarId, toolbar);
    return toolbar;
}

// Makes a new toolbar for every definition on each call; none made earlier is reused.
bool CToolbarDefinitionBase::CreateToolBars(QWidget* parent, ButtonSize size, std::vector<CDynamicToolBar*>& out,
                                            PaletteMode palette)
{
    out.clear();
    for (const auto& [id, list] : m_currentButtons)
        if (CDynamicToolBar* toolbar = CreateToolBar(parent, id, size, nullptr, palette))
            out.push_back(toolbar);
    return !out.empty();
}

bool CToolbarDefinitionBase::SetToolBarButtons(unsigned int toolbarId, const std::vector<int>& buttons,
                                               CDynamicToolBar* toolbar)
{
    const auto found = m_currentButtons.find(toolbarId);
    if (found == m_currentButtons.end())
        return false;
    // Must be stored before the rebuild, because CreateToolBar reads its buttons from this map.
    // With no toolbar given, only the list and its saved copy change.
    found->second = buttons;
    SaveToolBar(toolbarId, buttons);
    if (toolbar) {
        // The size class is worked out from the current image width so that the rebuilt toolbar
        // keeps its size. The palette is not carried over; the rebuild uses the default one.
        const ButtonSize size = SizeClassFromImageWidth(toolbar->GetImageWidth());
        OnBeforeRebuild(toolbar);
        while (toolbar->GetButtonCount() > 0)
            toolbar->DeleteButton(0);
        CreateToolBar(toolbar->Parent(), toolbarId, size, toolbar, gui::PaletteDefault);
    }
    return true;
}

// Renews just the pictures and leaves the buttons alone. The ids come from the toolbar itself, not
// from the stored list, so the images follow what it shows now.
bool CToolbarDefinitionBase::UpdateToolBarImages(CDynamicToolBar* toolbar, PaletteMode palette)
{
    if (!toolbar)
        return false;
    const ButtonSize size = SizeClassFromImageWidth(toolbar->GetImageWidth());
    std::vector<UINT> commands;
    toolbar->GetButtonIds(commands);
    const std::vector<int> icons = IconIdsOf(commands);
    const std::vector<int> commandIds(commands.begin(), commands.end());
    gui::ImageList* normal = CreateImageList(commandIds, icons, gui::ImageListNormal, palette, size);
    gui::ImageList* hot = CreateImageList(commandIds, icons, gui::ImageListHot, palette, size);
    gui::ImageList* disabled = CreateImageList(commandIds, icons, gui::ImageListDisabled, palette, size);
    toolbar->SetImageLists(normal, hot, disabled);
    toolbar->update();
    FreeImageList(normal);
    FreeImageList(hot);
    FreeImageList(disabled);
    return true;
}

// The toolbar ids end at 0, and unknown ones are skipped. The command ids are appended to the
// caller's vector, and image i of the result belongs to entry i; ids already in the vector get
// images as well, ahead of the new ones. A command on two toolbars appears twice. The caller has
// to release the list with FreeImageList.
gui::ImageList* CToolbarDefinitionBase::CreateImageListForToolBars(const unsigned int* toolbarIds,
                                                                   std::vector<unsigned int>& commandIds)
{
    for (const unsigned int* p = toolbarIds; p && *p != 0; ++p) {
        const auto found = m_currentButtons.find(*p);
        if (found == m_currentButtons.end())
            continue;
        for (int id : found->second)
            if (id != -1)
                commandIds.push_back(static_cast<unsigned int>(id));
    }
    const std::vector<int> icons = IconIdsOf(commandIds);
    const std::vector<int> ids(commandIds.begin(), commandIds.end());
    return CreateImageList(ids, icons, gui::ImageListNormal, gui::PaletteDefault, gui::ButtonSizeSmall);
}

CToolbarDefinitionVykResource::CToolbarDefinitionVykResource(CCommandSetBase* commandSet, const CString& name)
    : CToolbarDefinitionBase(commandSet), m_name(name)
{
}

// Pictures are chosen by icon id alone; the command ids are not used for this source.
gui::ImageList* CToolbarDefinitionVykResource::CreateImageList(const std::vector<int>&, const std::vector<int>& iconIds,
                                                               ImageListMode mode, PaletteMode palette, ButtonSize size)
{
    return gui::CVykResourceBitmaps::CreateImageList(iconIds, size, mode, palette);
}

void CToolbarDefinitionVykResource::FreeImageList(gui::ImageList* list)
{
    gui::CVykResourceBitmaps::FreeImageList(list);
}

// Expects ids and images in the same order, as CreateImageListForToolBars returns them. Commands
// missing from the menu are skipped but still use up their index: with ids {10, 20, 30} and no 20
// in the menu, 30 still gets image 2.
bool SetBitmapMenuImages(CBitmapMenu* menu, const std::vector<unsigned int>& commandIds, const gui::ImageList* images)
{
    if (!menu || !images)
        return false;
    const gui::ImageList copy = *images;
    menu->SetImageSize(copy.GetImageSize().width(), copy.GetImageSize().height());
    for (std::size_t i = 0; i < commandIds.size(); ++i) {
        int position = -1;
        if (menu->FindCommand(commandIds[i], position))
            menu->ModifyItem(nullptr, commandIds[i], &copy, static_cast<int>(i));
    }
    return true;
}
} // namespace Vyk::UI::Customizable
