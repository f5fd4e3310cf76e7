#pragma once
// Qt's combo box changes its item, and says "activated", on each wheel notch
// over it, focused or not: a wheel turned on the way to another control
// switched or closed the running display set. Guarded, a combo box takes
// focus by click or tab only and the wheel never changes its item (its open
// list still scrolls).
class QComboBox;

namespace gui {

void GuardFromWheel(QComboBox* combo);

} // namespace gui
