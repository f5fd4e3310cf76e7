/*
 * Shows help pages in the user's browser by way of a small local file that redirects to the real
 * address. HelpLauncher::ShowTopic asks the HelpMap for a page, ShowPage puts the language folder
 * before it, and HelpLauncherMFC::OpenPage writes the redirect file into a folder private to the
 * user and opens it. InstallHelpLauncher connects this chain to the application's help requests. A
 * failure on the way ends in a message that gives the page's address.
 */
#include "ui/html_help.h"

#include "core/desktop_helpers.h"
#include "platform/gui/cdialog.h"

#include <QtCore/QUrl>
#include <QtGui/QAction>
#include <QtGui/QDesktopServices>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Vyk::html_help {
namespace {
// The two bits keep kinds of ids apart in one map: command 100 is stored under 0x10064 and
// resource 100 under 0x20064. Menu positions share the command bit.
constexpr DWORD kCommandBit = 0x10000;
constexpr DWORD kResourceBit = 0x20000;
constexpr const char* kRedirectFileName = "help_jumper.html";
constexpr const char* kDefaultHelpBase = "http://localhost:8280/";

bool MenuHoldsCommand(const QMenu* menu, UINT commandId)
{
    for (const QAction* action : menu->actions()) {
        if (action->menu()) {
            // An action with a submenu is searched but not compared itself. For the others isValid
            // matters, since unset data would read as 0 and match command 0.
            if (MenuHoldsCommand(action->menu(), commandId))
                return true;
        } else if (!action->isSeparator() && action->data().isValid() && action->data().toUInt() == commandId)
            return true;
    }
    return false;
}

// A folder the user alone owns and writes: a real folder (not a link), owned
// by the user, writable by nobody else.
bool IsPrivateFolder(const std::string& path)
{
    // lstat describes a link itself, where stat would follow it and report on the target.
    struct stat info;
    if (lstat(path.c_str(), &info) != 0)
        return false;
    // Modes 0700 and 0755 pass, 0775 does not because the group may write.
    return S_ISDIR(info.st_mode) && info.st_uid == getuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The main window's menu bar; null when there is none.
const QMenuBar* MainMenuBar()
{
    QWidget* main = gui::GetMainWindow();
    if (!main)
        return nullptr;
    if (auto* window = qobject_cast<QMainWindow*>(main))
        return window->menuBar();
    // A main window that is no QMainWindow may still hold a menu bar somewhere among its children.
    return main->findChild<QMenuBar*>();
}

// The menu bar's position holding the command at any depth; -1 when none.
int TopLevelPositionOf(const QMenuBar* bar, UINT commandId)
{
    if (!bar)
        return -1;
    const QList<QAction*> top = bar->actions();
    for (int position = 0; position < top.size(); ++position) {
        const QAction* action = top[position];
        if (action->menu()) {
            if (MenuHoldsCommand(action->menu(), commandId))
                return position;
        } else if (action->data().isValid() && action->data().toUInt() == commandId)
            return position;
    }
    return -1;
}

// Turns "&File" into "File" and "Save && Exit" into "Save & Exit": an ampersand is skipped and the
// character after it is copied, whatever it is. One at the very end is dropped.
std::string WithoutMnemonics(const std::string& title)
{
    std::string plain;
    for (std::size_t i = 0; i < title.size(); ++i) {
        if (title[i] == '&' && i + 1 < title.size())
            ++i;
        else if (title[i] == '&')
            continue;
        plain += title[i];
    }
    return plain;
}
} // namespace

std::string HelpMap::FindFallbackPage(DWORD)
{
    return {};
}

void HelpMap::MapResource(UINT resourceId, const std::string& page)
{
    m_entries[resourceId | kResourceBit] = page;
}
void HelpMap::MapCommand(UINT commandOrMenuPosition, const std::string& page)
{
    m_entries[commandOrMenuPosition | kCommandBit] = page;
}

// Titles are stored without mnemonics and looked up the same way, so "&Tools" and "Tools" share
// one entry.
void HelpMap::MapMenu(const std::string& menuTitle, const std::string& page)
{
    m_menuEntries[WithoutMnemonics(menuTitle)] = page;
}

std::string HelpMap::FindEntry(DWORD key) const
{
    const auto found = m_entries.find(key);
    return found == m_entries.end() ? std::string() : found->second;
}

std::string HelpMap::FindMenuEntry(const std::string& menuTitle) const
{
    const auto found = m_menuEntries.find(WithoutMnemonics(menuTitle));
    return found == m_menuEntries.end() ? std::string() : found->second;
}

std::string HelpMap::FindPage(DWORD helpId)
{
    // An exact entry wins even if its page is empty; ShowPage then opens nothing. The fallback and
    // the default page come in when there is no entry at all.
    if (const auto found = m_entries.find(helpId); found != m_entries.end())
        return found->second;
    std::string page = FindFallbackPage(helpId);
    if (!page.empty())
        return page;
    return GetDefaultPage();
}

int FindMenuPosition(UINT commandId)
{
    return TopLevelPositionOf(MainMenuBar(), commandId);
}

std::string FindMenuTitle(UINT commandId)
{
    const QMenuBar* bar = MainMenuBar();
    const int position = TopLevelPositionOf(bar, commandId);
    if (position < 0)
        return {};
    return WithoutMnemonics(bar->actions()[position]->text().toStdString());
}

// Tries the title of the top-level menu that holds the command, then that menu's position. For a
// command in the second menu, titled "Edit", that means the entry "Edit" and then key 1 | 0x10000
// = 0x10001.
std::string HelpMapMFC::FindFallbackPage(DWORD helpId)
{
    if ((helpId & kCommandBit) == 0)
        return {};
    const UINT commandId = helpId & ~kCommandBit;
    const std::string title = FindMenuTitle(commandId);
    if (title.empty())
        return {};
    if (std::string page = FindMenuEntry(title); !page.empty())
        return page;
    // The position cannot be -1 here, since FindMenuTitle would have given an empty title for it.
    return FindEntry(static_cast<DWORD>(FindMenuPosition(commandId)) | kCommandBit);
}

std::string HelpBaseUrl()
{
    const char* value = std::getenv("VYK_HELP_BASE_URL");
    // An empty variable counts as unset, so base holds at least one character and back() below is
    // valid.
    std::string base = value && *value ? value : kDefaultHelpBase;
    if (base.back() != '/')
        base += '/';
    return base;
}

// The base address is read once, here. A null map is allowed, and ShowTopic then does nothing.
HelpLauncher::HelpLauncher(std::shared_ptr<HelpMap> map) : m_map(std::move(map)), m_baseUrl(HelpBaseUrl())
{
    if (m_map)
        m_map->Init();
}

void HelpLauncher::ShowTopic(DWORD helpId)
{
    if (m_map)
        ShowPage(m_map->FindPage(helpId));
}

void HelpLauncher::ShowPage(const std::string& page)
{
    if (page.empty())
        return;
    OpenPage("Zelvo Help/Page/" + m_language + "/" + page);
}

// The address stands inside a quoted attribute, so characters that would end it or start markup
// are replaced. Going character by character keeps an inserted ampersand from being escaped again.
std::string RedirectPage(const std::string& fullAddress)
{
    std::string escaped;
    for (const char c : fullAddress) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '"': escaped += "&quot;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        default: escaped += c;
        }
    }
    return "<html><meta http-equiv=\"refresh\" content=\"0; url=" + escaped + "\"></html>\n";
}

