#pragma once
// The help launcher: a map from the window framework's help identifiers (a
// command id + 0x10000, a dialog or resource id + 0x20000) to page names, and
// a launcher that opens <base>Zelvo Help/Page/EN/<page> in the browser
// through a redirect file. The base address is VYK_HELP_BASE_URL (a "/" added
// when it lacks one), else http://localhost:8280/.
#include "platform/win/win_types.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

namespace Vyk::html_help {
class HelpMap
{
public:
    virtual ~HelpMap() = default;
    // Fills the map; the launcher calls it once.
    virtual void Init() {}
    // The page for requests that match nothing; empty here.
    virtual std::string GetDefaultPage() { return {}; }
    // The page of an identifier without entry; empty here.
    virtual std::string FindFallbackPage(DWORD helpId);

    // Entries under id | 0x20000 and id | 0x10000, replacing earlier ones.
    void MapResource(UINT resourceId, const std::string& page);
    void MapCommand(UINT commandOrMenuPosition, const std::string& page);
    // A whole top-level menu by its title ("&" marks and all), wherever the
    // menu bar puts it: positions drift as menus come and go.
    void MapMenu(const std::string& menuTitle, const std::string& page);
    // The entry, else the fallback page, else the default page. Never fails.
    std::string FindPage(DWORD helpId);

protected:
    // The entry under a key alone; empty when there is none.
    std::string FindEntry(DWORD key) const;
    // The page of a menu title (compared without "&"); empty when none.
    std::string FindMenuEntry(const std::string& menuTitle) const;

private:
    std::unordered_map<DWORD, std::string> m_entries;
    std::unordered_map<std::string, std::string> m_menuEntries;
};

// The menu rule: a command without entry takes the page of the top-level menu
// of the main window (gui::SetMainWindow) that holds it at any depth, found by
// the menu's title first, then by its position; command ids live in each
// QAction's data.
class HelpMapMFC : public HelpMap
{
public:
    std::string FindFallbackPage(DWORD helpId) override;
};

// The top-level position of the main window's menu bar whose action carries
// the command id or whose menu holds it at any depth; -1 when none (or when
// there is no main window or menu bar).
int FindMenuPosition(UINT commandId);
// The title of that menu without its "&" marks; empty when none.
std::string FindMenuTitle(UINT commandId);

class HelpLauncher
{
public:
    // Language "EN", the base address, then the map's Init.
    explicit HelpLauncher(std::shared_ptr<HelpMap> map);
    virtual ~HelpLauncher() = default;

    // FindPage, then ShowPage.
    void ShowTopic(DWORD helpId);
    // Nothing for an empty page; else OpenPage("Zelvo Help/Page/EN/<page>").
    void ShowPage(const std::string& page);
    virtual int OpenPage(const std::string& address) = 0;

    const std::string& GetLanguage() const { return m_language; }
    const std::string& GetBaseAddress() const { return m_baseUrl; }

protected:
    std::shared_ptr<HelpMap> m_map;
    std::string m_language = "EN";
    std::string m_baseUrl;
};

// Opens an address with the desktop's opener; false when it refused.
using UrlOpener = std::function<bool(const std::string& fileUrl)>;

class HelpLauncherMFC : public HelpLauncher
{
public:
    explicit HelpLauncherMFC(std::shared_ptr<HelpMap> map);
    std::string GetBaseUrl() const { return m_baseUrl; }
    // Writes the redirect file and opens it; always 0. A file that cannot be
    // written, or an opener that refuses it, is said in a message naming the
    // page's address (ShowMessageOnce).
    int OpenPage(const std::string& address) override;
    // QDesktopServices::openUrl unless a test gives another.
    void SetOpener(UrlOpener opener) { m_opener = std::move(opener); }

private:
    UrlOpener m_opener;
};

// Makes F1 of every CDialog (and of the frames) ask this launcher:
// ShowTopic with the framework's help identifier. Null removes it.
void InstallHelpLauncher(std::shared_ptr<HelpLauncher> launcher);

// The help base address from the environment (see the top).
std::string HelpBaseUrl();
// The redirect page for an address: the address HTML-escaped in the attribute.
std::string RedirectPage(const std::string& fullAddress);
// The folder of the redirect file: $XDG_RUNTIME_DIR when it is a folder of
// the user's own, else <temporary folder>/vyk-<uid> (made with mode 0700;
// refused unless it is a real folder owned by the user). Empty when none.
std::string HelpRedirectFolder();
// Removes an old file and writes the page exclusively, never through a link
// (mode 0600). False on any failure.
bool WriteRedirectFile(const std::string& path, const std::string& page);
} // namespace Vyk::html_help
