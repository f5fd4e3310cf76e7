/*
 * Brings up the Qt side in a fixed order: the fatal handler before the application object, then
 * the fixed look if a screenshot folder is set, then the message boxes.
 */
#include "frame/qt_start.h"

#include "frame/running_screenshots.h"
#include "platform/gui/gui_start.h"
#include "platform/gui/screenshot_catalogue.h"
#include "ui/template_message_box.h"

#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleFactory>

namespace frame {

void UsePictureLook()
{
    if (QApplication::instance() == nullptr)
        return;
    // The application owns the style it is given; a second Fusion would
    // replace the first without freeing it.
    if (QApplication::style()->name().compare(QStringLiteral("fusion"), Qt::CaseInsensitive) != 0)
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // Read after the style switch, so the palette is the one Fusion supplies.
    QApplication::setPalette(QApplication::style()->standardPalette());
    QApplication::setFont(gui::ScreenshotFont());
}

std::unique_ptr<QApplication> StartQtApplication(const char* programName, int& argc, char** argv)
{
    gui::InstallQtFatalHandler(programName);
    auto application = std::make_unique<QApplication>(argc, argv);
    // A variable that is set but empty counts as no folder, and the look stays as it is.
    if (!RunningScreenshotWriter::FolderFromEnvironment().empty())
        UsePictureLook();
    Vyk::UI::InstallMessageBoxes();
    return application;
}

} // namespace frame
