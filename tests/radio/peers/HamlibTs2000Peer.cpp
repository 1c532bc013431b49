// A "TS-2000" driver against an independent peer: Hamlib's TS-2000 emulator (rigctlcom) in
// front of Hamlib's dummy radio (rigctld on 127.0.0.1), joined to the driver by two pty links
// of socat. The dummy keeps VFO A and VFO B apart (rigctld in its VFO mode, set up through
// rigctl), so a driver that mixed them up would report the wrong one. Runs in real time
// (about 15 s); the poll ticks are the injected clock's, each one waited for until the
// emulator's reply is in. The emulator of Debian 12 falls over on mode and VFO commands (see
// the setup below), so the test keeps to polling, split as the dummy reports it, simplex
// tuning, transmit/receive, and the emulator going away and coming back. Every program is
// ended by its own process id, also when a check fails.
#include "../KenwoodTestSupport.h"

#include <fcntl.h>
#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

using namespace kenwoodtest;

namespace {

struct Program {
    QString name;
    std::unique_ptr<QProcess> process;
};

struct HamlibTs2000 : ElecraftHub {
    QTemporaryDir dir;
    std::vector<Program> programs;
    quint16 port = 0;
    QList<QByteArray> writes;
    QByteArray replies;

    void TearDown() override
    {
        defaults().setBool("Radio1IsEnabled", false);
        drainEvents();
        RadioTypes::unregisterFamily(KenwoodGeneric::familyName()); // the program's own comes back
        for (auto it = programs.rbegin(); it != programs.rend(); ++it) {
            QProcess* p = it->process.get();
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(3000)) {
                    p->kill();
                    p->waitForFinished(3000);
                }
            }
        }
        programs.clear();
        ElecraftHub::TearDown();
    }

    QProcess* start(const QString& program, const QStringList& arguments)
    {
        const QString path = QStandardPaths::findExecutable(program);
        EXPECT_FALSE(path.isEmpty()) << program.toStdString() << " is missing: run scripts/setup.sh";
        if (path.isEmpty())
            return nullptr;
        programs.push_back({program, std::make_unique<QProcess>()});
        QProcess* p = programs.back().process.get();
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(path, arguments);
        EXPECT_TRUE(p->waitForStarted(5000)) << program.toStdString();
        return p;
    }
    // Ends a program the test started, by its own process id, and forgets it.
    bool stop(QProcess* p)
    {
        p->terminate();
        const bool ended = p->waitForFinished(5000);
        std::erase_if(programs, [p](const Program& program) { return program.process.get() == p; });
        return ended;
    }
    // Every program still runs; a crash is reported with its exit status and last words.
    void expectAllRunning()
    {
        for (const Program& p : programs) {
            if (p.name == QLatin1String("rigctl"))
                continue;
            EXPECT_EQ(p.process->state(), QProcess::Running)
                << p.name.toStdString() << " ended with status " << p.process->exitCode() << ": "
                << p.process->readAll().toStdString();
        }
    }
    static quint16 freePort()
    {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        return server.serverPort();
    }
    bool listening() const
    {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        return probe.waitForConnected(200);
    }
    // The emulator is up once it answers its identity on link B (asked until it does).
    static bool emulatorAnswers(const QString& link)
    {
        const int fd = ::open(QFile::encodeName(link).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd < 0)
            return false;
        QByteArray heard;
        int asked = 0;
        const bool ok = waitUntil(
            [&] {
                char buf[256];
                ssize_t n;
                while ((n = ::read(fd, buf, sizeof buf)) > 0)
                    heard.append(buf, qsizetype(n));
                if (heard.contains("ID019;"))
                    return true;
                if (asked++ % 50 == 0)
                    (void)::write(fd, "ID;", 3);
                return false;
            },
            10000);
        ::close(fd);
        return ok;
    }
    // One poll tick of the injected clock, then the real time the emulator takes to answer it.
    bool tick()
    {
        const qsizetype before = replies.count("IF");
        profile.clock().advance(0.5);
        return waitUntil([&] { return replies.count("IF") > before; }, 5000);
    }
};

