/*
 * Keeps a list of pictures to take and takes them in one pass, in the order they were added. The
 * Add methods fill the callbacks of one kind of entry, and Take picks its way of working from the
 * callback it finds set. Poll starts the pass once its condition holds; WriteAll sets the done
 * flag, so entries added later are not taken. Pictures end in SavePixmap, which writes the PNG
 * first and its index line after it. A failed entry is reported and the pass goes on.
 */
#include "frame/running_screenshots.h"

#include "frame/display_record.h"
#include "platform/gui/cdialog.h"
#include "platform/gui/color_schemes.h"
#include "platform/gui/screen_fit.h"
#include "platform/gui/window_stack.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtGui/QGuiApplication>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>

#include <cstdio>
#include <cstdlib>

namespace frame {

namespace running_screenshots_detail {

// Lets layouts and queued updates settle before a picture is taken.
void Settle()
{
    // Handling one event can post others, such as a layout that asks for a repaint, so one round
    // may not be enough.
    for (int round = 0; round < 3; ++round)
        QApplication::processEvents();
}

} // namespace running_screenshots_detail

std::string RunningScreenshotWriter::FolderFromEnvironment()
{
    const char* folder = std::getenv("VYK_SCREENSHOT_DIR");
    return folder != nullptr ? std::string(folder) : std::string();
}

RunningScreenshotWriter::RunningScreenshotWriter(std::string program, std::string folder)
    : m_program(std::move(program)), m_folder(std::move(folder))
{
    // Read once, so a later change of the variable has no effect on this writer.
    if (const char* suffix = std::getenv("VYK_SCREENSHOT_SUFFIX"))
        m_suffix = suffix;
}

void RunningScreenshotWriter::AddWindow(std::string name, std::function<QWidget*()> window, bool variants)
{
    // The values follow the field order of Entry: name, existing, make, command, variants,
    // arrange, undo. A field moved there has to move in each Add method too.
    m_entries.push_back(Entry{std::move(name), std::move(window), {}, {}, variants, {}, {}});
}

void RunningScreenshotWriter::AddMadeWindow(std::string name, std::function<std::unique_ptr<QWidget>()> make)
{
    m_entries.push_back(Entry{std::move(name), {}, std::move(make), {}, false, {}, {}});
}

void RunningScreenshotWriter::AddDialogCommand(std::string name,
                                               std::function<void(const ScreenshotModalRun& run)> command)
{
    m_entries.push_back(Entry{std::move(name), {}, {}, std::move(command), false, {}, {}});
}

void RunningScreenshotWriter::AddScreen(std::string name, std::function<bool()> arrange, std::function<void()> undo)
{
    m_entries.push_back(Entry{std::move(name), {}, {}, {}, false, std::move(arrange), std::move(undo)});
}

bool RunningScreenshotWriter::Poll(const std::function<bool()>& ready)
{
    // An empty ready function counts as ready.
    if (!IsOn() || m_done || (ready && !ready()))
        return false;
    // The result is dropped: true from Poll says that the pass ran, not that each picture
    // succeeded.
    WriteAll();
    return true;
}

bool RunningScreenshotWriter::SavePicture(QWidget& window, const std::string& folder, const std::string& name,
                                          std::string* error)
{
    return SavePixmap(window.grab(), folder, name, error);
}

bool RunningScreenshotWriter::SavePixmap(const QPixmap& picture, const std::string& folder, const std::string& name,
                                         std::string* error)
{
    const QDir dir(QString::fromStdString(folder));
    const QString file = dir.filePath(QString::fromStdString(name) + QStringLiteral(".png"));
    // A null picture is refused before the save, so it gets no file and no index line.
    if (picture.isNull() || !picture.save(file)) {
        if (error != nullptr)
            *error = "cannot write " + file.toStdString();
        return false;
    }
    // Two programs may add to one index: whole lines, appended.
    QFile index(dir.filePath(QStringLiteral("index.txt")));
    if (!index.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        if (error != nullptr)
            *error = "cannot write index.txt";
        return false;
    }
    // Width and height are the pixmap's device pixels: a window 300 wide grabbed at a ratio of 2
    // is listed as 600.
    const QByteArray line =
        QStringLiteral("%1 %2 %3\n").arg(QString::fromStdString(name)).arg(picture.width()).arg(picture.height()).toUtf8();
    if (index.write(line) != line.size()) {
        if (error != nullptr)
            *error = "cannot write index.txt";
        return false;
    }
    return true;
}

// Goes by the first callback set, in the order existing, make, arrange; what is left is taken as a
// command. error must not be null, as the failure paths write through it.
bool RunningScreenshotWriter::Take(const Entry& entry, std::string* error)
{
    using running_screenshots_detail::Settle;
    if (entry.existing) {
        QWidget* window = entry.existing();
        if (window == nullptr) {
            *error = "no window";
            return false;
        }
        Settle();
        if (!SavePicture(*window, m_folder, Named(entry.name), error))
            return false;
        // The main picture and its index line are written by now, but a failed variant still fails
        // the entry and keeps its name out of the done file.
        if (entry.variants && !TakeVariants(entry, *window)) {
            *error = "a variant could not be written";
            return false;
        }
        return true;
    }
    if (entry.make) {
        std::unique_ptr<QWidget> window = entry.make();
        if (!window) {
            *error = "no window";
            return false;
        }
        if (auto* dialog = qobject_cast<CDialog*>(window.get()))
            dialog->EnsureInitialized();
        window->show();
        Settle();
        const bool saved = SavePicture(*window, m_folder, Named(entry.name), error);
        window->hide();
        return saved;
    }
    if (entry.arrange) {
        const bool arranged = entry.arrange();
        Settle();
        bool saved = false;
        if (!arranged)
            *error = "the windows could not be arranged";
        else
            saved = SavePixmap(gui::GrabScreen(QGuiApplication::primaryScreen()), m_folder, Named(entry.name), error);
        // Runs also when arrange returned false, so undo has to cope with windows that were only
        // partly arranged.
        entry.undo();
        return saved;
    }
    bool taken = false;
    bool saved = false;
    // Captures locals of this call by reference, so a command must use it before it returns and
    // not keep it.
    const ScreenshotModalRun run = [&](CDialog& dialog) -> INT_PTR {
        dialog.EnsureInitialized();
        dialog.show();
        Settle();
        taken = true;
        saved = SavePicture(dialog, m_folder, Named(entry.name), error);
        // Closed as Cancel would close it: nothing is applied.
        dialog.hide();
        return IDCANCEL;
    };
    entry.command(run);
    // Tells a command that opened nothing from a failed save, whose reason is already in error.
    if (!taken)
        *error = "the command opened no dialog";
    return taken && saved;
}

bool RunningScreenshotWriter::TakeVariants(const Entry& entry, QWidget& window)
{
    using running_screenshots_detail::Settle;
    bool all = true;
    std::string error;
    // As large as the screen lets it be (a maximised window).
    if (const QScreen* screen = window.screen(); screen != nullptr && !window.isMaximized()) {
        const QRect before = window.geometry();
        const QRect area = screen->availableGeometry();
        window.setGeometry(gui::FitRectToScreen(window, area));
        Settle();
        // The name carries the available area in pixels: 1280 x 720 at a ratio of 1.5 gives
        // "-1920x1080".
        const QSize pixels = area.size() * screen->devicePixelRatio();
        const std::string name = entry.name + "-" + std::to_string(pixels.width()) + "x" + std::to_string(pixels.height());
        if (!SavePicture(window, m_folder, Named(name), &error)) {
            // Reported here with its reason, because Take replaces it with one general message.
            // The dark variant is still tried.
            std::fprintf(stderr, "%s: screenshot %s: %s\n", m_program.c_str(), name.c_str(), error.c_str());
            all = false;
        }
        window.setGeometry(before);
        Settle();
    }
    // In a dark colour scheme, then back.
    const QPalette before = QApplication::palette();
    // The palette belongs to the whole application, so other windows turn dark as well until it is
    // put back below.
    QApplication::setPalette(gui::DarkPalette());
    Settle();
    if (!SavePicture(window, m_folder, Named(entry.name + "-dark"), &error)) {
        std::fprintf(stderr, "%s: screenshot %s-dark: %s\n", m_program.c_str(), entry.name.c_str(), error.c_str());
        all = false;
    }
    QApplication::setPalette(before);
    Settle();
    return all;
}

bool RunningScreenshotWriter::WriteAll()
{
    if (!IsOn() || m_done)
        return false;
    // Set before the first picture: settling runs the event loop, and a tick delivered there may
    // call Poll again, which must not start a second pass.
    m_done = true;
    QDir().mkpath(QString::fromStdString(m_folder));
    bool all = true;
    for (const Entry& entry : m_entries) {
        std::string error;
        if (Take(entry, &error)) {
            // Names of variants are not added; they appear in the index only.
            m_written.push_back(Named(entry.name));
        } else {
            all = false;
            std::fprintf(stderr, "%s: screenshot %s: %s\n", m_program.c_str(), entry.name.c_str(), error.c_str());
        }
    }
    // The done file lists what was written, one name a line.
    QFile done(QDir(QString::fromStdString(m_folder)).filePath(QString::fromStdString(m_program) + ".done"));
    // Written after the last picture, also when some failed, so it marks the end of the pass
    // rather than its success.
    if (done.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        for (const std::string& name : m_written)
            done.write((name + "\n").c_str());
    } else {
        std::fprintf(stderr, "%s: cannot write %s.done\n", m_program.c_str(), m_program.c_str());
        all = false;
    }
    std::fflush(stderr);
    return all;
}

} // namespace frame