std::string HelpRedirectFolder()
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime && IsPrivateFolder(runtime))
        return runtime;
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = tmp && *tmp ? tmp : "/tmp";
    const std::string folder = base + "/vyk-" + std::to_string(getuid());
    // An existing folder is accepted at first, as from an earlier run. Since another user may have
    // made it, the test below decides; for user 1000 the path is /tmp/vyk-1000 when TMPDIR is
    // unset.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    return IsPrivateFolder(folder) ? folder : std::string();
}

bool WriteRedirectFile(const std::string& path, const std::string& page)
{
    // The old file has to go first, because O_EXCL makes open fail on an existing name. This way
    // the file written is a new one with mode 0600.
    if (unlink(path.c_str()) != 0 && errno != ENOENT)
        return false;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    std::size_t written = 0;
    bool ok = true;
    // write may take fewer bytes than asked, so the loop goes on from where it stopped, and a call
    // broken off by a signal is repeated.
    while (written < page.size()) {
        const ssize_t n = write(fd, page.data() + written, page.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    // close stands first so that it also runs after a failed write; its own error counts as
    // failure too.
    return close(fd) == 0 && ok;
}

void InstallHelpLauncher(std::shared_ptr<HelpLauncher> launcher)
{
    if (!launcher) {
        gui::SetHelpRequestHandler(nullptr);
        return;
    }
    // The handler holds a share of the launcher and so keeps it alive for as long as it is
    // installed.
    gui::SetHelpRequestHandler([launcher](DWORD helpId) { launcher->ShowTopic(helpId); });
}

HelpLauncherMFC::HelpLauncherMFC(std::shared_ptr<HelpMap> map) : HelpLauncher(std::move(map))
{
    m_opener = [](const std::string& url) { return QDesktopServices::openUrl(QUrl(QString::fromStdString(url))); };
}

int HelpLauncherMFC::OpenPage(const std::string& address)
{
    // The plain address goes into the redirect file; the encoded form below is used for the
    // messages. All paths return 0, so the result does not tell whether the page opened.
    const std::string page = m_baseUrl + address;
    // What the user can do instead: open the page by its address, which a
    // browser's address bar takes as it is (blanks encoded).
    const std::string typed = QUrl(QString::fromStdString(page)).toString(QUrl::FullyEncoded).toStdString();
    const auto refused = [&typed](const std::string& why) {
        ShowMessageOnce(CString((why + " The help page is at " + typed).c_str()), MB_OK | MB_ICONEXCLAMATION);
    };
    const std::string folder = HelpRedirectFolder();
    if (folder.empty()) {
        refused("The help could not be shown: there is no folder of your own for the file help_jumper.html.");
        return 0;
    }
    const std::string path = folder + "/" + kRedirectFileName;
    if (!WriteRedirectFile(path, RedirectPage(page))) {
        refused("The help could not be shown: the file " + path + " could not be written.");
        return 0;
    }
    const std::string fileUrl = QUrl::fromLocalFile(QString::fromStdString(path)).toString().toStdString();
    if (!m_opener || !m_opener(fileUrl))
        ShowMessageOnce(CString(("No web browser is set up on this computer; the help page is at " + typed).c_str()),
                        MB_OK | MB_ICONEXCLAMATION);
    return 0;
}
} // namespace Vyk::html_help