TEST_F(HamlibTs2000, TheEmulatorIsPolledTunedKeyedAndMissed)
{
    port = freePort();
    ASSERT_NE(port, 0);
    const QString address = QStringLiteral("127.0.0.1:%1").arg(port);
    // The dummy in VFO mode: every command names its VFO, so VFO A and B stay apart.
    ASSERT_TRUE(start("rigctld",
                      {"-m", "1", "-P", "RIG", "-o", "-T", "127.0.0.1", "-t", QString::number(port)}));
    ASSERT_TRUE(waitUntil([&] { return listening(); }, 10000)) << "rigctld does not listen";
    const auto rigctl = [&](const QStringList& commands) {
        QProcess* p = start("rigctl", QStringList{"-m", "2", "-r", address, "--vfo"} + commands);
        if (!p || !p->waitForFinished(10000))
            return QByteArray("rigctl did not finish");
        return p->exitCode() == 0 ? QByteArray() : p->readAll();
    };
    // The emulator falls over on "MD;" and "IF;" while the dummy is in FM, its first mode.
    ASSERT_EQ(rigctl({"M", "VFOA", "CW", "500", "M", "VFOB", "CW", "500", "F", "VFOB", "14100000", "F", "VFOA",
                      "7025000"}),
              QByteArray());
    const QString linkA = dir.filePath("a"), linkB = dir.filePath("b");
    ASSERT_TRUE(start("socat", {"pty,raw,echo=0,link=" + linkA, "pty,raw,echo=0,link=" + linkB}));
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(linkA) && QFileInfo::exists(linkB); }, 5000));
    const QStringList emulator{"-m", "2", "-r", address, "-R", linkA, "-S", "9600"};
    QProcess* com = start("rigctlcom", emulator);
    ASSERT_TRUE(com);
    ASSERT_TRUE(emulatorAnswers(linkB)) << "the emulator does not answer \"ID;\"";

    // The program's own driver, its writes seen on their way out.
    RadioTypes::Family kenwood = *RadioTypes::family(KenwoodGeneric::familyName());
    const RadioTypes::Factory made = kenwood.factory;
    kenwood.factory = [this, made](const RadioModel& model, const RadioTypes::RadioSlot& slot) -> Radio* {
        auto* r = qobject_cast<KenwoodGeneric*>(made(model, slot));
        r->setWriteWatcher([this](const QByteArray& b) {
            writes << b;
            return false;
        });
        QObject::connect(r->transport(), &ByteTransport::bytesReceived, r, [this](const QByteArray& b) { replies += b; });
        return r;
    };
    RadioTypes::registerFamily(kenwood);
    defaults().setString("Radio1PortName", linkB); // socat's link, as the operator types it
    defaults().setInteger("Radio1ConnectionType", 0);
    defaults().setString("Radio1TypeName", "TS-2000");
    defaults().setBool("Radio1IsEnabled", true);
    drainEvents();
    ASSERT_TRUE(hub->radioIsEnabled(0));
    Radio* radio = hub->radio(0);
    ASSERT_TRUE(qobject_cast<KenwoodGeneric*>(radio));
    ASSERT_FALSE(writes.isEmpty());
    EXPECT_EQ(writes.first(), "AI0;");

    // Polls: VFO A on 40 m receives and transmits, VFO B on 20 m stays apart. (The emulator
    // may still be busy with the commands of the opening when the first poll comes.)
    ASSERT_TRUE(tick() || tick()) << replies.toStdString();
    EXPECT_TRUE(replies.contains("FA00007025000;FB00014100000;IF00007025000")) << replies.toStdString();
    EXPECT_EQ(radio->mainReceiveFrequency(), 7'025'000u);
    EXPECT_EQ(radio->transmitFrequency(), 7'025'000u);
    EXPECT_EQ(radio->radioMode(), 4u);
    EXPECT_TRUE(links.calls.contains("log.tx 7025000 0 40 0")) << links.calls.join("|").toStdString();

    // Split, as the dummy reports it: transmit on VFO B, receive still on VFO A; and back.
    ASSERT_EQ(rigctl({"S", "VFOA", "1", "VFOB"}), QByteArray());
    for (int i = 0; i < 30 && radio->transmitFrequency() != 14'100'000u; ++i)
        ASSERT_TRUE(tick());
    EXPECT_EQ(radio->transmitFrequency(), 14'100'000u) << replies.right(200).toStdString();
    EXPECT_EQ(radio->mainReceiveFrequency(), 7'025'000u);
    EXPECT_TRUE(links.calls.contains("log.tx 14100000 40 20 0")) << links.calls.join("|").toStdString();
    ASSERT_EQ(rigctl({"S", "VFOA", "0", "VFOA"}), QByteArray());
    for (int i = 0; i < 30 && radio->transmitFrequency() != 7'025'000u; ++i)
        ASSERT_TRUE(tick());
    EXPECT_EQ(radio->transmitFrequency(), 7'025'000u) << replies.right(200).toStdString();
    EXPECT_TRUE(links.calls.contains("log.tx 7025000 20 40 0")) << links.calls.join("|").toStdString();

    // Simplex tuning without a mode moves VFO A; VFO B stays.
    writes.clear();
    radio->changeReceiveFrequency(7'030'000, 7'030'000, QString());
    EXPECT_EQ(writes, QList<QByteArray>{"RC;FA00007030000;"});
    ASSERT_TRUE(tick());
    if (radio->mainReceiveFrequency() != 7'030'000u)
        ASSERT_TRUE(tick());
    EXPECT_EQ(radio->mainReceiveFrequency(), 7'030'000u);
    EXPECT_TRUE(replies.contains("FA00007030000;FB00014100000;")) << replies.toStdString();

    // Keyed: the transmit frequency is the one shown; the "RX0;" replies change nothing.
    radio->transmitMode();
    ASSERT_TRUE(tick());
    EXPECT_EQ(radio->transmitFrequency(), 7'030'000u);
    links.calls.clear();
    radio->receiveMode();
    ASSERT_TRUE(waitUntil([&] { return replies.contains("RX0;"); }, 5000));
    ASSERT_TRUE(tick());
    EXPECT_EQ(radio->mainReceiveFrequency(), 7'030'000u);
    EXPECT_EQ(radio->transmitFrequency(), 7'030'000u);

    // Twelve seconds of polls: every one answered, no watchdog alarm.
    for (int i = 0; i < 24; ++i)
        ASSERT_TRUE(tick()) << "poll " << i << " unanswered";
    EXPECT_TRUE(hub->radioIsEnabled(0));
    EXPECT_TRUE(alertTexts().isEmpty()) << alertTexts().join("|").toStdString();
    expectAllRunning();

    // The emulator goes away: the polls go unanswered and the watchdog disables the radio with
    // its alert.
    ASSERT_TRUE(stop(com));
    drainEvents();
    for (int i = 0; i < 40 && hub->radioIsEnabled(0); ++i) {
        profile.clock().advance(0.5);
        drainEvents();
    }
    EXPECT_FALSE(hub->radioIsEnabled(0));
    EXPECT_EQ(alertTexts(), QStringList{"Radio 1 did not respond for 10.0 seconds."});

    // It comes back: enabling again follows the radio.
    com = start("rigctlcom", emulator);
    ASSERT_TRUE(com);
    ASSERT_TRUE(emulatorAnswers(linkB)) << "the emulator does not answer \"ID;\" again";
    ASSERT_EQ(rigctl({"F", "VFOA", "7010000"}), QByteArray());
    defaults().setBool("Radio1IsEnabled", true);
    drainEvents();
    ASSERT_TRUE(hub->radioIsEnabled(0));
    radio = hub->radio(0);
    // Hamlib's programs pass the new frequency on in their own time: a loaded machine may
    // answer a few polls with the one before.
    for (int i = 0; i < 30 && radio->mainReceiveFrequency() != 7'010'000u; ++i)
        ASSERT_TRUE(tick());
    EXPECT_EQ(radio->mainReceiveFrequency(), 7'010'000u);
    EXPECT_EQ(alertTexts(), QStringList{"Radio 1 did not respond for 10.0 seconds."});
    EXPECT_TRUE(hub->radioIsEnabled(0));
    expectAllRunning();
}

} // namespace
