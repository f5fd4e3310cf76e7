/*
 * Builds the main window's three toolbars, docks them and reports each triggered button to one
 * callback as a command id. Create makes the command set first, then the definitions that point to
 * it, then the bars, the display set combo and the docking order. Button lists are stored through
 * the settings provider as 32-bit ids ended by a zero. Find and UpdateImages work on the bars
 * Create left in m_toolbars, until Destroy empties it.
 */
#include "controller/windows/toolbars.h"

#include "controller/controller_state.h"
#include "core/number_text.h"
#include "platform/gui/wheel_guard.h"
#include <cstring>
#include <utility>
#include "settings/settings_provider.h"
#include "ui/menus/dynamic_toolbar.h"

#include <QtCore/QEvent>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QToolBar>

namespace tallyvane {

namespace toolbars_detail {

struct sCommand
{
    UINT id;
    const char* text;
    int icon;
    bool hidden;
};
// The texts serve only where the string resource is empty. 33007 is the one hidden command: its
// place on the display bar is where Create inserts the combo box.
constexpr sCommand kCommands[] = {
    {32772, "IP Address", 7050, false},
    {32773, "Reset Socket", 10124, false},
    {32794, "Minimize when Connection OK", 4000, false},
    {32785, "Pop Up when Connection is Lost", 4001, false},
    {57664, "About", 7027, false},
    {32825, "Display Manager", 10101, false},
    {33007, "Select Display Set", 10101, true},
    {32952, "Stop", 8011, false},
    {32951, "Pause", 8003, false},
    {32950, "Record", 8007, false},
    {32957, "Manual Fix (F9)", 7024, false},
    {32958, "Man Over Board (F8)", 7033, false},
};

// The part after the line break of the command's string, else the whole.
std::string CommandText(UINT id, const char* fallback)
{
    const CString text = LoadStringResource(id);
    if (text.IsEmpty())
        return fallback;
    // A resource "Stops the survey\nStop" gives "Stop"; without a line break Find answers -1 and
    // the whole string is used.
    const int lineBreak = text.Find('\n');
    return (lineBreak < 0 ? text : text.Mid(lineBreak + 1)).Str();
}

// Keeps a toolbar's every button out of its overflow menu: its least length
// is the length of all its buttons, so the window's other bars give way.
class KeepWhole : public QObject
{
public:
    using QObject::QObject;

    // Limits only the direction the bar runs in and sets the other to 0, so a bar that changes
    // orientation loses its former limit.
    static void Fit(QToolBar* toolbar)
    {
        const QSize whole = toolbar->sizeHint();
        if (toolbar->orientation() == Qt::Horizontal)
            toolbar->setMinimumSize(whole.width(), 0);
        else
            toolbar->setMinimumSize(0, whole.height());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A layout request follows a change of the bar's contents, so the limit is worked out
        // anew. The cast relies on this filter being installed on toolbars only. The base class
        // result lets the event go on to the bar.
        if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show)
            Fit(static_cast<QToolBar*>(watched));
        return QObject::eventFilter(watched, event);
    }
};

// Zero ends each list, as in the stored form; -1 is no command but stands between groups of
// buttons.
constexpr int kMainButtons[] = {32772, -1, 32773, -1, 32794, 32785, -1, 57664, 0};
constexpr int kDisplayButtons[] = {32825, 33007, 0};
constexpr int kSessionButtons[] = {32952, 32951, 32950, -1, 32957, -1, 32958, 0};

} // namespace toolbars_detail

CCommandSet::CCommandSet()
{
    for (const auto& command : toolbars_detail::kCommands)
        AddCommand(command.id, toolbars_detail::CommandText(command.id, command.text), command.icon,
                   Vyk::UI::Customizable::kButtonPlain,
                   command.hidden ? 1 : 0);
}

CToolbarDefinitions::CToolbarDefinitions(Vyk::UI::Customizable::CCommandSetBase* commandSet, ISettingsProvider& provider,
                                         SettingRefusalSink say)
    : CToolbarDefinitionVykResource(commandSet, CString()), m_provider(provider), m_say(std::move(say))
{
    AddToolbar(kToolbarMain, toolbars_detail::kMainButtons);
    AddToolbar(kToolbarDisplay, toolbars_detail::kDisplayButtons);
    AddToolbar(kToolbarSession, toolbars_detail::kSessionButtons);
}

