#pragma once
// An IPv4 address as four decimal fields with painted dots between them. The
// fields move the focus on dots, spaces, arrows and after three digits, and
// check each value against 0..255. Created in code and placed where a
// dialog's template puts it; the DDX_ functions find it by its control id.
// Qt's parent ownership deletes it with its dialog.
#include "platform/mfc/cstring.h"
#include "platform/win/win_ui.h"

#include <QtWidgets/QFrame>
#include <QtWidgets/QLineEdit>

#include <array>
#include <functional>

class CDataExchange;

namespace Vyk::UI {
// The record of get-address and set-address: the four numbers, then the
// field (1..4) that failed the check, 0 when all are valid.
struct IpAddressFields
{
    BYTE bytes[4] = {0, 0, 0, 0};
    UINT field = 0;
};

class CIPAddrCtl;

class CIPAddrEdit : public QLineEdit
{
    Q_OBJECT

public:
    CIPAddrEdit(CIPAddrCtl* owner, int index);
    // 1..4 from left to right.
    int Index() const { return m_index; }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    CIPAddrCtl* m_owner;
    int m_index;
};

class CIPAddrCtl : public QFrame
{
    Q_OBJECT

public:
    // Keys of OnChildChar besides the characters Tab, Enter, space and '.':
    // the arrows, and '-' after a field reached three characters.
    static constexpr int kKeyLeft = 0x25;
    static constexpr int kKeyRight = 0x27;
    static constexpr int kKeyFull = '-';

    // noValidate: no range check while typing (get-address still checks).
    explicit CIPAddrCtl(QWidget* parent = nullptr, bool noValidate = false);

    // The field 1..4; null otherwise.
    CIPAddrEdit* GetField(int index) const;
    // The leading decimal number of the field's text as unsigned (UINT(-1)
    // and false for an empty text); true when it is 255 or less.
    static bool ReadField(const QLineEdit* field, UINT* value);
    void OnChildChar(int key, bool shift, CIPAddrEdit* field);

    // 1 with the four bytes when all fields are valid; else 0 with the
    // failing field's index, that field focused with its text selected, and
    // with showError the message box. Null record: 0.
    int GetAddress(IpAddressFields* fields, bool showError);
    int SetAddress(const IpAddressFields& fields);
    // Shows the numbers as given, also outside 0..255, so that a bad stored
    // value is reported on saving instead of saved changed.
    void SetNumbers(const std::array<long long, 4>& numbers);
    int SetReadOnly(bool readOnly);
    bool IsReadOnly() const { return m_readOnly; }

    // The box the control shows its errors with (owner, text, caption,
    // type); default the template message box. Null restores the default.
    using BoxFunction = std::function<int(QWidget*, const CString&, const CString&, UINT)>;
    static void SetBoxFunction(BoxFunction function);
    // The refusal beep; default QApplication::beep. Null restores the default.
    static void SetBeepFunction(std::function<void()> function);
    static void Beep();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void ShowError(const CString& text);
    void FocusField(int index, bool select);
    void UpdateBackground();

    std::array<CIPAddrEdit*, 4> m_fields{};
    std::array<QRect, 3> m_dotRects{};
    bool m_readOnly = false;
    bool m_noValidate;
    int m_failedField = 0;
};

// Exchange with four bytes: saving fails the exchange (after the control's
// message) with the failing field focused.
void DDX_IPAddress(CDataExchange* dx, int id, BYTE address[4]);
// Exchange with a dotted text; "10.20" loads as 10.0.0.20.
void DDX_IPAddressText(CDataExchange* dx, int id, CString& text);
} // namespace Vyk::UI
