// The ICOM transceivers as rows of one family, the one table of ICOM facts: each row's CI-V
// address, default speed and bands as the ICOM model table lists them, read alike by the type
// menu, the ICOM radio driver and the CI-V serial driver; and the CI-V serial driver's watchdog,
// which goes by the radio's silence and not by its own polls, through the hub over a pty pair.
#include "ElecraftTestSupport.h"

#include "radio/ICOMRadio.h"
#include "radio/families/ICOMFamily.h"
#include "radio/families/IcomGeneric.h"

#include <QSet>

#include <map>

using namespace elecrafttest;

namespace {

const QList<int> kHf{160, 80, 60, 40, 30, 20, 17, 15, 12, 10, 6};

TEST(IcomFamily, EveryModelIsOneRowWithItsAddressSpeedAndBands)
{
    struct Case {
        const char* name;
        CIV::Model model;
        quint8 address;
        qint32 baud;
        QList<int> bands;
        bool offered; // in the type menu
    };
    // The CI-V serial driver's own port speed where it differs from the rig's default.
    const std::map<QString, qint32> civSerialBaud{
        {"IC-705", 9600}, {"IC-751A", 9600}, {"IC-7800", 9600}, {"IC-7850", 19200}, {"IC-9700", 19200}};
    using M = CIV::Model;
    const Case cases[] = {
        {"IC-703", M::IC_703, 0x68, 19200, kHf, true},
        {"IC-705", M::IC_705, 0xA4, 115200, kHf + QList<int>{2, 70}, true},
        {"IC-706 MKII", M::IC_706MKII, 0x48, 19200, {}, false},
        {"IC-706 MKIIG", M::IC_706MKIIG, 0x58, 19200, {}, true},
        {"IC-718", M::IC_718, 0x5E, 19200, {}, true},
        {"IC-746 Pro", M::IC_746Pro, 0x66, 19200, kHf + QList<int>{2}, true},
        {"IC-751A", M::IC_751A, 0x1C, 300, {}, true},
        {"IC-756", M::IC_756, 0x50, 19200, {}, true},
        {"IC-756 Pro", M::IC_756Pro, 0x5C, 19200, kHf, true},
        {"IC-756 Pro II", M::IC_756ProII, 0x64, 19200, kHf, true},
        {"IC-756 Pro III", M::IC_756ProIII, 0x6E, 19200, kHf, true},
        {"IC-775", M::IC_775, 0x46, 19200, {160, 80, 40, 30, 20, 17, 15, 12, 10}, true},
        {"IC-910H", M::IC_910H, 0x60, 19200, {}, true},
        {"IC-7000", M::IC_7000, 0x70, 19200, kHf + QList<int>{2, 70}, true},
        {"IC-7100", M::IC_7100, 0x88, 19200, kHf + QList<int>{2, 70}, true},
        {"IC-7200", M::IC_7200, 0x76, 19200, kHf, true},
        {"IC-7300", M::IC_7300, 0x94, 19200, kHf, true},
        {"IC-7600", M::IC_7600, 0x7A, 19200, kHf, true},
        {"IC-7610", M::IC_7610, 0x98, 115200, kHf, true},
        {"IC-7700", M::IC_7700, 0x74, 19200, kHf, true},
        {"IC-7800", M::IC_7800, 0x6A, 19200, kHf, true},
        {"IC-7850", M::IC_7850, 0x8E, 115200, kHf, true},
        {"IC-9100", M::IC_9100, 0x7C, 19200, kHf + QList<int>{2, 70, 1200}, true},
        {"IC-9700", M::IC_9700, 0xA2, 115200, {2, 70, 1200}, true},
    };
    EXPECT_EQ(IcomFamily::rows().size(), qsizetype(std::size(cases)));
    QSet<int> addresses, models;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const IcomFamily::Row* row = IcomFamily::row(c.name);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->model, c.model);
        EXPECT_EQ(row->civAddress, c.address);
        EXPECT_EQ(row->defaultBaud, c.baud);
        EXPECT_EQ(QSet<int>(row->bands.begin(), row->bands.end()), QSet<int>(c.bands.begin(), c.bands.end()));
        addresses << row->civAddress;
        models << int(row->model);
        // The type menu, the ICOM radio driver and the CI-V serial driver read the same row.
        EXPECT_EQ(RadioTypes::isKnown(c.name), c.offered);
        if (c.offered) {
            EXPECT_EQ(RadioTypes::familyFor(c.name), IcomFamily::familyName());
            EXPECT_EQ(RadioTypes::model(c.name)->maker, "ICOM");
        }
        EXPECT_EQ(ICOMRadio::defaultBaudRateForRadioType(c.name), c.baud);
        IcomGeneric civ(RadioTypes::RadioSlot{c.name, "Radio1PortName", 0, nullptr, 0});
        EXPECT_EQ(civ.radioAddress(), c.address);
        const qint32 serialBaud = civSerialBaud.count(c.name) ? civSerialBaud.at(c.name) : c.baud;
        EXPECT_EQ(civ.model().line.baudRate, serialBaud);
        EXPECT_EQ(row->serialDriverBaud, serialBaud);
    }
    EXPECT_EQ(addresses.size(), qsizetype(std::size(cases))) << "two models share an address";
    EXPECT_EQ(models.size(), qsizetype(std::size(cases)));
    // A name of no ICOM model: the CI-V serial driver's default address, the usual speed.
    EXPECT_EQ(IcomFamily::row("IC-999"), nullptr);
    EXPECT_EQ(IcomGeneric::addressForType("IC-999"), 0x74);
    EXPECT_EQ(ICOMRadio::defaultBaudRateForRadioType("IC-999"), 19200);
    // Stored settings may hold the older spellings of two names.
    EXPECT_EQ(IcomFamily::row("IC-756 ProII"), IcomFamily::row("IC-756 Pro II"));
    EXPECT_EQ(IcomFamily::row("IC-756 ProIII"), IcomFamily::row("IC-756 Pro III"));
    // The type menu's ICOM group is the family's rows and selects the ICOM radio driver.
    for (const RadioTypes::MenuGroup& g : RadioTypes::menuGroups())
        if (g.title == "ICOM")
            EXPECT_EQ(g.leaves.size(), 23);
}

