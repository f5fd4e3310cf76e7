#pragma once
// A template dialog whose controls may outgrow a small screen at a large
// desktop font: the controls on a page that scrolls, the buttons outside
// it and always in sight: beside the page (a column) while the screen's
// room holds both, else in a row under it; or always under it, where the
// template has them there.
#include <QtCore/QRect>
#include <QtCore/QSize>

#include <utility>
#include <vector>

class QBoxLayout;
class QDialog;
class QPushButton;
class QScrollArea;
class QWidget;

namespace gui {

// The size of a window that shows a page of that size in a scroll area, no
// larger than the room: a scroll bar is added along each side that does
// not fit.
QSize ScrolledWindowSize(const QSize& page, const QSize& room, int scrollBar);

class ScrolledForm
{
public:
    // page: the controls at their template places, sized, with the
    // template's margins; the form takes it and the buttons into the
    // dialog's layout. margin: the template's margin in pixels, kept by the
    // buttons to the dialog's edges. beside: the template's buttons stand
    // beside its controls.
    ScrolledForm(QDialog& dialog, QWidget* page, const std::vector<QPushButton*>& buttons, int margin,
                 bool beside = true);

    // Sizes the dialog to its screen's room; again once shown (the frame is
    // known then).
    void Fit();

    QScrollArea* Area() const { return m_area; }
    QWidget* Buttons() const { return m_buttons; }
    // True when the buttons stand beside the page.
    bool Beside() const;

private:
    // Template widths made for a narrower font: controls reaching past the
    // width give back what their text does not need and the groups around
    // them follow, so that the page scrolls up and down only.
    void NarrowPage(int width);

    QDialog& m_dialog;
    int m_margin;
    bool m_besideFirst;
    QWidget* m_page;
    QScrollArea* m_area;
    QWidget* m_buttons;
    QBoxLayout* m_outer;
    QBoxLayout* m_row;
    QSize m_pageSize;                                // as the template laid it out
    std::vector<std::pair<QWidget*, QRect>> m_places; // the page's controls, likewise
};

} // namespace gui
