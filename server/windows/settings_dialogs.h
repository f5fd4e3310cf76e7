#pragma once
// Brimlode's settings dialogs. They hold copies of the values; the document
// fills them before the dialog runs and takes them back after OK.
#include "platform/gui/cdialog.h"

namespace brimlode {

// Range-checked exchange of an edit: outside [least, most] (or no number) the
// framework's range message is shown and the exchange stops at that edit.
void DDX_TextRange(CDataExchange* dx, int id, UINT& value, UINT least, UINT most);
void DDX_TextRange(CDataExchange* dx, int id, double& value, double least, double most);

// Dialog 138: the listening port.
class CDiaSockets : public CDialog
{
    Q_OBJECT

public:
    static constexpr UINT kTemplateId = 138;
    static constexpr int kPortEdit = 1003;
    static constexpr UINT kLeastPort = 2000;
    static constexpr UINT kMostPort = 64000;

    explicit CDiaSockets(QWidget* parent = nullptr);
    void DoDataExchange(CDataExchange* dx) override;

    UINT m_port = 0;
};

} // namespace brimlode
