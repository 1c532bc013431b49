// The desktop's file dialogs as the program opens them: they start in the folder of the last
// file chosen, else in the user's documents folder.
#include "ui/AlertDialog.h"

#include "platform/UserDefaults.h"
#include "support/TestProfile.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Answers the next file dialog with path, noting the folder it showed first.
void answerNextDialog(const QString& path, QString* shownFolder)
{
    QTimer::singleShot(0, qApp, [path, shownFolder] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        *shownFolder = dialog->directory().absolutePath();
        dialog->selectFile(path);
        static_cast<QDialog*>(dialog)->accept(); // the file dialog checks the choice first
    });
}

TEST(AlertDialogFiles, DialogsStartInTheLastFolderUsedElseInDocuments)
{
    TestProfile profile;
    AlertDialog dialogs;
    QTemporaryDir a, b;
    QFile(a.filePath("contest.ql-binary")).open(QIODevice::WriteOnly);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QDir().mkpath(documents);

    FileChoice open;
    open.kind = FileChoice::Kind::Open;
    open.title = "Open Log";
    open.allowedSuffixes = {"ql-binary"};
    EXPECT_EQ(AlertDialog::startFolder(open), documents);

    QString shown;
    answerNextDialog(a.filePath("contest.ql-binary"), &shown);
    EXPECT_EQ(dialogs.chooseFile(open), a.filePath("contest.ql-binary"));
    EXPECT_EQ(QDir(shown), QDir(documents));

    FileChoice save;
    save.kind = FileChoice::Kind::Save;
    save.title = "New Log";
    save.proposedName = "CQ WW.ql-binary";
    save.allowedSuffixes = {"ql-binary"};
    answerNextDialog(b.filePath("cqww"), &shown);
    EXPECT_EQ(dialogs.chooseFile(save), b.filePath("cqww.ql-binary"));
    EXPECT_EQ(QDir(shown), QDir(a.path())) << "the folder of the file opened before";
    EXPECT_EQ(QDir(AlertDialog::startFolder(open)), QDir(b.path()));

    // A folder that has gone: back to the documents folder. A choice naming its folder keeps it.
    UserDefaults::standard().setString(AlertDialog::kLastFolderKey, a.filePath("gone"));
    EXPECT_EQ(AlertDialog::startFolder(open), documents);
    open.directory = a.path();
    EXPECT_EQ(AlertDialog::startFolder(open), a.path());
}

} // namespace
