#pragma once
// The commands a toolbar of Tallyvane may show, the three toolbars with the
// user's stored button lists ("Toolbar_%d"), and the toolbar set with the
// display-set combo box.
#include "display_manager/dialogs/display_set_combo.h"
#include "settings/checked_setting.h"
#include "ui/menus/command_sets.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

class QMainWindow;
class ISettingsProvider;

namespace tallyvane {

inline constexpr UINT kToolbarMain = 128;
inline constexpr UINT kToolbarSession = 177;
inline constexpr UINT kToolbarDisplay = 178;
inline constexpr int kComboBaseWidth = 110;
inline constexpr int kMaxToolbarBytes = 4096;

class CCommandSet : public Vyk::UI::Customizable::CCommandSetBase
{
public:
    CCommandSet();
};

class CToolbarDefinitions : public Vyk::UI::Customizable::CToolbarDefinitionVykResource
{
public:
    // provider: where "Toolbar_%d" lie (the settings key; the program has no
    // arguments to make a sub-key of).
    // say: where a refused list is said.
    CToolbarDefinitions(Vyk::UI::Customizable::CCommandSetBase* commandSet, ISettingsProvider& provider,
                        SettingRefusalSink say = {});
    // At most 4096 bytes of 32-bit ids, up to the first 0; a longer value or
    // one whose size is not a multiple of 4 is refused, in one line.
    bool LoadToolBar(unsigned int toolbarId, std::vector<int>& out) override;
    bool SaveToolBar(unsigned int toolbarId, const std::vector<int>& buttons) override;

private:
    ISettingsProvider& m_provider;
    SettingRefusalSink m_say;
};

// The project file holds no image style here: 1.
int GetToolbarImageStyle();
// 0 -> 2, 2 -> 1, 3 -> 3, others -> 0.
int MapToolbarImageStyle(int style);

class CToolBars
{
public:
    using CommandHandler = std::function<void(UINT id)>;

    CToolBars(ISettingsProvider& provider, CommandHandler onCommand);
    ~CToolBars();

    // Builds (or rebuilds) the three toolbars in the frame; always true once
    // the definitions are made.
    bool Create(QMainWindow* frame);
    // The toolbar with that id, else the first; null when there is none.
    Vyk::UI::Customizable::CDynamicToolBar* Find(UINT id) const;
    void UpdateImages(int imageStyle);
    dm::CDisplaySetComboBox* SetCombo() const { return m_combo; }

    int m_buttonSize = 1;
    int m_comboWidth = 100;
    int Rebuilds() const { return m_rebuilds; }

private:
    void Destroy();

    ISettingsProvider& m_provider;
    CommandHandler m_onCommand;
    QMainWindow* m_frame = nullptr;
    std::unique_ptr<CCommandSet> m_commands;
    std::unique_ptr<CToolbarDefinitions> m_definitions;
    std::vector<Vyk::UI::Customizable::CDynamicToolBar*> m_toolbars;
    dm::CDisplaySetComboBox* m_combo = nullptr;
    int m_rebuilds = 0;
    // Refusals already said: a rebuild reads the lists again.
    std::set<std::string> m_said;
};

} // namespace tallyvane
