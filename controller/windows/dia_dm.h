#pragma once
// The display manager of the controller: its host operations carried out on
// the controller document.
#include "controller/tallyvane_doc.h"
#include "display_manager/dialogs/dia_display_manager.h"

namespace tallyvane {

inline constexpr int kDisplayManagerIconId = 135;

class CDiaDM : public dm::CDiaDisplayManager, public IDisplayManagerWindow
{
    Q_OBJECT

public:
    // The document is the main window's (parent or the program's main window).
    CDiaDM(const IData& data, QWidget* parent);
    CDiaDM(const IData& data, CTallyvaneDoc& document, QWidget* parent);
    ~CDiaDM() override;

    bool Lock() override;
    void Unlock() override;
    void SetDialogIcon() override;
    void EditOptions() override;
    bool ToggleTimeSyncDisplay() override { return false; }
    bool ToggleSurveyLogDisplay() override { return false; }
    bool SelectSet(const CString& name) override;
    void OnUserChange() override { m_document.OnActiveSetChangedByUser(); }
    // Through the document, which keeps the file of a set whose load failed.
    void SaveOpenSetKeepingLayout() override { m_document.SaveActiveSetKeepingStoredLayout(); }

    void DestroyDisplayManagerWindow() override { DestroyWindow(); }
    void ReleaseDisplayManager() override { Release(); }

    CTallyvaneDoc& Document() { return m_document; }

protected:
    void PostTimer(QWidget* target, UINT id) override;

private:
    CTallyvaneDoc& m_document;
};

// The data a display manager of the document is made with.
dm::CDiaDisplayManager::IData MakeDisplayManagerData(CTallyvaneDoc& document);

} // namespace tallyvane
