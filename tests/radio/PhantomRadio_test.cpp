/*
 * Checks the simulated radio, and the base of the serial radios, through a delegate that turns
 * reports into lines of text. The tests compare whole lists of lines, so the order of the reports
 * counts as well as their values. Frequency changes are reported at once, but mode changes and a
 * new radio's opening reports wait for the event loop, which is why events are drained before a
 * list is read. The simulated radio keeps its state in the user defaults, so a later radio with
 * the same index starts where the last one stopped. The serial test moves the profile's clock by
 * hand instead of waiting.
 */
#include "RadioTestSupport.h"

#include "platform/UserDefaults.h"
#include "radio/PhantomRadio.h"
#include "radio/RadioBaseSerial.h"
#include "support/TestProfile.h"

#include <gtest/gtest.h>

using namespace radiotest;

namespace {
// Records every report as text, in order.
class RecordingDelegate : public RadioDelegate {
public:
    QStringList events;
    void modeDidChange(quint64 m, Radio*) override { events << QStringLiteral("mode %1").arg(m); }
    void mainReceiveFrequencyDidChange(quint64 hz, Radio*) override
    {
        events << QStringLiteral("rx %1").arg(hz);
    }
    void subReceiveFrequencyDidChange(quint64 hz, Radio*) override
    {
        events << QStringLiteral("sub %1").arg(hz);
    }
    // Carries the band before and after the change, in metres: going from 14002000 to 10100000
    // gives "tx 10100000 20->30". A change within one band is reported too, as "20->20".
    void transmitFrequencyDidChange(quint64 hz, Radio*, int o, int n) override
    {
        events << QStringLiteral("tx %1 %2->%3").arg(hz).arg(o).arg(n);
    }
    // Decoded text, errors, disabling and port closing leave no line, so no expected list can show
    // them.
    void didReceivedDecodedText(const QString&) override {}
    void radioDidEncounterError(int, const QLError&) override {}
    void portWasRemovedFromSystem(SerialPort*, int n) override
    {
        events << QStringLiteral("removed %1").arg(n);
    }
    void radioDidEnable(int n) override { events << QStringLiteral("enabled %1").arg(n); }
    void radioDidDisable(int) override {}
    void radioPortDidClose(int) override {}
    void radioDidNotRespond(int n, double s) override { events << QString::asprintf("silent %d %.1f", n, s); }
    // Empties the list as it hands it over, so the next comparison sees only later reports.
    QStringList take()
    {
        QStringList out = events;
        events.clear();
        return out;
    }
};

struct PhantomFixture : ::testing::Test {
    TestProfile profile;
    RecordingDelegate delegate;
    // Must run before a radio is built: the tests store no starting frequency or mode themselves,
    // yet expect 14002000 and mode 3.
    void SetUp() override { PhantomRadio::registerDefaults(); }
    // Drops the opening reports, so a test sees only what its own actions cause. The index counts
    // from 0, while the stored keys count from 1: make(0) uses the "PhantomRadio1" keys.
    std::unique_ptr<PhantomRadio> make(int which)
    {
        auto r = std::make_unique<PhantomRadio>("Phantom", "None", which, &delegate);
        drainEvents();
        delegate.events.clear();
        return r;
    }
};
} // namespace

TEST_F(PhantomFixture, FirstStartReportsTheStoredStateModeFirst)
{
    PhantomRadio r1("Phantom", "None", 0, &delegate);
    PhantomRadio r2("Phantom", "None", 1, &delegate);
    EXPECT_TRUE(delegate.events.isEmpty()); // nothing before the next turn
    drainEvents();
    // Each radio reports its mode, then receive, then transmit, and the first radio finishes
    // before the second begins.
    EXPECT_EQ(delegate.events, (QStringList{"mode 3", "rx 14002000", "tx 14002000 20->20", "mode 3",
                                            "rx 21002000", "tx 21002000 15->15"}));
    EXPECT_EQ(r1.connectionProperties(), QString());
    EXPECT_EQ(r1.transmitPower().toInt(), 25);
    EXPECT_TRUE(r1.hasSubReceiver() && r1.subReceiverIsOn() && r1.hasTRDetection());
}

