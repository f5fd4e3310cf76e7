#pragma once
// The server's message log below the client list: the lines of the message
// list that pass the three switches, each split into type, time and message.
#include "frame/message_pane.h"

namespace brimlode {

class CCommandSocketView : public frame::CMessagePaneView
{
    Q_OBJECT

public:
    explicit CCommandSocketView(QWidget* parent = nullptr);

protected:
    void Refresh() override;
};

} // namespace brimlode
