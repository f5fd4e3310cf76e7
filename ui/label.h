#pragma once
// A static text that paints itself: colours, a horizontal gradient, 3D and
// rotated text, sunken and bordered frames, transparency, flashing, and web
// or mail links. Links open only http:, https: and mailto: addresses.
#include "platform/mfc/cstring.h"
#include "platform/win/win_ui.h"

#include <QtCore/QBasicTimer>
#include <QtWidgets/QLabel>

#include <functional>

namespace Vyk::UI {
inline constexpr DWORD SS_LEFT = 0x0;
inline constexpr DWORD SS_CENTER = 0x1;
inline constexpr DWORD SS_RIGHT = 0x2;
inline constexpr DWORD SS_LEFTNOWORDWRAP = 0xC;
inline constexpr DWORD SS_CENTERIMAGE = 0x200;
// The code of the notification a click sends to the parent.
inline constexpr UINT kLabelClickCode = 0x8200;

// Our stand-in for a font description.
struct LabelFont
{
    QString face;
    int height = 0; // pixels; 0 keeps the current size
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    int escapement = 0; // tenths of a degree
};

class CLabel : public QLabel
{
    Q_OBJECT

public:
    using Opener = std::function<bool(const QUrl&)>;

    explicit CLabel(const QString& text = QString(), QWidget* parent = nullptr, DWORD style = SS_LEFT);

    CLabel& SetBkColor(COLORREF color, COLORREF gradientEnd = 0, bool gradient = false);
    CLabel& SetTextColor(COLORREF color);
    CLabel& SetText(const CString& text);
    CLabel& SetFontBold(bool on);
    CLabel& SetFontName(const CString& face);
    CLabel& SetFontUnderline(bool on);
    CLabel& SetFontStrikeOut(bool on);
    CLabel& SetFontItalic(bool on);
    CLabel& SetFontSize(int points);
    CLabel& SetSunken(bool on);
    CLabel& SetBorder(bool on);
    CLabel& SetTransparent(bool on);
    CLabel& FlashText(bool on);
    CLabel& FlashBackground(bool on);
    CLabel& SetLink(bool on, bool notifyParent);
    CLabel& SetLinkCursor(const QCursor& cursor);
    CLabel& SetText3D(bool on, bool offset = false);
    CLabel& SetRotationAngle(int degrees, bool on);
    CLabel& SetText3DHiliteColor(COLORREF color);
    CLabel& SetLogFont(const LabelFont& font);
    CLabel& SetMailLink(bool on, bool notifyParent);
    CLabel& SetLinkTarget(const CString& target);
    // Repaints the label and the part of the parent under it.
    void RedrawLabel();

    DWORD Style() const { return m_style; }
    void SetStyle(DWORD style);
    // One tick of the flash timer (500 ms).
    void OnFlashTimer();
    bool FlashPhase() const { return m_flashPhase; }
    bool IsFlashing() const { return m_flashTimer.isActive(); }
    // The link opener; default QDesktopServices::openUrl. Null restores it.
    static void SetOpener(Opener opener);

    // The strips of the gradient over a width: (left, width, colour) each.
    struct Strip
    {
        int left;
        int width;
        COLORREF color;
    };
    static std::vector<Strip> GradientStrips(int width, COLORREF start, COLORREF end, int maxStrips = 100);

signals:
    // A click with notify parent set: the control id and kLabelClickCode.
    void notifyParent(int controlId, unsigned code);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void StartFlash(int kind, bool on);
    void ApplyFrame();
    void OpenLink();

    COLORREF m_textColor;
    COLORREF m_hiliteColor = 0xFFFFFF;
    COLORREF m_defaultBrush;
    bool m_hasCustomBrush = false;
    COLORREF m_customBrush = 0;
    bool m_flashPhase = false;
    QBasicTimer m_flashTimer;
    int m_linkKind = 0;
    bool m_transparent = false;
    bool m_text3D = false;
    bool m_notifyParent = false;
    bool m_rotated = false;
    int m_flashKind = 0;
    bool m_3dOffset = false;
    bool m_gradient = false;
    COLORREF m_gradientEnd = 0;
    COLORREF m_background = 0;
    CString m_linkTarget;
    int m_escapement = 0;
    bool m_sunken = false;
    bool m_border = false;
    DWORD m_style;
};

// Opens an http:, https: or mailto: address through the labels' opener;
// anything else is logged and refused (false).
bool OpenLinkTarget(const QString& target);
} // namespace Vyk::UI
