#pragma once
// VDialog: the dialog base of the suite. It remembers per user where each
// dialog was left (registry values "Version", "Window" and "Dialog
// Rectangle" under the dialog's section), tells subclasses when the cursor
// enters and leaves it (a 200 ms timer compares the cursor with the frame),
// can be made partly transparent, and has a size grip in its bottom-right
// corner. Qt has no system menu: the close and maximise buttons stand for its
// commands, and appended items are shown by the dialog's context menu.
#include "platform/gui/cdialog.h"
#include "platform/mfc/cstring.h"

#include <QtCore/QPoint>
#include <QtCore/QTimer>

#include <functional>
#include <memory>
#include <vector>

class CVYKRegistry;
class QSizeGrip;
class QAction;

namespace Vyk {
// One item of the system menu: string resource id, command id, separator
// before it. Items with string or command 0 add nothing.
struct SystemMenuItem
{
    UINT stringId = 0;
    UINT commandId = 0;
    BOOL separatorBefore = TRUE;
};

class VDialog : public CDialog
{
    Q_OBJECT

public:
    VDialog();
    VDialog(UINT templateId, QWidget* parent, bool hoverTracking);
    // A named template has no numeric id here; its help identifier is 0x20000.
    VDialog(const char* templateName, QWidget* parent, bool hoverTracking);
    ~VDialog() override;

    // The dialog's key: CVYKRegistry(application, section, product, component).
    void SetRegistrySection(int product, int component, const char* section);
    // create: makes the provider (product and component 0) when there is none,
    // TRUE. Otherwise TRUE only when the provider exists and "Version" is 1.
    BOOL CheckRegistry(BOOL create);
    // Saves "Version" and "Window"; write failures are ignored.
    void SavePlacement();
    // FALSE when nothing was restored (no provider, another version, no
    // record, or without force a record smaller than the window).
    BOOL RestorePlacement(BOOL force);
    // Saves "Version" and "Dialog Rectangle" unless the window is hidden,
    // minimised or maximised.
    void SaveRectangle();
    BOOL RestoreRectangle();
    // Window opacity from the percentage. FALSE before the window exists; the
    // percentage is remembered only once it was applied.
    BOOL SetTransparency(int percent);
    int GetTransparency() const { return m_transparency; }
    // Frameless without caption, keeping the outer geometry.
    void ShowCaption(bool show);
    void RemoveCloseCommand();
    void RemoveSizeCommands();
    void AppendSystemMenuItem(SystemMenuItem item);
    // The commands the context menu offers (separators are null actions' places).
    const std::vector<QAction*>& SystemMenuActions() const { return m_systemMenu; }
    // The size-grip square in client coordinates.
    void GetSizeGripRect(RECT* rect) const;
    // HTBOTTOMRIGHT inside the size grip (screen coordinates), else HTCLIENT.
    int OnNcHitTest(QPoint screenPoint) const;

    virtual void OnMouseEnter() {}
    virtual void OnMouseLeave() {}
    BOOL OnInitDialog(SystemMenuItem first, SystemMenuItem second, SystemMenuItem third, SystemMenuItem fourth);
    BOOL OnInitDialog() override;
    // One hover tick: compares the cursor with the frame geometry.
    virtual void OnTimer(UINT id);
    bool IsHoverTimerActive() const { return m_hoverTimer.isActive(); }

    // Where the cursor is; QCursor::pos() unless a test gives another.
    using CursorSource = std::function<QPoint()>;
    void SetCursorSource(CursorSource source) { m_cursorSource = std::move(source); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void Construct();
    void CreateRegistry(int product, int component);
    bool ReadVersion();
    void ApplyFlags(Qt::WindowFlags flags);

    CString m_section;
    std::unique_ptr<CVYKRegistry> m_registry;
    bool m_hoverTracking = false;
    bool m_cursorInside = false;
    int m_transparency = -1;
    bool m_captionShown = true;
    QTimer m_hoverTimer;
    QSizeGrip* m_sizeGrip = nullptr;
    std::vector<QAction*> m_systemMenu;
    CursorSource m_cursorSource;
};
} // namespace Vyk
