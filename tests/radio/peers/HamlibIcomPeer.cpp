// The scripted ICOM radio checked by an independent controller: Hamlib's rigctl, with its own
// IC-7300 model, on the scripted radio's pty reads the frequency and the mode the radio holds.
// The radio must answer as a real IC-7300 does for another program than ours to understand it.
// rigctl is ended by its own process id, also when a check fails.
#include <gtest/gtest.h>

#include "support/EventWait.h"
#include "support/ScriptedIcomRadio.h"

#include <QProcess>
#include <QStandardPaths>

namespace {

struct Rigctl {
    QProcess process;
    ~Rigctl()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(3000);
        }
    }
};

// Runs rigctl against the radio with the commands; the radio answers on the event loop.
QString runRigctl(ScriptedIcomRadio& radio, const QStringList& commands)
{
    const QString path = QStandardPaths::findExecutable(QStringLiteral("rigctl"));
    EXPECT_FALSE(path.isEmpty()) << "rigctl is missing: run scripts/setup.sh (libhamlib-utils)";
    if (path.isEmpty())
        return {};
    Rigctl r;
    r.process.setProcessChannelMode(QProcess::SeparateChannels);
    r.process.start(path, QStringList{"-m", "3073", "-r", radio.path(), "-s", "19200"} + commands);
    EXPECT_TRUE(r.process.waitForStarted(5000));
    const bool ended = testsupport::waitUntil([&] { return r.process.state() == QProcess::NotRunning; }, 60000);
    EXPECT_TRUE(ended) << "rigctl did not finish";
    EXPECT_EQ(r.process.exitCode(), 0) << r.process.readAllStandardError().toStdString();
    return QString::fromLocal8Bit(r.process.readAllStandardOutput());
}

TEST(HamlibIcomPeer, RigctlReadsFrequencyAndModeOfTheScriptedIC7300)
{
    ScriptedIcomRadio radio(0x94);
    ASSERT_TRUE(radio.ok());
    radio.frequency = 14074000;
    radio.mode = 0x01; // USB
    radio.filter = 0x01;
    const QStringList lines = runRigctl(radio, {"f", "m"}).split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 2) << lines.join('|').toStdString();
    EXPECT_EQ(lines[0], "14074000");
    EXPECT_EQ(lines[1], "USB") << [&] {
        std::string t;
        for (const QByteArray& f : radio.frames())
            t += f.toHex(' ').toStdString() + " | ";
        return t;
    }();
    EXPECT_GE(radio.framesOf(0x03) + radio.framesOf(0x25), 1);

    // Another state, read again: the radio answers from what it holds.
    radio.frequency = 7030000;
    radio.mode = 0x03; // CW
    const QStringList again = runRigctl(radio, {"f", "m"}).split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(again.size(), 2) << again.join('|').toStdString();
    EXPECT_EQ(again[0], "7030000");
    EXPECT_EQ(again[1], "CW");
}

} // namespace
