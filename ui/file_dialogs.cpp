/*
 * Shows Qt file and folder dialogs and hands the chosen paths back as CString in the ANSI form the
 * callers use. CVYKFileDialog collects its settings first, and Prepare then builds the Qt dialog
 * from them, so a later change needs another Prepare. The dialog's accept checks a locked
 * selection and writes the result into its owner, from where the getters read it. Locking works in
 * two layers: the view hides the ways out of the folder, and accept tests the resolved paths,
 * which also covers names typed by hand.
 */
#include "ui/file_dialogs.h"

#include "core/fs_paths.h"
#include "platform/gui/front_window.h"
#include "platform/gui/qt_text.h"
#include "settings/project_settings.h"
#include "ui/template_message_box.h"

#include <QtCore/QDir>
#include <QtCore/QSortFilterProxyModel>
#include <QtGui/QFileSystemModel>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>

#include <filesystem>
#include <mutex>

namespace Vyk::UI {
namespace {
// Guards g_fileBox, which SetBoxFunction may replace while a dialog is reading it.
std::mutex g_fileBoxMutex;
CVYKFileDialog::BoxFunction g_fileBox;

std::string SystemPath(const CString& ansi)
{
    return win::ToSystemPath(ansi);
}

// Hides the folders inside the locked folder.
class NoFoldersProxy : public QSortFilterProxyModel
{
public:
    NoFoldersProxy(QString folder, QObject* parent) : QSortFilterProxyModel(parent), m_folder(std::move(folder)) {}

protected:
    // Files pass, and a folder is dropped only when its parent is the locked folder itself. With
    // /a/b locked, the row "b" under /a stays, because the view needs the ancestor rows to reach
    // its root, while "c" under /a/b disappears.
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        auto* model = qobject_cast<QFileSystemModel*>(sourceModel());
        if (!model)
            return true;
        const QModelIndex index = model->index(row, 0, parent);
        if (!model->isDir(index))
            return true;
        // This compares text, so m_folder has to be in cleanPath form already, as Prepare passes
        // it.
        return QDir::cleanPath(model->filePath(parent)) != m_folder;
    }

private:
    QString m_folder;
};

// weakly_canonical follows links in the part of the path that exists and normalises the rest, so
// the name of a file still to be saved resolves too. On an error only "." and ".." are worked out,
// by text, and links stay as they are.
std::filesystem::path Resolved(const std::filesystem::path& path)
{
    std::error_code ec;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(path, ec);
    return ec ? path.lexically_normal() : resolved;
}

void HideWaysOut(QFileDialog* dialog, bool allowNewFolder)
{
    // These are the object names Qt gives the widgets of its own dialog. A native dialog has none
    // of them, and a name that is not found is skipped.
    for (const char* name : {"sidebar", "backButton", "forwardButton", "toParentButton"})
        if (auto* w = dialog->findChild<QWidget*>(QString::fromLatin1(name)))
            w->hide();
    if (!allowNewFolder)
        if (auto* w = dialog->findChild<QWidget*>(QStringLiteral("newFolderButton")))
            w->hide();
    // The folder box is disabled rather than hidden, so the user still sees which folder is open.
    if (auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("lookInCombo")))
        combo->setEnabled(false);
}
} // namespace

// The dialog of CVYKFileDialog: typed "\" separators, and the lock's check.
class LockedFileDialog : public QFileDialog
{
public:
    LockedFileDialog(CVYKFileDialog* owner, QWidget* parent) : QFileDialog(parent), m_owner(owner) {}

