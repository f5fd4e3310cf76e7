/*
 * Tests the environment for a display and routes Qt's messages through a handler that ends the
 * process on a fatal one. InstallQtFatalHandler keeps the program name and the earlier handler in
 * function-local statics, where FatalAwareHandler finds them later.
 */
#include "platform/gui/gui_start.h"

#include <QtCore/QtGlobal>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace gui_start_detail {

QtMessageHandler& PreviousHandler()
{
    static QtMessageHandler previous = nullptr;
    return previous;
}

std::string& ProgramName()
{
    static std::string name;
    return name;
}

void FatalAwareHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg) {
        const std::string line = ProgramName() + ": " + message.toStdString() + "\n";
        (void)!::write(STDERR_FILENO, line.data(), line.size());
        // Qt's own end would abort; the program ends with the usage code.
        ::_exit(2);
    }
    if (PreviousHandler() != nullptr)
        PreviousHandler()(type, context, message);
}

bool IsSetAndNotEmpty(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

} // namespace gui_start_detail

namespace gui {

bool HasDisplay()
{
    using gui_start_detail::IsSetAndNotEmpty;
    return IsSetAndNotEmpty("QT_QPA_PLATFORM") || IsSetAndNotEmpty("WAYLAND_DISPLAY") || IsSetAndNotEmpty("DISPLAY");
}

void InstallQtFatalHandler(const char* programName)
{
    gui_start_detail::ProgramName() = programName != nullptr ? programName : "";
    // A second call gets this same handler back; storing it as the previous one would make it call
    // itself without end.
    QtMessageHandler previous = qInstallMessageHandler(gui_start_detail::FatalAwareHandler);
    if (previous != gui_start_detail::FatalAwareHandler)
        gui_start_detail::PreviousHandler() = previous;
}

} // namespace gui