TEST_F(PhantomFixture, FrequencyAndModeChanges)
{
    struct Case {
        const char* what;
        std::function<void(PhantomRadio&)> act;
        QStringList reports; // after the event loop turned
        quint64 mode;
    };
    // Every case starts at 14002000 in mode 3 with split off. Both frequencies must lie in a band,
    // or nothing changes, not even the mode: 9000000 with "SSB" reports nothing. SSB gives mode 1
    // at 7100000 and mode 2 from 14000000 itself. 30 m can be tuned by frequency although
    // changeBand(30) does nothing.
    const QList<Case> cases{
        {"30 m frequency accepted",
         [](PhantomRadio& r) { r.changeReceiveFrequency(10'100'000, 10'100'000, {}); },
         {"rx 10100000", "tx 10100000 20->30"},
         3},
        {"no 30 m band change", [](PhantomRadio& r) { r.changeBand(30); }, {}, 3},
        {"no 17 m band change", [](PhantomRadio& r) { r.changeBand(17); }, {}, 3},
        {"outside every band",
         [](PhantomRadio& r) { r.changeReceiveFrequency(9'000'000, 9'000'000, "SSB"); },
         {},
         3},
        {"transmit outside a band",
         [](PhantomRadio& r) { r.changeReceiveFrequency(14'010'000, 9'000'000, {}); },
         {},
         3},
        {"SSB below 14 MHz",
         [](PhantomRadio& r) { r.changeReceiveFrequency(7'100'000, 7'100'000, "SSB"); },
         {"rx 7100000", "tx 7100000 20->40", "mode 1"},
         1},
        {"SSB at 14 MHz",
         [](PhantomRadio& r) { r.changeReceiveFrequency(14'000'000, 14'000'000, "SSB"); },
         {"rx 14000000", "tx 14000000 20->20", "mode 2"},
         2},
        {"band 40 from 20",
         [](PhantomRadio& r) { r.changeBand(40); },
         {"rx 7000000", "tx 7000000 20->40"},
         3},
        {"band 222", [](PhantomRadio& r) { r.changeBand(222); }, {"rx 222000000", "tx 222000000 20->222"}, 3},
        {"unknown mode name",
         [](PhantomRadio& r) { r.changeReceiveFrequency(14'001'000, 14'001'000, "RTTY"); },
         {"rx 14001000", "tx 14001000 20->20"},
         3},
        {"FM", [](PhantomRadio& r) { r.changeModeToFM(); }, {"mode 8"}, 8},
        {"vfo A up, split off",
         [](PhantomRadio& r) { r.vfoAUp(); },
         {"tx 14002050 20->20", "rx 14002050"},
         3},
        {"vfo A up, split on",
         [](PhantomRadio& r) {
             // With split on, the 50 Hz step moves only the receive side, so no "tx" line follows.
             r.splitIsOn = true;
             r.vfoAUp();
         },
         {"rx 14002050"},
         3},
        {"rit up twice then clear",
         [](PhantomRadio& r) {
             // Each step shifts the reported receive frequency by 20 Hz, and clearing returns it
             // to 14002000; the transmit frequency is not reported.
             r.ritXitUp();
             r.ritXitUp();
             r.ritXitClear();
         },
         {"rx 14002020", "rx 14002040", "rx 14002000"},
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        profile.clock(); // same profile; restore the stored state for each case
        // The previous case left its state in the defaults. Removing the keys brings back the
        // registered values, and must happen before make() because the new radio reads them.
        auto& d = UserDefaults::standard();
        for (const char* k : {"PhantomRadio1MainReceiveFrequency", "PhantomRadio1TransmitFrequency",
                              "PhantomRadio1SubReceiveFrequency", "PhantomRadio1Mode"})
            d.removeValue(QLatin1String(k));
        auto r = make(0);
        c.act(*r);
        // Mode reports wait for the next turn of the event loop; frequencies come at once.
        for (const QString& e : delegate.events)
            EXPECT_FALSE(e.startsWith("mode")) << qPrintable(e);
        drainEvents();
        EXPECT_EQ(delegate.take(), c.reports);
        EXPECT_EQ(r->radioMode(), c.mode);
        // The radio is still alive here, so the mode has to be stored when it changes, not when
        // the radio is destroyed.
        EXPECT_EQ(quint64(d.integer("PhantomRadio1Mode")), c.mode);
    }
}

TEST_F(PhantomFixture, StateSurvivesARestartAndFiltersStayInRange)
{
    {
        // The inner block destroys this radio before the second is built, so only the defaults can
        // carry the state across.
        auto r = make(1);
        r->changeReceiveFrequency(3'525'000, 3'526'000, "CW");
        drainEvents();
    }
    auto again = make(1);
    EXPECT_EQ(again->mainReceiveFrequency(), 3'525'000u);
    EXPECT_EQ(again->transmitFrequency(), 3'526'000u);

    QList<quint64> narrow, widen;
    // Starts at 400 and goes down by 50 to 350, 300 and so on; the seventh step reaches the floor
    // of 50 and the last two stay there.
    for (int i = 0; i < 9; ++i) {
        again->narrowRXFilter();
        narrow << again->passbandWidthA;
    }
    EXPECT_EQ(narrow, (QList<quint64>{350, 300, 250, 200, 150, 100, 50, 50, 50}));
    again->passbandWidthA = 400;
    // From 400 the fourth step reaches the ceiling of 600, and the fifth changes nothing.
    for (int i = 0; i < 5; ++i) {
        again->widenRXFilter();
        widen << again->passbandWidthA;
    }
    EXPECT_EQ(widen, (QList<quint64>{450, 500, 550, 600, 600}));
    // passbandWidthA stands at 600 here, so the 400 for argument 2 does not come from it.
    EXPECT_EQ(again->passbandWidth(2), 400.0);
}

namespace {
// Overrides nothing, so the test meets the behaviour of the base class itself.
class SilentRadio : public RadioBaseSerial {
public:
    using RadioBaseSerial::RadioBaseSerial;
};
} // namespace

TEST_F(PhantomFixture, SerialRadioBaseStartsEmptyAndReportsASilentRadioWithTenSeconds)
{
    PtyPeer peer;
    ASSERT_TRUE(peer.ok());
    SerialPortRegistry registry; // the system's ports; the radio's is named by its path
    // Set only after the ASSERT above, so an early return cannot leave the shared pointer aimed at
    // a local registry that is gone.
    SerialPortRegistry::setShared(&registry);
    UserDefaults::standard().setString("Radio1PortName", peer.path());

    SilentRadio radio("K3", "Radio1PortName", 0, &delegate);
    EXPECT_EQ(radio.mainReceiveFrequency(), 0u);
    EXPECT_EQ(radio.subReceiveFrequency(), 0u);
    EXPECT_EQ(radio.transmitFrequency(), 0u);
    EXPECT_EQ(radio.radioMode(), 4u);
    EXPECT_FALSE(radio.isTcp());
    radio.portSpeed = 4800;
    radio.portStopBits = 2;
    // Speed, data bits, parity letter and stop bits: untouched parity reads as N, and 1 as O.
    EXPECT_EQ(radio.connectionProperties(), "4800 8N2");
    radio.portSpeed = 38400;
    radio.portStopBits = 1;
    radio.portParity = 1;
    EXPECT_EQ(radio.connectionProperties(), "38400 8O1");

    DiagnosticCapture diag;
    radio.changeReceiveFrequency(14'000'000, 14'000'000, {});
    EXPECT_TRUE(diag.contains("Must override changeReceiveFrequency"));

    radio.pollInterval = 3.0;
    radio.pollCommands = {"IF;"};
    radio.enable();
    // No events are drained first, so the report has to come from within enable().
    EXPECT_EQ(delegate.take(), QStringList{"enabled 0"});
    // The peer never answers the polls. Nothing is reported at 29 s; at 30 s one report comes, and
    // it names 10.0 seconds, not the 30 that passed.
    profile.clock().advance(29.0);
    EXPECT_TRUE(delegate.events.isEmpty());
    profile.clock().advance(1.0);
    EXPECT_EQ(delegate.take(), QStringList{"silent 0 10.0"});
    SerialPortRegistry::setShared(nullptr);
}
