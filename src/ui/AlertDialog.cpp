/*
 * Shows the program's alerts and file dialogs and waits for the user's answer. An alert comes back
 * as the index of the chosen button, a file choice as a path that is empty on cancel. File choices
 * share one remembered folder in the settings: startFolder reads it to place the dialog, and a
 * successful choice updates it.
 */
#include "ui/AlertDialog.h"
#include "platform/FolderChoice.h"
#include "platform/UserDefaults.h"
#include <QStandardPaths>

#include <QApplication>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QMessageBox>
#include <QPushButton>

// Returns the position in alert.buttons, whatever order the platform shows them in. The first
// button is the default and the last answers Escape: with Save, Discard and Cancel, Return gives 0
// and Escape gives 2. Without titles a single OK serves as both and gives 0.
int AlertDialog::runModal(const Alert& alert)
{
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(QStringLiteral("QuorvelLogger"));
    box.setText(alert.messageText);
    box.setInformativeText(alert.informativeText);
    switch (alert.style) {
    case Alert::Style::Informational:
        box.setIcon(QMessageBox::Information);
        break;
    case Alert::Style::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case Alert::Style::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    }
    const QStringList titles = alert.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : alert.buttons;
    QList<QAbstractButton*> buttons;
    for (int i = 0; i < titles.size(); ++i) {
        auto role = i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole;
        buttons.append(box.addButton(titles.at(i), role));
    }
    box.setDefaultButton(static_cast<QPushButton*>(buttons.first()));
    box.setEscapeButton(buttons.last());
    box.exec();
    const int index = int(buttons.indexOf(box.clickedButton()));
    // With no clicked button, indexOf gives -1, which counts as the last button, the same answer
    // as Escape.
    return index < 0 ? int(buttons.size()) - 1 : index;
}

void AlertDialog::showError(const QLError& error)
{
    Alert a;
    a.messageText = error.description;
    a.informativeText = error.recoverySuggestion;
    a.buttons = error.buttons;
    a.style = Alert::Style::Critical;
    runModal(a);
}

AlertDialog::AlertDialog()
{
    UserDefaults::standard().registerDefaults({{QString::fromLatin1(kLastFolderKey), QString()}});
}

// A folder named by the caller wins and is not checked. The remembered one is used only if it
// still exists, as it may have been deleted or its drive removed since; after that comes the
// Documents folder.
QString AlertDialog::startFolder(const FileChoice& choice)
{
    if (!choice.directory.isEmpty())
        return choice.directory;
    const QString last = UserDefaults::standard().string(QString::fromLatin1(kLastFolderKey));
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

void AlertDialog::rememberFolderOf(const QString& chosenPath)
{
    // A cancelled dialog gives an empty path and leaves the remembered folder as it was.
    if (!chosenPath.isEmpty())
        UserDefaults::standard().setString(QString::fromLatin1(kLastFolderKey),
                                           QFileInfo(chosenPath).absolutePath());
}

namespace {

// Icons and type names taken from the file names alone. Qt's own provider reads the first bytes
// of every file whose name does not tell its type, and closing what it opened drops the locks
// with which SQLite marks an open log (and its "-wal" and "-shm" files) in use for other
// programs: a dialog showing the log's folder must not touch them.
class NameOnlyIconProvider : public QFileIconProvider {
public:
    // Overriding only the other overload would hide this one in C++, so it is passed on.
    QIcon icon(IconType type) const override { return QFileIconProvider::icon(type); }
    QIcon icon(const QFileInfo& info) const override
    {
        // Two generic icons are enough here; asking the base class about the file itself could
        // make it read the contents.
        return QFileIconProvider::icon(info.isDir() ? QFileIconProvider::Folder : QFileIconProvider::File);
    }
    QString type(const QFileInfo& info) const override
    {
        if (info.isDir())
            return QFileIconProvider::type(info);
        // MatchExtension keeps the lookup to the name. An unknown ending gets the general type
        // instead of a look inside the file.
        return QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension).comment();
    }
};

QString runFileDialog(QWidget* parent, const QString& title, const QString& start, const QString& filter,
                      QFileDialog::FileMode mode, QFileDialog::AcceptMode accept)
{
    // The dialog does not take ownership of its icon provider, so a single static one outlives
    // every dialog.
    static NameOnlyIconProvider provider;
    QFileDialog dialog(parent, title, start, filter);
    dialog.setIconProvider(&provider);
    dialog.setFileMode(mode);
    dialog.setAcceptMode(accept);
    if (mode == QFileDialog::Directory)
        dialog.setOption(QFileDialog::ShowDirsOnly);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    // value(0) gives an empty URL if nothing is selected, so the result is then empty, just as on
    // cancel.
    return dialog.selectedUrls().value(0).toLocalFile();
}

} // namespace

QString AlertDialog::chooseFile(const FileChoice& choice)
{
    QStringList patterns;
    for (const QString& s : choice.allowedSuffixes)
        patterns << QStringLiteral("*.") + s;
    // The suffixes "adi" and "log" become "(*.adi *.log)"; without suffixes there is no filter.
    const QString filter =
        patterns.isEmpty() ? QString() : QStringLiteral("(%1)").arg(patterns.join(QLatin1Char(' ')));
    QWidget* parent = QApplication::activeWindow();
    const QString folder = startFolder(choice);
    // Tested before the kind, so a folder choice never reaches the open or save branches. The
    // chosen folder itself is remembered here; rememberFolderOf would store its parent.
    if (FolderChoice::isFolderChoice(choice)) {
        const QString path = runFileDialog(parent, choice.title, folder, QString(), QFileDialog::Directory,
                                           QFileDialog::AcceptOpen);
        if (!path.isEmpty())
            UserDefaults::standard().setString(QString::fromLatin1(kLastFolderKey), path);
        return path;
    }
    if (choice.kind == FileChoice::Kind::Open) {
        const QString path = runFileDialog(parent, choice.title, folder, filter, QFileDialog::ExistingFile,
                                           QFileDialog::AcceptOpen);
        rememberFolderOf(path);
        return path;
    }
    QString start = folder;
    // The proposed name is joined to the folder, so the dialog opens there with the name filled
    // in. Without a folder the name stands alone, as a leading slash would point to the root.
    if (!choice.proposedName.isEmpty())
        start = (start.isEmpty() ? QString() : start + QLatin1Char('/')) + choice.proposedName;
    QString path = runFileDialog(parent, choice.title, start, filter, QFileDialog::AnyFile, QFileDialog::AcceptSave);
    // A suffix is added only when exactly one is allowed and the name has none: "field" with "adi"
    // becomes "field.adi", while "field.v2" is kept as typed. With several allowed, nothing tells
    // which one is meant.
    if (!path.isEmpty() && choice.allowedSuffixes.size() == 1 && QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + choice.allowedSuffixes.first();
    rememberFolderOf(path);
    return path;
}
