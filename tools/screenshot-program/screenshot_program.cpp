// screenshot-program <folder> [--only <name>]
// Makes every window of the catalogue, shows it, lets it lay out and saves
// what it shows as <name>.png in the folder, plus index.txt (one line per
// file: name, width, height). Exit code 0 only when every window was written.
#include "platform/gui/screenshot_catalogue.h"
#include "ui/menus/menu_screenshots.h"
#include "ui/grid/grid_screenshots.h"
#include "ui/taskpane/taskpane_screenshots.h"
#include "ui/ui_screenshots.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTextStream>
#include <QtGui/QPixmap>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleFactory>

#include <cstdio>
#include <cstdlib>
#include <string>

// Turns catalogue entries into PNG files through one offscreen Qt session. The command line is
// checked before Qt starts, and a bad one ends with code 2. Style, palette and font are fixed and
// the register calls run before the catalogue is read. A window that fails is counted and skipped,
// so later ones still get their picture, and the count decides the exit code.
int main(int argc, char** argv)
{
    // The final 0 keeps a platform the caller already set. This must precede the QApplication,
    // which reads the variable when constructed.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::string folder;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // "out --only grid" gives folder "out" and name "grid". A trailing --only without a name
        // falls through to the usage message, as does a second folder.
        if (arg == "--only" && i + 1 < argc)
            only = argv[++i];
        else if (folder.empty() && arg.rfind("--", 0) != 0)
            folder = arg;
        else {
            std::fprintf(stderr, "usage: screenshot-program <folder> [--only <name>]\n");
            return 2;
        }
    }
    if (folder.empty()) {
        std::fprintf(stderr, "usage: screenshot-program <folder> [--only <name>]\n");
        return 2;
    }

    // The pictures a reviewer compares look alike on every machine.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication app(argc, argv);
    QApplication::setPalette(QApplication::style()->standardPalette());
    QApplication::setFont(gui::ScreenshotFont());

    Vyk::UI::RegisterScreenshots();
    Vyk::UI::RegisterMenuScreenshots();
    Vyk::UI::RegisterGridScreenshots();
    Vyk::UI::RegisterTaskPaneScreenshots();

    const QString out = QString::fromStdString(folder);
    if (!QDir().mkpath(out)) {
        std::fprintf(stderr, "screenshots: cannot create %s\n", folder.c_str());
        return 1;
    }
    QFile index(QDir(out).filePath(QStringLiteral("index.txt")));
    // Truncating means a run with --only leaves an index of at most one entry per match, while
    // older pictures stay in the folder.
    if (!index.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        std::fprintf(stderr, "screenshots: cannot write index.txt\n");
        return 1;
    }
    // Declared after the file, so it is destroyed first and flushes its buffered lines while the
    // file is still open.
    QTextStream lines(&index);

    int failed = 0;
    int written = 0;
    for (const gui::ScreenshotEntry& entry : gui::ScreenshotCatalogue()) {
        if (!only.empty() && entry.name != only)
            continue;
        std::unique_ptr<QWidget> window = entry.make ? entry.make() : nullptr;
        if (!window) {
            std::fprintf(stderr, "screenshots: %s: no window\n", entry.name.c_str());
            ++failed;
            continue;
        }
        window->show();
        // Let layouts and queued updates settle before the picture is taken.
        for (int round = 0; round < 3; ++round)
            QApplication::processEvents();
        const QPixmap picture = window->grab();
        const QString file = QDir(out).filePath(QString::fromStdString(entry.name) + QStringLiteral(".png"));
        if (picture.isNull() || !picture.save(file)) {
            std::fprintf(stderr, "screenshots: %s: cannot write %s\n", entry.name.c_str(), qPrintable(file));
            ++failed;
            continue;
        }
        // The size is in device pixels: at a scale factor of 2, a window 300 wide is listed as
        // 600.
        lines << QString::fromStdString(entry.name) << ' ' << picture.width() << ' ' << picture.height() << '\n';
        ++written;
        window->close();
    }
    // Both counts are zero only when no entry matched; a match that failed is reported above.
    if (!only.empty() && written == 0 && failed == 0) {
        std::fprintf(stderr, "screenshots: no window named %s\n", only.c_str());
        return 1;
    }
    std::printf("screenshots: %d written to %s\n", written, folder.c_str());
    return failed == 0 ? 0 : 1;
}
