// A new user's first QSOs, end to end: the program in a process of its own, offscreen, a CQ WW
// log made from the File menu, twenty QSOs typed into its window as an operator copies them
// (call, space, the zone as heard, Enter), the Cabrillo file exported; then the program is
// killed (SIGKILL), started again, the log opened from the File menu and exported once more.
// Both files hold every call and zone exactly as typed.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "support/TestProfile.h"

#ifndef QL_OPERATOR_CHILD_PATH
#define QL_OPERATOR_CHILD_PATH ""
#endif

namespace {

// As typed, and as the Cabrillo line gives the call and the zone (two digits).
struct Copied {
    const char* keys;
    const char* call;
    const char* zone;
};
// Mostly the zone the country file guesses, as heard; a few stations give another one.
const Copied kCopied[] = {
    {"dl1abc 14", "DL1ABC", "14"}, {"k1abc 5", "K1ABC", "05"},    {"ja1aaa 25", "JA1AAA", "25"},
    {"w6xyz 3", "W6XYZ", "03"},    {"g4abc 14", "G4ABC", "14"},   {"ve3abc 4", "VE3ABC", "04"},
    {"ua9abc 17", "UA9ABC", "17"}, {"lu1abc 13", "LU1ABC", "13"}, {"py2abc 11", "PY2ABC", "11"},
    {"vk2abc 30", "VK2ABC", "30"}, {"zl2abc 32", "ZL2ABC", "32"}, {"zs6abc 38", "ZS6ABC", "38"},
    {"4x4abc 20", "4X4ABC", "20"}, {"kh6abc 31", "KH6ABC", "31"}, {"w6abc 4", "W6ABC", "04"},
    {"ve7abc 5", "VE7ABC", "05"},  {"oh2abc 15", "OH2ABC", "15"}, {"ea8abc 33", "EA8ABC", "33"},
    {"9a2abc 16", "9A2ABC", "16"}, {"w1aw 5", "W1AW", "05"},
};

class FirstQsosOfANewUser : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QFileInfo::exists(QStringLiteral(QL_OPERATOR_CHILD_PATH)))
            GTEST_SKIP() << "the operator's program is not built";
        countryFile = TestProfile::sharedDataPath(QStringLiteral("cty.dat"));
        if (countryFile.isEmpty())
            GTEST_SKIP() << "cty.dat is not present beside the project";
        ASSERT_TRUE(dir.isValid());
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    // Starts the program; answers what it printed once it said "exported", leaving it running
    // (process) or letting it end.
    QByteArray startAndWaitForTheExport(QProcess& process, const QStringList& args)
    {
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(QStringLiteral(QL_OPERATOR_CHILD_PATH), args);
        EXPECT_TRUE(process.waitForStarted());
        QByteArray out;
        while (!out.contains("exported") && process.state() == QProcess::Running) {
            process.waitForReadyRead(120000);
            out += process.readAllStandardOutput();
        }
        out += process.readAllStandardOutput();
        return out;
    }

    static QStringList qsoLines(const QString& file)
    {
        QFile f(file);
        QStringList out;
        if (!f.open(QIODevice::ReadOnly))
            return out;
        for (const QString& line : QString::fromUtf8(f.readAll()).split(u'\n'))
            if (line.startsWith(QLatin1String("QSO:")))
                out << line.simplified();
        return out;
    }

    void expectAsTyped(const QStringList& lines)
    {
        ASSERT_EQ(lines.size(), int(std::size(kCopied)));
        for (int i = 0; i < lines.size(); ++i) {
            const QStringList f = lines[i].split(u' ');
            // QSO: freq mode date time own-call rst zone call rst zone
            ASSERT_EQ(f.size(), 11) << lines[i].toStdString();
            EXPECT_EQ(f[8], QString::fromLatin1(kCopied[i].call)) << lines[i].toStdString();
            EXPECT_EQ(f[10], QString::fromLatin1(kCopied[i].zone)) << lines[i].toStdString();
        }
    }

    QTemporaryDir dir;
    QString countryFile;
};

TEST_F(FirstQsosOfANewUser, TwentyQsosTypedExportedKilledReopenedAndExportedAgainAsTyped)
{
    QFile script(path(QStringLiteral("copied.txt")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    for (const Copied& c : kCopied)
        script.write(QByteArray(c.keys) + '\n');
    script.close();
    const QString log = path(QStringLiteral("CQWW.ql-binary"));

    QProcess first;
    const QByteArray said = startAndWaitForTheExport(
        first, {QStringLiteral("type"), dir.path(), countryFile, script.fileName(), log, path(QStringLiteral("first.cbr"))});
    EXPECT_EQ(said.trimmed(), QByteArray("exported 20")) << first.readAllStandardError().right(4000).toStdString();
    ASSERT_EQ(first.state(), QProcess::Running) << "the program ended by itself";
    first.kill();  // SIGKILL: nothing of the program's own shutdown runs
    ASSERT_TRUE(first.waitForFinished());
    EXPECT_EQ(first.exitStatus(), QProcess::CrashExit);
    const QStringList before = qsoLines(path(QStringLiteral("first.cbr")));
    expectAsTyped(before);

    QProcess second;
    const QByteArray saidAgain = startAndWaitForTheExport(
        second, {QStringLiteral("reopen"), dir.path(), countryFile, log, path(QStringLiteral("second.cbr"))});
    ASSERT_TRUE(second.waitForFinished(120000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().right(4000).toStdString();
    EXPECT_EQ(saidAgain.trimmed(), QByteArray("exported 20"));
    const QStringList after = qsoLines(path(QStringLiteral("second.cbr")));
    expectAsTyped(after);
    EXPECT_EQ(after, before);
}

} // namespace