    void accept() override
    {
        // The separators must be changed before selectedFiles is called, because that function
        // reads the text of this edit.
        if (auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            if (edit->text().contains(QLatin1Char('\\')))
                edit->setText(edit->text().replace(QLatin1Char('\\'), QLatin1Char('/')));
        const QStringList files = selectedFiles();
        if (!m_owner->m_allowNavigation && !files.isEmpty()) {
            const std::filesystem::path folder = Resolved(SystemPath(m_owner->m_initialFolder));
            for (const QString& file : files) {
                const std::filesystem::path chosen = Resolved(file.toStdString());
                // The direct parent must match, so subfolders are refused as well. With /p/maps
                // locked, "../x.txt" resolves to /p/x.txt, whose parent /p differs. One such file
                // refuses the whole selection, and the return before the base accept keeps the
                // dialog open.
                if (chosen.parent_path() != folder) {
                    CString text;
                    text.Format("The file must be in %s.", m_owner->m_initialFolder.GetString());
                    CVYKFileDialog::BoxFunction box;
                    {
                        // The function is copied under the lock and called after its release, so a
                        // box that stays open for long does not block SetBoxFunction.
                        std::lock_guard lock(g_fileBoxMutex);
                        box = g_fileBox;
                    }
                    if (box)
                        box(this, text, CString(), MB_OK | MB_ICONWARNING);
                    else
                        TemplateMessageBox(this, text, CString(), MB_OK | MB_ICONWARNING);
                    return;
                }
            }
        }
        QFileDialog::accept();
        // The base accept can return with the dialog still open, for example when the user
        // declines to overwrite a file, so paths are recorded only once the result says accepted.
        if (result() == QDialog::Accepted) {
            m_owner->m_chosen.clear();
            for (const QString& file : selectedFiles())
                m_owner->m_chosen.push_back(CString(SystemPathToAnsi(file.toStdString()).c_str()));
        }
    }

private:
    CVYKFileDialog* m_owner;
};

// Walks the "|" parts in pairs of description and pattern. "Maps (*.a)|*.a;*.b||" gives the pair
// "Maps (*.a)" and "*.a;*.b", which becomes "Maps (*.a *.b)", and an empty pair, which is skipped.
// A last part without a partner is ignored.
QString ConvertFileFilter(const CString& filter)
{
    const QStringList parts = gui::ToQString(filter).split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        const QString pattern = QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '));
        if (description.isEmpty() && pattern.isEmpty())
            continue;
        // Qt takes the patterns from the parentheses, so a closing "(...)" in the description is
        // replaced by the real pattern instead of being followed by a second one.
        const int open = description.lastIndexOf(QLatin1Char('('));
        if (open >= 0 && description.endsWith(QLatin1Char(')')))
            description = description.left(open) + QLatin1Char('(') + pattern + QLatin1Char(')');
        else
            description += QStringLiteral(" (") + pattern + QLatin1Char(')');
        out << description;
    }
    return out.join(QStringLiteral(";;"));
}

CVYKFileDialog::CVYKFileDialog(BOOL openFileDialog, const char* defaultExtension, const char* fileName, DWORD flags,
                               const char* filter, QWidget* parent)
    : m_open(openFileDialog), m_flags(flags), m_parent(parent), m_defaultExtension(defaultExtension), m_filter(filter),
      m_fileName(fileName)
{
}

CVYKFileDialog::~CVYKFileDialog() = default;

void CVYKFileDialog::SetBoxFunction(BoxFunction function)
{
    std::lock_guard lock(g_fileBoxMutex);
    g_fileBox = std::move(function);
}

// Call SetProjectSettings first: without settings only the kind and the navigation flag are
// stored, and folder, extension, filter and file name keep their values.
void CVYKFileDialog::SetFileKind(DWORD kind, BOOL allowNavigation, BOOL setFilter)
{
    m_kind = kind;
    m_allowNavigation = allowNavigation;
    if (!m_settings)
        return;
    if (!allowNavigation)
        m_fileName = CProjectSettings::GetFileNameOfPath(m_fileName, FALSE).Left(259);
    m_initialFolder = m_settings->GetFolderPath(kind);
    m_defaultExtension = CProjectSettings::GetDefaultExtension(kind);
    if (setFilter)
        m_filter = CProjectSettings::GetFileFilter(kind);
}

void CVYKFileDialog::SetInitialFolder(const CString& folder, BOOL allowNavigation)
{
    // The folder no longer comes from a file kind, so the kind goes back to 0. Extension and
    // filter stay as they were.
    m_kind = 0;
    m_allowNavigation = allowNavigation;
    if (!allowNavigation)
        m_fileName = CProjectSettings::GetFileNameOfPath(m_fileName, FALSE).Left(259);
    m_initialFolder = folder;
}

