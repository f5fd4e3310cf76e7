/*
 * Supplies the toolbar commands with their texts and icons, sets up the two default toolbars, and
 * loads and saves the user's button lists through the settings provider. A stored list is a run of
 * 32-bit ids closed by a 0; saving writes that form, and loading reads the bytes and hands them to
 * the parser. Loading reports failure for a missing, oversized, malformed or empty list.
 */
#include "server/windows/toolbar_definitions.h"

#include "core/desktop_helpers.h"
#include "platform/gui/qt_text.h"
#include "settings/settings_provider.h"

#include <cstring>

namespace brimlode {

namespace {
// 1000 ids and their closing 0 take 4004 bytes, which fits the byte limit below, so a full list
// can be loaded again.
constexpr std::size_t kMostToolbarIds = 1000;
constexpr std::size_t kMostToolbarBytes = 4096;

std::string TooltipText(UINT id, const char* fallback)
{
    const CString text = LoadStringResource(id);
    if (text.IsEmpty())
        return fallback;
    // Only the first line break counts: "Long text\nShort" gives "Short", and a string without a
    // break is used whole.
    const int lineBreak = text.Find('\n');
    return (lineBreak < 0 ? text : text.Mid(lineBreak + 1)).Str();
}

CString ToolbarValueName(unsigned int toolbarId)
{
    CString name;
    name.Format("Toolbar_%u", toolbarId);
    return name;
}
} // namespace

CCommandSet::CCommandSet()
{
    struct Command
    {
        UINT id;
        const char* text;
        int icon;
    };
    const Command commands[] = {
        {32776, "Brimlode Settings", 7050},         {32777, "Output Update rates", 7026},
        {32779, "Reset Sockets", 3013},             {57664, "About", 7027},
        {32793, "Show Error Messages", 8404},       {32794, "Show Information Messages", 8408},
        {32795, "Show Debug Messages", 8403},
    };
    for (const Command& command : commands)
        AddCommand(command.id, TooltipText(command.id, command.text), command.icon,
                   Vyk::UI::Customizable::kButtonPlain, 0);
}

// Data of the ids 5, -1, 7, 0, 9 gives 5, -1, 7. Zero bytes of data are valid and give an empty
// list, so a caller that needs buttons must test for that itself.
bool ParseToolbarValue(const std::uint8_t* data, std::size_t size, std::vector<int>& out)
{
    out.clear();
    if (size % 4 != 0)
        return false;
    for (std::size_t offset = 0; offset + 4 <= size && out.size() < kMostToolbarIds; offset += 4) {
        std::int32_t id = 0;
        // Copying the bytes avoids reading a 32-bit value through a pointer that may not be
        // aligned for it.
        std::memcpy(&id, data + offset, sizeof id);
        if (id == 0)
            break;
        out.push_back(id);
    }
    return true;
}

CToolbarDefinitions::CToolbarDefinitions(CCommandSet& commands, ISettingsProvider& provider)
    : CToolbarDefinitionVykResource(&commands, "Brimlode"), m_provider(provider)
{
    // Both lists end with 0, the same end mark the stored form uses.
    const int mainButtons[] = {32776, 32777, -1, 32779, -1, 57664, 0};
    const int messageButtons[] = {32793, 32794, 32795, 0};
    AddToolbar(kMainToolbarId, mainButtons);
    AddToolbar(kMessagesToolbarId, messageButtons);
}

bool CToolbarDefinitions::LoadToolBar(unsigned int toolbarId, std::vector<int>& out)
{
    out.clear();
    const CString name = ToolbarValueName(toolbarId);
    DWORD size = 0;
    // The size is checked before the buffer is allocated, so a huge stored value costs no memory.
    if (m_provider.GetBinarySize(name, size) == 0 || size == 0 || size > kMostToolbarBytes)
        return false;
    std::vector<std::uint8_t> bytes(size);
    if (m_provider.ReadBinary(name, bytes.data(), static_cast<int>(size)) == 0)
        return false;
    // An empty list counts as not loaded. Saving no buttons writes a lone 0, which therefore comes
    // back as false here.
    return ParseToolbarValue(bytes.data(), bytes.size(), out) && !out.empty();
}

bool CToolbarDefinitions::SaveToolBar(unsigned int toolbarId, const std::vector<int>& buttons)
{
    std::vector<std::int32_t> ids(buttons.begin(), buttons.end());
    // The closing 0 is written even for an empty list, so the data handed to the provider is at
    // least four bytes.
    ids.push_back(0);
    return m_provider.WriteBinary(ToolbarValueName(toolbarId), ids.data(),
                                  static_cast<int>(ids.size() * sizeof(std::int32_t))) != 0;
}

void CToolbarDefinitions::AddButton(Vyk::UI::Customizable::CDynamicToolBar* toolbar, unsigned int commandId,
                                    const std::string& text, int imageIndex, int buttonKind)
{
    // The base class adds the button first, because the action looked up below belongs to that
    // button. Its text and tooltip are then set to the same string.
    CToolbarDefinitionVykResource::AddButton(toolbar, commandId, text, imageIndex, buttonKind);
    if (toolbar == nullptr || commandId == 0)
        return;
    if (QAction* action = toolbar->GetButtonAction(toolbar->CommandToIndex(commandId))) {
        action->setText(QString::fromStdString(text));
        action->setToolTip(QString::fromStdString(text));
    }
}

} // namespace brimlode
