#pragma once
// The four small modal dialogs of the display manager: Add Display (6002),
// Rename Display (6001), Clone Display (6005) and Import Display from other
// set (6006). The forms move values between their controls and the logic of
// display_manager/title_dialogs.h; the command that ran one reads the
// results after OK and makes the change itself.
#include "display_manager/title_dialogs.h"
#include "platform/gui/cdialog.h"

#include <QtGui/QIcon>

class QComboBox;
class QLineEdit;

namespace dm
{
// The picture of a display kind in the dialogs' lists: one generic display
// icon, since no program icons are read here. Needs a QApplication.
QIcon DisplayKindIcon(int kind);
} // namespace dm

// What the four forms share: the title field, the boxes over the dialog, the
// Help button and the theme change.
class CDiaDisplayTitleBase : public CDialog, public dm::ITitleDialog
{
    Q_OBJECT

public:
    enum : int {
        kGroup = 6207,
        kTitle = 6209,
        kHelp = 57670,
    };

    QWidget* GetMessageParent() override { return this; }
    void SelectTitleField() override;
    QLineEdit* TitleEdit() const { return m_title; }

protected:
    CDiaDisplayTitleBase(UINT templateId, QWidget* parent);
    // The theme changed after initialisation; the forms with images reload them.
    virtual void OnThemeChanged() {}
    void changeEvent(QEvent* event) override;
    // Places a control by template rectangle (dialog units) and id.
    template <typename T>
    T* Place(int id, const QRect& units, T* control);
    // OK, Cancel and Help in a column from the given template point.
    void AddButtons(int left, int top, bool column);

    QLineEdit* m_title = nullptr;
};

class CDiaAddDisplay : public CDiaDisplayTitleBase
{
    Q_OBJECT

public:
    enum : int {
        kTemplateId = 6002,
        kKind = 6212,
        kLaunch = 6213,
        kInformation = 6214,
    };

    CDiaAddDisplay(const dm::CSet& activeSet, int lastKind, const dm::CAvailableDisplays& available, bool launch,
                   QWidget* parent = nullptr);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;

    // The results after OK.
    int GetKind() const { return m_logic.GetKind(); }
    const CString& GetTitle() const { return m_logic.m_title; }
    bool GetLaunch() const { return m_logic.m_launch; }
    dm::CAddDisplayLogic& Logic() { return m_logic; }
    QComboBox* KindCombo() const { return m_kinds; }

protected:
    void OnThemeChanged() override;

private:
    void FillKinds();

    dm::CAddDisplayLogic m_logic;
    QComboBox* m_kinds = nullptr;
    CString m_information;
};

class CDiaEditTitle : public CDiaDisplayTitleBase
{
    Q_OBJECT

public:
    enum : int { kTemplateId = 6001 };

    CDiaEditTitle(const dm::CSet& activeSet, const dm::CDisplay& display, QWidget* parent = nullptr);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;

    // The new title after OK.
    const CString& GetTitle() const { return m_logic.m_title; }
    dm::CEditTitleLogic& Logic() { return m_logic; }

private:
    dm::CEditTitleLogic m_logic;
};

class CDiaCloneDisplay : public CDiaDisplayTitleBase
{
    Q_OBJECT

public:
    enum : int {
        kTemplateId = 6005,
        kLaunch = 6213,
    };

    CDiaCloneDisplay(const dm::CSet& activeSet, const dm::CDisplay& source, QWidget* parent = nullptr);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;

    // The copy's title and launch choice after OK.
    const CString& GetTitle() const { return m_logic.m_title; }
    bool GetLaunch() const { return m_logic.m_launch; }
    dm::CCloneDisplayLogic& Logic() { return m_logic; }

private:
    dm::CCloneDisplayLogic m_logic;
};

class CDiaCloneFromSet : public CDiaDisplayTitleBase
{
    Q_OBJECT

public:
    enum : int {
        kTemplateId = 6006,
        kSourceGroup = 6208,
        kSetCombo = 6218,
        kDisplayCombo = 6220,
        kLaunch = 6231,
    };

    // setsFolder: the display-set folder, listed now.
    CDiaCloneFromSet(const dm::CSet& activeSet, const dm::CAvailableDisplays& available, const CString& setsFolder,
                     QWidget* parent = nullptr);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;

    // The results after OK: the source set and display, the new title and
    // the launch choice.
    const CString& GetSourceSetName() const { return m_logic.GetSourceSetName(); }
    int GetSourceKind() const { return m_logic.GetSourceKind(); }
    const CString& GetSourceTitle() const { return m_logic.GetSourceTitle(); }
    const CString& GetTitle() const { return m_logic.m_title; }
    bool GetLaunch() const { return m_logic.m_launch; }
    dm::CCloneFromSetLogic& Logic() { return m_logic; }
    QComboBox* SetCombo() const { return m_sets; }
    QComboBox* DisplayCombo() const { return m_displays; }

protected:
    void OnThemeChanged() override;

private:
    void FillDisplays();
    CString SelectedSetName() const;

    dm::CCloneFromSetLogic m_logic;
    dm::sDisplayList m_list;
    QComboBox* m_sets = nullptr;
    QComboBox* m_displays = nullptr;
};