// ---- the CI-V serial driver's watchdog ----

// The radio on the bus, typed from the CI-V read commands: each poll gets its answer, from the
// radio's address to the controller's.
struct CivRadioPeer {
    PtyPeer pty;
    quint8 address = 0x94;
    QByteArray pending;
    int answered = 0;

    static QByteArray answerBody(const QByteArray& read)
    {
        static const QList<std::pair<QByteArray, QByteArray>> answers{
            {"03", "030050021400"}, // 14,025,000 Hz
            {"2100", "2100000000"}, // offset 0
            {"04", "040301"},       // CW, filter 1
            {"2101", "210100"},     // RIT off
            {"2102", "210200"},     // XIT off
            {"0F", "0F00"},         // split off
        };
        for (const auto& [r, a] : answers)
            if (read.toHex().toUpper() == r)
                return QByteArray::fromHex(a);
        return QByteArray::fromHex("FB");
    }
    // Waits for the driver's next complete frame.
    bool frameWritten()
    {
        return testsupport::waitUntil(
            [&] {
                pending += pty.readAvailable();
                return pending.contains(char(0xFD));
            },
            1000);
    }
    // Answers every complete frame the driver has written; false when none was there.
    bool answer()
    {
        pending += pty.readAvailable();
        bool any = false;
        for (qsizetype end = pending.indexOf(char(0xFD)); end >= 0; end = pending.indexOf(char(0xFD))) {
            const QByteArray frame = pending.left(end + 1);
            pending.remove(0, end + 1);
            if (frame.size() < 6 || quint8(frame[3]) != 0xAA)
                continue;
            const QByteArray body = frame.mid(4, frame.size() - 5);
            pty.send(QByteArray::fromHex("FEFEAA") + char(address) + answerBody(body) + char(0xFD));
            ++answered;
            any = true;
        }
        return any;
    }
    void ignore()
    {
        pty.readAvailable();
        pty.clearReceived();
        pending.clear();
    }
};

