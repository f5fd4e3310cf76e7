#pragma once
// Pictures of a running program's windows. With VYK_SCREENSHOT_DIR set, the
// program lists its windows here and, once it is in a state worth showing,
// writes each as <folder>/<name>.png with a line "<name> <width> <height>"
// in <folder>/index.txt (the screenshot catalogue's form), then
// <folder>/<program>.done (VYK_SCREENSHOT_SUFFIX, when set, ends every
// name). Dialogs are made by the program's own commands
// and cancelled after the picture, so nothing is applied. The program
// carries on running. Everything here runs on the UI thread.
#include "platform/win/win_types.h"

#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CDialog;

namespace frame {

// Runs a dialog as a command would: here it is shown without a modal loop,
// laid out, grabbed and cancelled. Returns IDCANCEL.
using ScreenshotModalRun = std::function<INT_PTR(CDialog& dialog)>;

class RunningScreenshotWriter
{
public:
    // The folder named by VYK_SCREENSHOT_DIR; empty when unset.
    static std::string FolderFromEnvironment();

    // folder empty: the writer is off and never writes.
    RunningScreenshotWriter(std::string program, std::string folder);

    bool IsOn() const { return !m_folder.empty(); }
    bool IsDone() const { return m_done; }
    const std::string& Folder() const { return m_folder; }

    // A window the program shows already (the main window): taken as it is;
    // with variants also filling the screen ("<name>-<width>x<height>", the
    // screen's available size in pixels) and in a dark colour scheme
    // ("<name>-dark").
    void AddWindow(std::string name, std::function<QWidget*()> window, bool variants = false);
    // A window made for the picture, shown, laid out, grabbed and closed.
    void AddMadeWindow(std::string name, std::function<std::unique_ptr<QWidget>()> make);
    // A dialog the program's own command opens: command runs with a modal
    // run that takes the picture and cancels the dialog.
    void AddDialogCommand(std::string name, std::function<void(const ScreenshotModalRun& run)> command);
    // The screen as the program's windows lie on it, in their stacking order
    // (gui::GrabScreen), once arrange has put them in the state to show
    // (false: it could not); undo then puts them back.
    void AddScreen(std::string name, std::function<bool()> arrange, std::function<void()> undo);

    // Writes every picture once ready() is true (call it on each tick).
    // Nothing when off or done. True when this call wrote them.
    bool Poll(const std::function<bool()>& ready);
    // Writes every picture now, then the done file (also after a failed
    // picture, which is reported on standard error and left out of the
    // index). True when every picture was written.
    bool WriteAll();
    // The names written so far, in order.
    const std::vector<std::string>& Written() const { return m_written; }

    // Saves what window shows now as <folder>/<name>.png and appends its
    // index line. False (with the reason in error) when it cannot.
    static bool SavePicture(QWidget& window, const std::string& folder, const std::string& name, std::string* error);
    // The same for a picture made already.
    static bool SavePixmap(const QPixmap& picture, const std::string& folder, const std::string& name,
                           std::string* error);

private:
    struct Entry
    {
        std::string name;
        std::function<QWidget*()> existing;
        std::function<std::unique_ptr<QWidget>()> make;
        std::function<void(const ScreenshotModalRun&)> command;
        bool variants = false;
        std::function<bool()> arrange;
        std::function<void()> undo;
    };
    bool Take(const Entry& entry, std::string* error);
    // The variants of an existing window; false when one failed.
    bool TakeVariants(const Entry& entry, QWidget& window);
    // Every name ends with VYK_SCREENSHOT_SUFFIX (a second run's pictures,
    // say at another scale, beside the first's).
    std::string Named(const std::string& name) const { return name + m_suffix; }

    std::string m_program;
    std::string m_folder;
    std::vector<Entry> m_entries;
    std::vector<std::string> m_written;
    std::string m_suffix;
    bool m_done = false;
};

} // namespace frame
