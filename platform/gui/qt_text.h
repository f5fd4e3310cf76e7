#pragma once
// The one crossing of text between the suite's ANSI strings and Qt: every
// CString shown by a widget and every text read back from one goes through
// these helpers (AnsiToUtf8 and Utf8ToAnsi of the code-page layer).
#include "platform/mfc/cstring.h"

#include <QtCore/QString>

#include <string_view>

namespace gui {
// ANSI text (the code page in effect) as a QString. Never fails.
QString ToQString(std::string_view ansi);
inline QString ToQString(const CString& ansi)
{
    return ToQString(std::string_view(ansi.GetString(), ansi.GetLength()));
}
inline QString ToQString(const char* ansi)
{
    return ToQString(std::string_view(ansi ? ansi : ""));
}
// A QString in the ANSI code page; characters the page lacks become '?'.
CString FromQString(const QString& text);
} // namespace gui