// Returns false without touching out when no acceptable list is read. A list that starts with zero
// is accepted and yields true with no buttons.
bool CToolbarDefinitions::LoadToolBar(unsigned int toolbarId, std::vector<int>& out)
{
    CString name;
    name.Format("Toolbar_%u", toolbarId);
    CByteArray bytes;
    const auto isButtonList = [](const CByteArray& list) {
        const INT_PTR size = list.GetSize();
        // Accepts whole 4-byte ids only: 12 bytes pass as three ids, 10 bytes are refused.
        return size != 0 && size <= kMaxToolbarBytes && size % 4 == 0;
    };
    if (!ReadCheckedByteArray(m_provider, name, bytes, isButtonList, "a list of command ids",
                              "the default button list", m_say))
        return false;
    const INT_PTR size = bytes.GetSize();
    out.clear();
    for (INT_PTR i = 0; i + 4 <= size; i += 4) {
        std::int32_t id = 0;
        // Copied bytewise because a byte array promises no alignment for a 32-bit read.
        std::memcpy(&id, &bytes[i], sizeof id);
        if (id == 0)
            break;
        out.push_back(id);
    }
    return true;
}

// One slot more than the buttons is reserved for the closing zero, so three buttons take 16 bytes.
// An empty list is written as a single zero, which differs from having no stored value.
bool CToolbarDefinitions::SaveToolBar(unsigned int toolbarId, const std::vector<int>& buttons)
{
    CString name;
    name.Format("Toolbar_%u", toolbarId);
    CByteArray bytes;
    bytes.SetSize(static_cast<INT_PTR>((buttons.size() + 1) * 4));
    INT_PTR at = 0;
    auto put = [&](std::int32_t id) {
        std::memcpy(&bytes[at], &id, sizeof id);
        at += 4;
    };
    for (int id : buttons)
        put(id);
    put(0);
    return m_provider.WriteByteArray(name, bytes) != 0;
}

int GetToolbarImageStyle()
{
    return 1;
}

// Styles without a case fall to 0; that includes the 1 from GetToolbarImageStyle which Create
// passes in.
int MapToolbarImageStyle(int style)
{
    switch (style) {
    case 0: return 2;
    case 2: return 1;
    case 3: return 3;
    default: return 0;
    }
}

CToolBars::CToolBars(ISettingsProvider& provider, CommandHandler onCommand)
    : m_provider(provider), m_onCommand(std::move(onCommand))
{
}

CToolBars::~CToolBars() = default;

// Can be called repeatedly, since the combo pointer is nulled and the list emptied. The widgets go
// through deleteLater, so one that is still handling an event is not deleted under it. The bars
// leave the frame at once because their deletion comes later.
void CToolBars::Destroy()
{
    if (m_combo != nullptr) {
        m_combo->Destroy();
        m_combo->deleteLater();
        m_combo = nullptr;
    }
    for (auto* toolbar : m_toolbars) {
        if (m_frame != nullptr)
            m_frame->removeToolBar(toolbar);
        toolbar->deleteLater();
    }
    m_toolbars.clear();
}

