// The status record: its keyed archive reads back equal, field by field; records of one station
// share a hash; a copy is independent of its source; and a record from a peer that breaks the
// schema (wrong types, unknown keys, over-long texts, impossible values) is refused whole.
#include <gtest/gtest.h>

#include <QCborArray>
#include <QCborMap>
#include <QSet>
#include <cmath>
#include <functional>
#include <limits>

#include "net/PeerInformation.h"
#include "platform/KeyedArchive.h"

namespace {
// The values are fixed, so every call returns an equal record. The copy test relies on that when
// it compares its source with a new sample.
PeerInformation sample()
{
    PeerInformation p;
    p.peerHostName = QStringLiteral("Station A");
    // The time has a millisecond part because the archive must keep it: one of the changes below
    // moves this time by a single millisecond.
    p.timestamp = QDateTime(QDate(2026, 11, 28), QTime(12, 34, 56, 789), Qt::UTC);
    p.operatingMode = 2;
    p.keyboardFocus = 1;
    p.transmitFocus = 1;
    p.runReceiveFrequency = 14025000;
    p.runTransmitFrequency = 14025500;
    p.runMode = QStringLiteral("CW");
    p.pounceReceiveFrequency = 7012000;
    p.pounceTransmitFrequency = 7012100;
    p.pounceMode = QStringLiteral("SSB");
    p.lastTenRate = 123.5;
    p.lastTenQsoPointRate = 370.25;
    p.contestName = QStringLiteral("CQ World Wide DX Contest (CW)");
    p.contestStartTime = QDateTime(QDate(2026, 11, 28), QTime(0, 0), Qt::UTC);
    p.contestEndTime = QDateTime(QDate(2026, 11, 29), QTime(23, 59, 59), Qt::UTC);
    p.hashOfQSOs = 0xFEDCBA9876543210ull; // above the signed range: carried by its bits
    return p;
}
} // namespace

TEST(PeerInformation, TheArchiveReadsBackEqualAndEveryFieldCounts)
{
    const PeerInformation p = sample();
    QLError error;
    const auto back = PeerInformation::unarchive(p.archive(), &error);
    ASSERT_TRUE(back) << error.description.toStdString() << error.recoverySuggestion.toStdString();
    EXPECT_EQ(*back, p);
    EXPECT_EQ(back->hashOfQSOs, 0xFEDCBA9876543210ull);
    // A fresh record round-trips too (no dates, empty texts).
    const auto empty = PeerInformation::unarchive(PeerInformation().archive());
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, PeerInformation());

    // Each field on its own makes two records differ.
    const std::vector<std::pair<const char*, std::function<void(PeerInformation&)>>> changes = {
        {"peerHostName", [](PeerInformation& x) { x.peerHostName += QLatin1Char('x'); }},
        {"timestamp", [](PeerInformation& x) { x.timestamp = x.timestamp.addMSecs(1); }},
        {"operatingMode", [](PeerInformation& x) { x.operatingMode = 1; }},
        {"keyboardFocus", [](PeerInformation& x) { x.keyboardFocus = 0; }},
        {"transmitFocus", [](PeerInformation& x) { x.transmitFocus = 0; }},
        {"runReceiveFrequency", [](PeerInformation& x) { ++x.runReceiveFrequency; }},
        {"runTransmitFrequency", [](PeerInformation& x) { ++x.runTransmitFrequency; }},
        {"runMode", [](PeerInformation& x) { x.runMode = QStringLiteral("SSB"); }},
        {"pounceReceiveFrequency", [](PeerInformation& x) { ++x.pounceReceiveFrequency; }},
        {"pounceTransmitFrequency", [](PeerInformation& x) { ++x.pounceTransmitFrequency; }},
        {"pounceMode", [](PeerInformation& x) { x.pounceMode = QStringLiteral("CW"); }},
        {"lastTenRate", [](PeerInformation& x) { x.lastTenRate += 0.5; }},
        {"lastTenQsoPointRate", [](PeerInformation& x) { x.lastTenQsoPointRate += 0.5; }},
        {"contestName", [](PeerInformation& x) { x.contestName = QStringLiteral("ARRL DX"); }},
        {"contestStartTime", [](PeerInformation& x) { x.contestStartTime = x.contestStartTime.addSecs(3600); }},
        {"contestEndTime", [](PeerInformation& x) { x.contestEndTime = QDateTime(); }},
        {"hashOfQSOs", [](PeerInformation& x) { x.hashOfQSOs ^= 1; }},
    };
    // Each entry proves two things. The inequality fails if the comparison overlooks the field,
    // and the round trip fails if the archive drops it or loses precision. Flipping the lowest bit
    // of hashOfQSOs, for example, turns a final hex digit 0 into 1, a difference that a double
    // would round away at this size. A new field needs its own entry here, or neither check covers
    // it.
    for (const auto& [name, change] : changes) {
        PeerInformation other = p;
        change(other);
        EXPECT_NE(other, p) << name;
        const auto decoded = PeerInformation::unarchive(other.archive());
        ASSERT_TRUE(decoded) << name;
        EXPECT_EQ(*decoded, other) << name;
    }
}

