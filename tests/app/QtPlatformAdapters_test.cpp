// The thin adapters over QtPositioning and QtTextToSpeech.
#include <gtest/gtest.h>

#include <QNmeaPositionInfoSource>
#include <QSignalSpy>
#include <QTemporaryFile>

#include "app/QtPositionSource.h"
#include "app/QtTextSpeaker.h"

namespace {

// A sentence with its "*hh" checksum.
QByteArray sentence(const QByteArray& body)
{
    quint8 sum = 0;
    for (char c : body)
        sum ^= quint8(c);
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
    file.flush();
    file.seek(0);

    auto* nmea = new QNmeaPositionInfoSource(QNmeaPositionInfoSource::SimulationMode);
    nmea->setDevice(&file);
    nmea->setUpdateInterval(100);
    QtPositionSource source(nmea);
    EXPECT_EQ(source.authorizationStatus(), PositionSource::Authorized);
    QSignalSpy spy(&source, &PositionSource::positionUpdated);
    source.startUpdates();
    EXPECT_TRUE(source.isUpdating());
    ASSERT_TRUE(spy.count() > 0 || spy.wait(5000));
    const PositionFix fix = spy.first().first().value<PositionFix>();
    EXPECT_NEAR(fix.latitude, 41.7083, 0.001);
    EXPECT_NEAR(fix.longitude, -72.7333, 0.001);
    source.stopUpdates();
    EXPECT_FALSE(source.isUpdating());
}

TEST(QtTextSpeaker, SpeaksWithAnInstalledEngine)
{
    if (!QtTextSpeaker::installedEngines().contains(QStringLiteral("flite")))
        GTEST_SKIP() << "no flite speech engine installed";
    QtTextSpeaker speaker(QStringLiteral("flite"));
    ASSERT_TRUE(speaker.isAvailable());
    speaker.say(QStringLiteral("test"), QString());
    EXPECT_EQ(speaker.currentUtterance().text, "test");
    speaker.stop();
    EXPECT_TRUE(speaker.currentUtterance().isEmpty());
}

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