bool CToolBars::Create(QMainWindow* frame)
{
    using namespace Vyk::UI::Customizable;
    m_frame = frame;
    Destroy();
    // Made before the definitions, which receive it as a raw pointer; both are kept as members.
    m_commands = std::make_unique<CCommandSet>();
    m_definitions = std::make_unique<CToolbarDefinitions>(m_commands.get(), m_provider, [this](const CString& line) {
        // insert tells whether the line is new, so the same message is shown once, even when the
        // bars are rebuilt.
        if (m_said.insert(line.Str()).second)
            GetControllerState()->AddMessage(line);
    });
    const auto palette = static_cast<gui::PaletteMode>(MapToolbarImageStyle(GetToolbarImageStyle()));
    const auto size = static_cast<gui::ButtonSize>(m_buttonSize);
    for (UINT id : {kToolbarMain, kToolbarDisplay, kToolbarSession}) {
        CDynamicToolBar* toolbar = m_definitions->CreateToolBar(frame, id, size, nullptr, palette);
        // A bar that could not be made is left out and the others go on; the docking below copes
        // with gaps.
        if (toolbar == nullptr)
            continue;
        // Qt's saveState recognises toolbars by object name, so the name is built from the id and
        // not from the title.
        toolbar->setObjectName(QStringLiteral("Toolbar%1").arg(id));
        for (int i = 0; i < toolbar->GetButtonCount(); ++i) {
            const UINT command = toolbar->GetButtonId(i);
            QAction* action = toolbar->GetButtonAction(i);
            if (command == 0 || action == nullptr)
                continue;
            std::string text;
            int icon = 0;
            int kind = 0;
            if (m_commands->GetCommandInfo(command, text, icon, kind))
                action->setToolTip(QString::fromStdString(text));
            // The id is captured by value and the handler is looked up at the time of the press.
            // As the lambda holds this, the object must outlive the buttons.
            QObject::connect(action, &QAction::triggered, frame, [this, command] {
                if (m_onCommand)
                    m_onCommand(command);
            });
        }
        m_toolbars.push_back(toolbar);
    }
    // Find may answer with another bar when the display bar is missing, so the check for button
    // 33007 is what decides whether the combo has a place.
    if (CDynamicToolBar* display = Find(kToolbarDisplay); display != nullptr && display->CommandToIndex(33007) >= 0) {
        m_combo = new dm::CDisplaySetComboBox();
        m_combo->setObjectName(QStringLiteral("DisplaySetCombo"));
        m_combo->InsertToolBarComboBox(display, 33007, size, kComboBaseWidth, m_comboWidth, 0);
        gui::GuardFromWheel(m_combo);
    }
    const struct
    {
        UINT id;
        const char* title;
    } titles[] = {{kToolbarMain, "Main"}, {kToolbarSession, "Session"}, {kToolbarDisplay, "Display"}};
    for (const auto& entry : titles) {
        for (auto* toolbar : m_toolbars) {
            if (toolbar->ControlId() == entry.id)
                toolbar->setWindowTitle(QString::fromLatin1(entry.title));
        }
    }
    // Matched by id here and not through Find, because a missing bar must stay null for the
    // docking branches.
    CDynamicToolBar* main = nullptr;
    CDynamicToolBar* display = nullptr;
    CDynamicToolBar* session = nullptr;
    for (auto* toolbar : m_toolbars) {
        if (toolbar->ControlId() == kToolbarMain)
            main = toolbar;
        else if (toolbar->ControlId() == kToolbarDisplay)
            display = toolbar;
        else if (toolbar->ControlId() == kToolbarSession)
            session = toolbar;
    }
    const Qt::ToolBarAreas anySide = Qt::TopToolBarArea | Qt::LeftToolBarArea | Qt::RightToolBarArea;
    if (main != nullptr) {
        main->setAllowedAreas(anySide);
        frame->addToolBar(Qt::TopToolBarArea, main);
        main->show();
    }
    if (display != nullptr) {
        // The active set's name stays in sight: the combo is never in the
        // overflow either; the main bar gives way first.
        display->installEventFilter(new toolbars_detail::KeepWhole(display));
        // The filter reacts only to later events, so the first fit is done by hand.
        toolbars_detail::KeepWhole::Fit(display);
        display->setAllowedAreas(Qt::TopToolBarArea);
        if (main != nullptr)
            DockToolBarRightOf(frame, display, main);
        else
            frame->addToolBar(Qt::TopToolBarArea, display);
        display->show();
    }
    if (session != nullptr) {
        // Man Over Board, Record and Stop are never hidden in the overflow.
        session->installEventFilter(new toolbars_detail::KeepWhole(session));
        // This bar may dock at the sides too, so it is fitted again on each turn; the display bar
        // is allowed only at the top and needs no such connection.
        QObject::connect(session, &QToolBar::orientationChanged, session,
                         [session] { toolbars_detail::KeepWhole::Fit(session); });
        toolbars_detail::KeepWhole::Fit(session);
        session->setAllowedAreas(anySide);
        if (display != nullptr)
            DockToolBarRightOf(frame, session, display);
        else
            frame->addToolBar(Qt::TopToolBarArea, session);
        // Starts hidden; when it is shown, the Show event runs the filter and fits it again.
        session->hide();
    }
    ++m_rebuilds;
    return true;
}

// Falls back to the first bar for an unknown id and gives null only when there are no bars. A
// caller that needs exactly this bar has to compare ControlId.
Vyk::UI::Customizable::CDynamicToolBar* CToolBars::Find(UINT id) const
{
    for (auto* toolbar : m_toolbars) {
        if (toolbar->ControlId() == id)
            return toolbar;
    }
    return m_toolbars.empty() ? nullptr : m_toolbars.front();
}

void CToolBars::UpdateImages(int imageStyle)
{
    // Before the first Create there are no definitions and nothing to repaint.
    if (!m_definitions)
        return;
    const auto palette = static_cast<gui::PaletteMode>(MapToolbarImageStyle(imageStyle));
    for (auto* toolbar : m_toolbars)
        m_definitions->UpdateToolBarImages(toolbar, palette);
}

} // namespace tallyvane