TEST(PeerInformation, OneStationOneHashAndACopySharesNothing)
{
    PeerInformation a = sample();
    PeerInformation b;
    b.peerHostName = a.peerHostName;
    b.hashOfQSOs = 7;
    // The two records share just the host name, so the hash must not draw on any other field.
    // Equal records then still hash alike, as a hash table requires, and a station's hash stays
    // put while its frequencies and rates change.
    EXPECT_EQ(qHash(a), qHash(b));
    QSet<PeerInformation> table{a};
    // The lookup goes to the matching hash and then compares the whole record, so a newer status
    // of the same station does not count as already present.
    EXPECT_FALSE(table.contains(b)); // same hash, not equal
    PeerInformation c = a;
    c.peerHostName = QStringLiteral("Station B");
    EXPECT_NE(qHash(a, 0), qHash(c, 0));

    PeerInformation copy = a;
    // These edits change the members in place instead of assigning new values. Qt's strings and
    // dates share their data until one is written to, so this shows that each write detaches the
    // copy and leaves the source alone.
    copy.peerHostName.append(QStringLiteral(" changed"));
    copy.runMode[0] = QLatin1Char('X');
    copy.contestName.clear();
    copy.timestamp.setSecsSinceEpoch(0);
    EXPECT_EQ(a, sample());
}

TEST(PeerInformation, ARecordThatBreaksTheSchemaIsRefusedWhole)
{
    const QCborMap good = sample().toCbor();
    // The unmodified map must be accepted first; otherwise the refusals below could come from
    // something other than the one value changed.
    ASSERT_TRUE(PeerInformation::fromCbor(good));
    // Some entries have the wrong type, others the right type and an impossible value. Text "1" is
    // not converted to a number, and operatingMode accepts the sample's 2 but not 7. NaN and
    // infinity are doubles, so a type check alone would let them through; they need a check of
    // their own. The last entry adds a key the record does not have.
    const std::vector<std::pair<QString, QCborValue>> bad = {
        {QStringLiteral("peerHostName"), QCborValue(12)},
        {QStringLiteral("peerHostName"), QCborValue(QString(1001, QLatin1Char('A')))},
        {QStringLiteral("runMode"), QCborValue(QString(5000, QLatin1Char('C')))},
        {QStringLiteral("timestamp"), QCborValue(QStringLiteral("yesterday"))},
        {QStringLiteral("contestStartTime"), QCborValue(42)},
        {QStringLiteral("operatingMode"), QCborValue(QStringLiteral("1"))},
        {QStringLiteral("operatingMode"), QCborValue(7)},
        {QStringLiteral("transmitFocus"), QCborValue(-1)},
        {QStringLiteral("keyboardFocus"), QCborValue(2)},
        {QStringLiteral("runTransmitFrequency"), QCborValue(-14025000)},
        {QStringLiteral("pounceReceiveFrequency"), QCborValue(7.012)},
        {QStringLiteral("lastTenRate"), QCborValue(QStringLiteral("fast"))},
        {QStringLiteral("lastTenRate"), QCborValue(std::numeric_limits<double>::quiet_NaN())},
        {QStringLiteral("lastTenQsoPointRate"), QCborValue(std::numeric_limits<double>::infinity())},
        {QStringLiteral("hashOfQSOs"), QCborValue(QByteArray("12345678"))},
        {QStringLiteral("contestName"), QCborValue(QCborArray::fromStringList({QStringLiteral("x")}))},
        {QStringLiteral("extraKey"), QCborValue(1)},
    };
    for (const auto& [key, value] : bad) {
        // Each case starts from a new copy of the good map, so the changes don't add up. Inserting
        // an existing key replaces its value, which leaves exactly one thing wrong.
        QCborMap m = good;
        m.insert(key, value);
        QLError error;
        EXPECT_FALSE(PeerInformation::fromCbor(m, &error)) << key.toStdString();
        // A refusal must also explain itself: an empty result with no description would leave the
        // caller nothing to report.
        EXPECT_FALSE(error.description.isEmpty()) << key.toStdString();
        // The same through the keyed archive.
        EXPECT_FALSE(PeerInformation::unarchive(KeyedArchive::encode(PeerInformation::archiveClassName(), m)))
            << key.toStdString();
    }
    // Not a status record at all, or garbage.
    EXPECT_FALSE(PeerInformation::unarchive(KeyedArchive::encode(QStringLiteral("TransientQso"), good)));
    // The length is given explicitly because the second byte is zero; without it the array would
    // end after the first byte.
    EXPECT_FALSE(PeerInformation::unarchive(QByteArray("\xff\x00garbage", 9)));
    // In CBOR the byte 0xa0 is a complete empty map, so this input starts with a well-formed item
    // and must be refused all the same.
    EXPECT_FALSE(PeerInformation::unarchive(QByteArray(70000, '\xa0')));
    // A key left out keeps its default.
    QCborMap partial = good;
    // The sample holds "SSB" here, so an empty result can only come from the default. Missing keys
    // are tolerated while unknown ones are refused: dropping a field from the sender is accepted
    // by this reader, adding one is not.
    partial.remove(QStringLiteral("pounceMode"));
    const auto p = PeerInformation::fromCbor(partial);
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->pounceMode.isEmpty());
}