struct CivWatchdog : ElecraftHub {
    std::unique_ptr<FamilyScope> civ;
    qsizetype heard = 0;

    void SetUp() override
    {
        ElecraftHub::SetUp();
        // The ICOM types driven by the CI-V serial driver, for as long as the test runs.
        RadioTypes::Family family = *RadioTypes::family(IcomFamily::familyName());
        family.builder = {};
        family.factory = [](const RadioModel&, const RadioTypes::RadioSlot& slot) -> Radio* {
            return new IcomGeneric(slot);
        };
        civ = std::make_unique<FamilyScope>(family);
    }
    void TearDown() override
    {
        ElecraftHub::TearDown();
        civ.reset();
    }
    IcomGeneric* driver() { return qobject_cast<IcomGeneric*>(hub->radio(0)); }
    // One poll tick of the injected clock; the peer answers it when `answering`.
    void tick(CivRadioPeer& peer, bool answering)
    {
        profile.clock().advance(0.032);
        drainEvents();
        if (!answering) {
            peer.ignore();
            return;
        }
        heard = 0;
        if (peer.frameWritten() && peer.answer())
            waitUntil([&] { return heard > 0; }, 2000);
    }
    void run(CivRadioPeer& peer, double seconds, bool answering)
    {
        for (int i = 0; i < int(seconds / 0.032 + 0.5); ++i)
            tick(peer, answering);
    }
};

// The radio answers its polls, pauses, and answers again: a pause of about a third of a second
// (eleven polls of 32 ms, across the ten-second tick of the serial base's watchdog) or of nine
// seconds leaves it enabled; ten seconds of silence disable it with the alert every family
// gives.
TEST_F(CivWatchdog, ThePauseOfTheRadioNotItsPollsDecides)
{
    struct Case {
        const char* what;
        double answeredFirst, pause;
        bool disabled;
    };
    const Case cases[] = {
        {"eleven polls across the watchdog's tick", 9.632, 0.384, false},
        {"nine seconds", 0.5, 9.0, false},
        {"ten seconds", 0.5, 10.05, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        profile.alerts().alerts.clear();
        CivRadioPeer peer;
        enable("IC-7300", peer.pty);
        drainEvents();
        ASSERT_TRUE(hub->radioIsEnabled(0));
        ASSERT_TRUE(driver());
        QObject::connect(driver()->transport(), &ByteTransport::bytesReceived, driver(), [this] { ++heard; });
        ASSERT_TRUE(peer.frameWritten());
        EXPECT_TRUE(peer.pending.startsWith(QByteArray::fromHex("FEFE94AA03FD"))) << peer.pending.toHex(' ').toStdString();
        peer.answer();
        run(peer, c.answeredFirst, true);
        EXPECT_GT(peer.answered, int(c.answeredFirst / 0.032) / 2);
        run(peer, c.pause, false);
        if (!c.disabled)
            run(peer, 1.0, true);
        drainEvents();
        EXPECT_EQ(hub->radioIsEnabled(0), !c.disabled);
        if (c.disabled) {
            ASSERT_EQ(alertTexts(), QStringList{"Radio 1 did not respond for 10.0 seconds."});
            EXPECT_TRUE(profile.alerts().alerts.first().informativeText.endsWith(
                "The radio has been disabled.\nEnable it again in the Radios window (Radio ▸ Radios…)."));
        } else {
            EXPECT_TRUE(alertTexts().isEmpty()) << alertTexts().join("|").toStdString();
            EXPECT_EQ(driver()->mainReceiveFrequency(), 14025000u);
        }
        defaults().setBool("Radio1IsEnabled", false);
        drainEvents();
    }
}

} // namespace
