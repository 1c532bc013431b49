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
#include <QFileSystemModel>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The record locks this process holds on the file with inode ino, as the kernel lists them.
// The list is not read in one piece: while other processes take and drop locks, a read may show
// a lock twice or miss one. Each lock is counted once (a process holds one lock of a kind on a
// range), and the list is read again until two reads agree.
int locksHeldOn(ino_t ino)
{
    const QByteArray pid = QByteArray::number(qint64(::getpid()));
    const QByteArray inode = ':' + QByteArray::number(qulonglong(ino));
    auto read = [&]() -> std::optional<QSet<QByteArray>> {
        QFile list(QStringLiteral("/proc/locks"));
        if (!list.open(QIODevice::ReadOnly))
            return std::nullopt;
        QSet<QByteArray> held;
        for (const QByteArray& line : list.readAll().split('\n')) {
            QList<QByteArray> f = line.simplified().split(' ');
            if (f.size() > 5 && f.at(4) == pid && f.at(5).endsWith(inode)) {
                f.removeFirst(); // the line's number in the list
                held.insert(f.join(' '));
            }
        }
        return held;
    };
    std::optional<QSet<QByteArray>> last = read();
    for (int i = 0; last && i < 50; ++i) {
        const std::optional<QSet<QByteArray>> again = read();
        if (again == last)
            return int(last->size());
        last = again;
    }
    return -1;
}

// A dialog that shows the folder of an open log names the types of its files without opening
// them: closing a file the process opened drops every record lock the process holds on it, and
// SQLite marks the log, its journal and its index in use for other programs with such locks.
TEST(AlertDialogFiles, ShowingALogsFolderLeavesTheLocksOnItsFiles)
{
    TestProfile profile;
    AlertDialog dialogs;
    QTemporaryDir a;
    struct Locked {
        QString path;
        int fd;
        ino_t ino;
    };
    QList<Locked> files;
    for (const char* name : {"contest.ql-binary", "contest.ql-binary-wal", "contest.ql-binary-shm"}) {
        const QString path = a.filePath(QString::fromLatin1(name));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("SQLite format 3\0", 16) + QByteArray(4096, '\1'));
        f.close();
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        struct flock lock = {};
        lock.l_type = F_RDLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = 128;
        lock.l_len = 1;
        ASSERT_EQ(::fcntl(fd, F_SETLK, &lock), 0);
        struct stat st = {};
        ASSERT_EQ(::fstat(fd, &st), 0);
        files.append({path, fd, st.st_ino});
        ASSERT_EQ(locksHeldOn(st.st_ino), 1);
    }

    FileChoice open;
    open.kind = FileChoice::Kind::Open;
    open.title = "Import Cabrillo";
    open.directory = a.path();
    open.allowedSuffixes = {"LOG", "log", "cbr"};
    bool typed = false;
    QTimer::singleShot(0, qApp, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        auto* model = dialog->findChild<QFileSystemModel*>();
        ASSERT_TRUE(model);
        // The dialog's model has the type of every file once its worker has looked at them.
        typed = QTest::qWaitFor(
            [&] {
                for (const Locked& f : std::as_const(files))
                    if (model->type(model->index(f.path)).isEmpty())
                        return false;
                return true;
            },
            30000);
        dialog->reject();
    });
    EXPECT_TRUE(dialogs.chooseFile(open).isEmpty());
    EXPECT_TRUE(typed);
    for (const Locked& f : std::as_const(files)) {
        EXPECT_EQ(locksHeldOn(f.ino), 1) << f.path.toStdString();
        ::close(f.fd);
    }
}

} // namespace