// The order matters: Qt's own dialog is chosen first because the proxy and the widget lookups
// depend on it, and the directory is set before the file name so that a relative name is looked up
// there. A second call replaces, and so deletes, a dialog that was not released.
QFileDialog* CVYKFileDialog::Prepare()
{
    auto dialog = std::make_unique<LockedFileDialog>(this, m_parent);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(m_open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // Multiple selection takes precedence over the must-exist flag, and its mode accepts existing
    // files only. Saving uses AnyFile because the target may not exist yet.
    if (m_open)
        dialog->setFileMode((m_flags & OFN_ALLOWMULTISELECT) ? QFileDialog::ExistingFiles
                            : (m_flags & OFN_FILEMUSTEXIST)  ? QFileDialog::ExistingFile
                                                             : QFileDialog::AnyFile);
    else
        dialog->setFileMode(QFileDialog::AnyFile);
    if (!(m_flags & OFN_OVERWRITEPROMPT))
        dialog->setOption(QFileDialog::DontConfirmOverwrite);
    if (!m_defaultExtension.IsEmpty())
        dialog->setDefaultSuffix(gui::ToQString(m_defaultExtension));
    if (!m_filter.IsEmpty())
        dialog->setNameFilter(ConvertFileFilter(m_filter));
    if (!m_initialFolder.IsEmpty())
        dialog->setDirectory(QString::fromStdString(SystemPath(m_initialFolder)));
    if (!m_fileName.IsEmpty())
        dialog->selectFile(QString::fromStdString(SystemPath(m_fileName)));
    if (!m_allowNavigation) {
        // The folder is read back from the dialog, after setDirectory, so that the proxy and the
        // handler below compare with the directory it really shows.
        const QString folder = QDir::cleanPath(dialog->directory().absolutePath());
        dialog->setProxyModel(new NoFoldersProxy(folder, dialog.get()));
        HideWaysOut(dialog.get(), false);
        QFileDialog* raw = dialog.get();
        // Sends the dialog back if it still enters another folder. Using raw as the context ends
        // the connection with the dialog, and folder is captured by value because it outlives this
        // function.
        QObject::connect(raw, &QFileDialog::directoryEntered, raw, [raw, folder](const QString& entered) {
            if (QDir::cleanPath(entered) != folder)
                raw->setDirectory(folder);
        });
    }
    m_dialog = std::move(dialog);
    return m_dialog.get();
}

INT_PTR CVYKFileDialog::DoModal()
{
    Prepare();
    return gui::ExecInFront(m_dialog) == QDialog::Accepted ? IDOK : IDCANCEL;
}

// Without the multiselect flag the array gets exactly one entry, which is empty if nothing was
// chosen. With the flag it can come back with no entries.
void CVYKFileDialog::GetSelectedPaths(CStringArray& paths) const
{
    paths.RemoveAll();
    if (m_flags & OFN_ALLOWMULTISELECT) {
        for (const CString& path : m_chosen)
            paths.Add(path);
    } else {
        paths.Add(GetPathName());
    }
}

CString CVYKFileDialog::GetPathName() const
{
    return m_chosen.empty() ? CString() : m_chosen.front();
}

CString CVYKFileDialog::GetPathNameWithExtension() const
{
    CString path = GetPathName();
    if (m_defaultExtension.IsEmpty())
        return path;
    const CString suffix = "." + m_defaultExtension;
    // The whole suffix is compared, dot included: with "txt", "a.TXT" stays as it is and "a.dat"
    // becomes "a.dat.txt".
    const bool ends =
        path.GetLength() >= suffix.GetLength() && path.Right(suffix.GetLength()).CompareNoCase(suffix) == 0;
    if (!ends)
        path += suffix;
    return path;
}

std::unique_ptr<QFileDialog> MakeFolderBrowser(const CString& folder, const CString& title, QWidget* owner,
                                               BOOL allowNewFolder)
{
    auto dialog = std::make_unique<QFileDialog>(owner, gui::ToQString(title));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    const QString start = QString::fromStdString(SystemPath(folder));
    // An empty folder needs its own test, because QDir reads an empty path as the current
    // directory, which would pass exists().
    dialog->setDirectory(!folder.IsEmpty() && QDir(start).exists() ? start : QDir::homePath());
    if (!allowNewFolder)
        if (auto* w = dialog->findChild<QWidget*>(QStringLiteral("newFolderButton")))
            w->hide();
    return dialog;
}

BOOL BrowseForFolder(CString& folder, const CString& title, QWidget* owner, BOOL allowNewFolder)
{
    std::unique_ptr<QFileDialog> dialog = MakeFolderBrowser(folder, title, owner, allowNewFolder);
    if (gui::ExecInFront(dialog) != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return FALSE;
    folder = SystemPathToAnsi(dialog->selectedFiles().front().toStdString()).c_str();
    return TRUE;
}
} // namespace Vyk::UI
