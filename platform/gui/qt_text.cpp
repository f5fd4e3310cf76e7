/*
 * Converts text in both directions with UTF-8 as the step between the ANSI page and QString.
 */
#include "platform/gui/qt_text.h"

#include "platform/win/codepage.h"

namespace gui {
QString ToQString(std::string_view ansi)
{
    const std::string utf8 = win::AnsiToUtf8(ansi);
    // The size is passed, so a null character does not end the text.
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

CString FromQString(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    const std::string ansi = win::Utf8ToAnsi(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    return CString(ansi.c_str(), static_cast<int>(ansi.size()));
}
} // namespace gui
