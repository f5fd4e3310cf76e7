#pragma once
// A status bar whose panes hold text or a small picture: each pane is a label
// in a QStatusBar, found by its indicator id. A pane's width follows the
// string resource of its indicator; a separator pane (id 0) can stretch.
#include "platform/win/win_types.h"

#include <QtGui/QPixmap>
#include <QtWidgets/QStatusBar>

#include <map>
#include <vector>

class QLabel;

namespace frame {

inline constexpr UINT kSeparatorIndicator = 0;

class CBMPStatusBar : public QStatusBar
{
    Q_OBJECT

public:
    explicit CBMPStatusBar(QWidget* parent = nullptr);

    // One pane per id, left to right, replacing the old panes. A pane whose
    // id has a string resource shows it and is as wide as it. Never fails
    // beyond std::bad_alloc.
    bool SetIndicators(const std::vector<UINT>& ids);
    // The pane index of an indicator id; -1 when none.
    int CommandToIndex(UINT id) const;
    int PaneCount() const { return static_cast<int>(m_panes.size()); }
    QLabel* Pane(int index) const;

    // Text panes; out-of-range indexes are ignored.
    void SetPaneText(int index, const QString& text);
    QString GetPaneText(int index) const;
    // The pane takes the space left over.
    void SetPaneStretch(int index);

    // Shows the bitmap resource at the pane's left edge, vertically centred.
    void SetPaneBitmap(int index, UINT bitmapId);
    // As SetPaneBitmap, but nothing happens (no repaint) when the pane shows
    // that bitmap already. True when the picture changed.
    bool ChangePaneBitmap(int index, UINT bitmapId);
    // 0 when the pane shows no bitmap.
    UINT GetPaneBitmap(int index) const;
    // How often a pane's picture was set; a test's view of the repaints.
    int BitmapChanges(int index) const;

private:
    struct PaneEntry
    {
        UINT id = 0;
        QLabel* label = nullptr;
        UINT bitmap = 0;
        int bitmapChanges = 0;
    };
    std::vector<PaneEntry> m_panes;
    // Rendered once: the lamps change with every message sent.
    std::map<UINT, QPixmap> m_pictures;
};

// Registers the lamp pictures 131, 134, 135 and 136 (24 x 6 pixels, two
// 11 x 6 lamps: green/red, blue/blue, green/green, red/green) with the bitmap
// resource table. Never fails.
void RegisterRelayFrameBitmaps();

} // namespace frame
