// The thin adapters over QtPositioning and QtTextToSpeech.
#include <gtest/gtest.h>

#include <QNmeaPositionInfoSource>
#include <QSignalSpy>
#include <QTemporaryFile>

#include <QElapsedTimer>

#include "app/ProgramDefaults.h"
#include "app/QtPositionSource.h"
#include "app/QtTextSpeaker.h"
#include "messages/VoiceKeyer.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "support/FakeClock.h"
#include "support/TestProfile.h"

namespace {

// A sentence with its "*hh" checksum.
QByteArray sentence(const QByteArray& body)
{
    // The checksum is the exclusive or of the bytes between the dollar sign and the star, both
    // left out.
    quint8 sum = 0;
    for (char c : body)
        sum ^= quint8(c);
    // Two upper-case hex digits are needed, so a sum of 5 is written as 05 and 0x4a as 4A.
    return "$" + body + "*" + QByteArray::number(sum, 16).rightJustified(2, '0').toUpper() + "\r\n";
}

TEST(QtPositionSource, ReportsTheFixesOfAnNmeaSource)
{
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    // 41 degrees 42.5' N, 72 degrees 44.0' W (FN31), twice one second apart.
    file.write(sentence("GPRMC,120000.00,A,4142.500,N,07244.000,W,0.0,0.0,131226,,,A"));
    file.write(sentence("GPGGA,120000.00,4142.500,N,07244.000,W,1,08,0.9,30.0,M,-34.0,M,,"));
    file.write(sentence("GPRMC,120001.00,A,4142.500,N,07244.000,W,0.0,0.0,131226,,,A"));
    file.write(sentence("GPGGA,120001.00,4142.500,N,07244.000,W,1,08,0.9,30.0,M,-34.0,M,,"));
    // Flushing moves the buffered sentences into the file and the seek rewinds it. Without the
    // seek the source would start reading at the end and find no fix.
    file.flush();
    file.seek(0);

    auto* nmea = new QNmeaPositionInfoSource(QNmeaPositionInfoSource::SimulationMode);
    nmea->setDevice(&file);
    nmea->setUpdateInterval(100);
    QtPositionSource source(nmea);
    EXPECT_EQ(source.authorizationStatus(), PositionSource::Authorized);
    // Attached before the updates start, so the first fix cannot be missed.
    QSignalSpy spy(&source, &PositionSource::positionUpdated);
    source.startUpdates();
    EXPECT_TRUE(source.isUpdating());
    // The count is looked at first because wait() only notices a signal that arrives after it is
    // called. The wait gives up after five seconds.
    ASSERT_TRUE(spy.count() > 0 || spy.wait(5000));
    const PositionFix fix = spy.first().first().value<PositionFix>();
    // NMEA writes degrees and minutes together: 4142.500 is 41 + 42.5 / 60 = 41.7083. West is
    // negative, so 07244.000 becomes -(72 + 44 / 60) = -72.7333.
    EXPECT_NEAR(fix.latitude, 41.7083, 0.001);
    EXPECT_NEAR(fix.longitude, -72.7333, 0.001);
    source.stopUpdates();
    EXPECT_FALSE(source.isUpdating());
}

// The utterance is read straight after say() and after stop(), without running the event loop, so
// both must update it before they return.
TEST(QtTextSpeaker, SpeaksWithAnInstalledEngine)
{
    ASSERT_TRUE(QtTextSpeaker::installedEngines().contains(QStringLiteral("flite")))
        << "the flite speech engine is missing: run scripts/setup.sh";
    QtTextSpeaker speaker(QStringLiteral("flite"));
    ASSERT_TRUE(speaker.isAvailable());
    speaker.say(QStringLiteral("test"), QString());
    EXPECT_EQ(speaker.currentUtterance().text, "test");
    speaker.stop();
    EXPECT_TRUE(speaker.currentUtterance().isEmpty());
}

TEST(QtTextSpeaker, StoredRateAndPitchBecomeQtsScales)
{
    // The rows fit 2 x stored - 1, held to the range -1 to 1: 0.75 gives 0.5, and 7.0 would give
    // 13 but ends at 1.
    const struct {
        double stored, qt;
    } rates[] = {{0.0, -1.0}, {0.5, 0.0}, {1.0, 1.0}, {0.75, 0.5}, {-3.0, -1.0}, {7.0, 1.0}};
    for (const auto& r : rates)
        EXPECT_DOUBLE_EQ(QtTextSpeaker::qtRate(r.stored), r.qt) << r.stored;
    // The rows fit the base-2 logarithm of the multiplier, held to -1 to 1: 4.0 would give 2 but
    // ends at 1. Zero and negative multipliers have no logarithm and give the neutral pitch 0.
    const struct {
        double multiplier, qt;
    } pitches[] = {{1.0, 0.0}, {2.0, 1.0}, {0.5, -1.0}, {4.0, 1.0}, {0.1, -1.0}, {0.0, 0.0}, {-1.0, 0.0}};
    for (const auto& p : pitches)
        EXPECT_DOUBLE_EQ(QtTextSpeaker::qtPitch(p.multiplier), p.qt) << p.multiplier;
    // Slower speech is given more time for each word.
    EXPECT_GT(QtTextSpeaker::secondsPerWord(0.0), QtTextSpeaker::secondsPerWord(1.0));
}

TEST(QtTextSpeaker, FliteVoicesCarryTheLanguageTheyAreListedUnder)
{
    ASSERT_TRUE(QtTextSpeaker::installedEngines().contains(QStringLiteral("flite")))
        << "the flite speech engine is missing: run scripts/setup.sh";
    QtTextSpeaker speaker(QStringLiteral("flite"));
    const QList<SpeechVoice> voices = speaker.speechVoices();
    ASSERT_FALSE(voices.isEmpty());
    for (const SpeechVoice& v : voices) {
        EXPECT_FALSE(v.name.isEmpty());
        EXPECT_FALSE(v.language.isEmpty()) << v.name.toStdString();
    }
    EXPECT_EQ(speaker.personalVoiceAuthorizationStatus(), 3);
}

// The voice keyer speaks through flite. Whatever this machine's audio does (the engine reports
// its end, fails, or never ends), the message ends within the watchdog time.
TEST(QtTextSpeaker, TheVoiceKeyerEndsARealSpeechWithinTheWatchdog)
{
    ASSERT_TRUE(QtTextSpeaker::installedEngines().contains(QStringLiteral("flite")))
        << "the flite speech engine is missing: run scripts/setup.sh";
    TestProfile profile;
    ProgramDefaults::registerAll();
    // The watchdog time is in seconds and must match the clock advance near the end of the test. A
    // longer time here would leave the speech unfinished there.
    UserDefaults::standard().setDouble("VoiceKeyerWDT", 1.2);
    // Takes the place of the radio and remembers only whether it is keyed. Both PTT calls report
    // success, and the other calls are ignored.
    struct Keying : VoiceKeyerRadioLink {
        bool keyed = false;
        bool assertPTT() override { return keyed = true; }
        bool deassertPTT() override
        {
            keyed = false;
            return true;
        }
        void setVoicesynthIsPlaying(bool) override {}
        void setVoicesynthMessageQueueItem(const MessageQueueItemPtr&) override {}
        void setDvrIsPlaying(bool) override {}
        void playDVRMessage(const MessageQueueItemPtr&) override {}
    } radio;
    // The keyer is given a pointer to the radio, which is declared earlier and so outlives it.
    VoiceKeyer keyer(0, nullptr, &radio, std::make_unique<QtTextSpeaker>(QStringLiteral("flite")));
    ASSERT_FALSE(keyer.availableVoices().isEmpty());
    QStringList diagnostics;
    QObject::connect(&keyer, &VoiceKeyer::diagnostic, [&](const QString& l) { diagnostics << l; });
    int ends = 0;
    QObject observer;
    NotificationCenter::defaultCenter().addObserver(&observer, VoiceKeyer::kDidEndVoiceSynthPlay,
                                                    [&](const Notification&) { ++ends; });
    keyer.speakString("TEST", 1);
    // Checked before any event is processed: the transmitter must be keyed by the call itself, not
    // by a later report of the engine.
    EXPECT_TRUE(radio.keyed);
    // The engine reports on the event loop; give it a few seconds of real time to end the speech
    // by itself (or fail), then let the test's clock run the watchdog time.
    QElapsedTimer waited;
    // Measures real time, unlike the profile's clock, which the test moves by hand.
    waited.start();
    while (ends == 0 && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(diagnostics.join('\n').contains("willSpeakRangeOfSpeechString: next one is"));
    // The clock is advanced only if the engine has not ended the speech. On either path exactly
    // one end must be announced, the radio unkeyed and the current utterance back at 0.
    if (ends == 0)
        profile.clock().advance(1.2);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(radio.keyed);
    EXPECT_EQ(keyer.currentUtterance(), 0u);
    NotificationCenter::defaultCenter().removeObserver(&observer);
}

// With an unknown engine name, say() must leave the utterance empty, where with flite it holds the
// text at once. The voice list is empty too, and the authorization status is 2 instead of 3.
TEST(QtTextSpeaker, WithoutAnEngineSaysNothing)
{
    QtTextSpeaker speaker(QStringLiteral("no-such-engine"));
    EXPECT_FALSE(speaker.isAvailable());
    speaker.say(QStringLiteral("test"), QString());
    EXPECT_TRUE(speaker.currentUtterance().isEmpty());
    EXPECT_TRUE(speaker.voices().isEmpty());
    EXPECT_EQ(speaker.personalVoiceAuthorizationStatus(), 2);
}

} // namespace
