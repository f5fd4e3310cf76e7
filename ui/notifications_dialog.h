#pragma once
// The list of messages that need the user's attention: one row per message
// line, the first line of each message marked with the icon of its kind. The
// owner keeps it modeless and hands it a new list when the messages change.
#include "platform/gui/cdialog.h"
#include "platform/mfc/cstring.h"

#include <vector>

class QPushButton;
class QTreeWidget;
namespace gui {
class ImageList;
}

namespace Vyk::UI {
struct CustomMessage
{
    CString text; // lines separated by line feeds
    int kind = 0; // a message-box icon value
};

class CDiaCustomMessage : public CDialog
{
    Q_OBJECT

public:
    static constexpr UINT kTemplateId = 51021;
    static constexpr int kListId = 51022;
    // The image index of a row without an icon.
    static constexpr int kNoImage = 9999;
    // The item data role of a row's image index (item data is Qt::UserRole).
    static constexpr int kImageRole = Qt::UserRole + 1;

    explicit CDiaCustomMessage(std::vector<CustomMessage> messages, QWidget* parent = nullptr);
    ~CDiaCustomMessage() override;

    // Replaces the messages; refills a dialog that was initialised.
    void SetMessages(std::vector<CustomMessage> messages);
    BOOL OnInitDialog() override;
    void ResetColumns();
    void AutoSizeColumns();
    void Fill();
    void RebuildImageList();
    static int IconForKind(int kind);
    // Captures the placement of the list and the OK button, or applies it.
    void Layout(BOOL capture);
    // anchor -1: value - offset; -2: *reference + offset; a control id: that
    // control's top (vertical) or left edge in client coordinates - offset.
    static void AnchorCoordinate(QWidget* dialog, BOOL vertical, int* out, const int* reference, int anchor, int offset,
                                 int value);

    QTreeWidget* List() const { return m_list; }
    QPushButton* OkButton() const { return m_ok; }
    const gui::ImageList* Images() const { return m_iconImages; }
    // The icon ids of the image list, one per message.
    const std::vector<int>& ImageIconIds() const { return m_iconIds; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QTreeWidget* m_list;
    QPushButton* m_ok;
    gui::ImageList* m_iconImages = nullptr;
    std::vector<CustomMessage> m_messages;
    std::vector<int> m_iconIds;
};
} // namespace Vyk::UI
