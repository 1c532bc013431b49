/*
 * Pins down how a TransientQso behaves as a value: what a new one holds, how the band follows the
 * transmit frequency and the report length follows the mode, how the flag word is read and set,
 * and what a copy keeps. Other tests send records through the CBOR map and the byte archive and
 * back, and check that one wrongly typed value refuses the whole record. A record made without a
 * time reads the shared Clock, so a test that checks the time sets that clock before making the
 * record.
 */
#include "model/TransientQso.h"
#include "support/FakeClock.h"
#include "support/TestProfile.h"

#include <gtest/gtest.h>
#include <QCborArray>

// The band is worked out from the transmit frequency. 14.025 MHz gives 20, while 15 MHz lies
// outside the amateur bands and must put band and name back to zero and null, not leave the 20 m
// result standing.
TEST(TransientQso, NewQsoAndBand)
{
    TestProfile profile;
    const QDateTime now(QDate(2025, 3, 1), QTime(12, 0), Qt::UTC);
    profile.clock().setNow(now);
    TransientQso q;
    EXPECT_TRUE(q.identifier.isNull());
    EXPECT_EQ(q.timeStamp, now);
    EXPECT_EQ(q.band(), 0u);
    EXPECT_TRUE(q.bandName().isNull());
    EXPECT_EQ(q.mode(), "CW");
    EXPECT_EQ(q.flags, 0u);
    EXPECT_TRUE(q.sentExchange.isWiped());
    q.setTransmitFrequency(14025000);
    EXPECT_EQ(q.band(), 20u);
    EXPECT_EQ(q.bandName(), "20m");
    q.setTransmitFrequency(15000000);
    EXPECT_EQ(q.band(), 0u);
    EXPECT_TRUE(q.bandName().isNull());
}

// A record made with its time stamp is the new record of that time, and asks no clock.
TEST(TransientQso, MadeWithItsTimeAsksNoClock)
{
    // Counts reads, so the test can tell whether a constructor asked for the time. The counter is
    // mutable because now() is const.
    class CountingClock : public FakeClock {
    public:
        QDateTime now() const override
        {
            ++reads;
            return FakeClock::now();
        }
        mutable int reads = 0;
    };
    TestProfile profile;
    CountingClock clock;
    clock.setNow(QDateTime(QDate(2025, 3, 1), QTime(12, 0), Qt::UTC));
    Clock::setShared(&clock);
    const QDateTime at(QDate(2024, 11, 30), QTime(23, 59, 58), Qt::UTC);
    const TransientQso made(at);
    EXPECT_EQ(clock.reads, 0);
    const TransientQso fresh;
    EXPECT_EQ(clock.reads, 1);
    // The shared pointer must move off the local clock before that clock is destroyed at the end
    // of the test.
    Clock::setShared(&profile.clock());
    EXPECT_EQ(made.timeStamp, at);
    EXPECT_EQ(fresh.timeStamp, clock.now());
    // Everything else as a new record has it.
    EXPECT_TRUE(made.identifier.isNull());
    EXPECT_EQ(made.mode(), fresh.mode());
    EXPECT_EQ(made.flags, 0u);
    EXPECT_EQ(made.transmitFrequency(), 0u);
    EXPECT_EQ(made.sentExchange.texts(), fresh.sentExchange.texts());
    EXPECT_EQ(made.receivedExchange.texts(), fresh.receivedExchange.texts());
}

// The number of digits in a report follows the mode: three for CW and Data, two for SSB and FM. An
// extra digit is dropped (599 to 59), a missing one is filled with 9 (57 to 579, 5 to 59), and an
// empty report becomes a full 599 or 59.
TEST(TransientQso, SetModeReshapesReports)
{
    struct Row {
        const char* mode;
        const char* sent;
        const char* received;
        const char* sentAfter;
        const char* receivedAfter;
    };
    const Row rows[] = {{"SSB", "599", "5", "59", "59"},
                        {"CW", "59", "", "599", "599"},
                        {"Data", "57", "", "579", "599"},
                        {"FM", "579", "", "57", "59"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.mode);
        TransientQso q;
        q.sentExchange.setReport(r.sent);
        q.receivedExchange.setReport(r.received);
        q.setMode(r.mode);
        EXPECT_EQ(q.mode(), r.mode);
        EXPECT_EQ(q.sentExchange.report(), r.sentAfter);
        EXPECT_EQ(q.receivedExchange.report(), r.receivedAfter);
    }
    TransientQso q;
    // A null mode must still leave the record with a usable one.
    q.setMode(QString());
    EXPECT_EQ(q.mode(), "CW");
}

TEST(TransientQso, FlagWord)
{
    TransientQso q;
    q.setIsLocatorMultiplier(true);
    EXPECT_EQ(q.flags, 64u);
    // One bit of the mask is enough: 64 is set here and 32 is not.
    EXPECT_TRUE(q.testFlag(32 + 64));
    q.flags = 0xFF;
    // Switching off a mask of two bits clears both and no others: 0xFF without 0x0C is 0xF3.
    q.toggleFlag(0x0C, false);
    EXPECT_EQ(q.flags, 0xF3u);

    struct Row {
        quint32 flags;
        bool needed, neededMult, possibleMult;
    };
    // A viable QSO is needed unless it is a duplicate or worth zero points. A country multiplier
    // that is already certain hides the possible one, so the two answers are not both true for
    // that row. Bit 11 alone changes none of the three.
    const Row rows[] = {
        {0, false, false, false},
        {QsoFlag::MaybeViable, true, false, false},
        {QsoFlag::MaybeViable | QsoFlag::Duplicate, false, false, false},
        {QsoFlag::MaybeViable | QsoFlag::ZeroPoint, false, false, false},
        {QsoFlag::CountryMultiplier | QsoFlag::PossibleCountryMultiplier, false, true, false},
        {QsoFlag::PossibleZoneMultiplier, false, false, true},
        {1u << 11, false, false, false},
    };
    for (const auto& r : rows) {
        q.flags = r.flags;
        EXPECT_EQ(q.isNeededQso(), r.needed) << r.flags;
        EXPECT_EQ(q.isNeededMultiplier(), r.neededMult) << r.flags;
        EXPECT_EQ(q.isPossibleMultiplier(), r.possibleMult) << r.flags;
    }
    // Each named accessor owns exactly its bit.
    TransientQso p;
    p.setIsPracticeQso(true);
    p.setCanDoQtcs(true);
    p.setIsRadio2Qso(true);
    // Comparing the whole word also catches a setter that disturbs a neighbouring bit.
    EXPECT_EQ(p.flags, (1u << 23) | (1u << 22) | (1u << 20));
}

// A copy has the same identifier and flags, but its exchange is separate: the totalQSOs count
// starts again at zero, and a new call in the copy does not show in the original.
TEST(TransientQso, CopyKeepsIdentityAndOwnsExchanges)
{
    TransientQso q;
    q.identifier = QUuid::createUuid();
    q.flags = 0x1234;
    q.receivedExchange.setCall("N2QXZ");
    q.receivedExchange.totalQSOs = 2;
    TransientQso c = q.copy();
    EXPECT_EQ(c.identifier, q.identifier);
    EXPECT_EQ(c.flags, 0x1234u);
    EXPECT_EQ(c.receivedExchange.totalQSOs, 0u);
    c.receivedExchange.setCall("K1AR");
    EXPECT_EQ(q.receivedExchange.call(), "N2QXZ");
}

TEST(TransientQso, ArchiveRoundTripsEveryField)
{
    TestProfile profile;
    TransientQso q;
    q.identifier = QUuid::createUuid();
    q.timeStamp = QDateTime(QDate(2024, 11, 23), QTime(14, 5, 59, 250), Qt::UTC);
    q.mainReceiveFrequency = 14025100;
    q.subReceiveFrequency = 7001000;
    // 5.7 GHz is more than 32 bits can hold (about 4.29 billion), so this fails if the frequency
    // is narrowed anywhere on the way through the archive.
    q.setTransmitFrequency(5700000000ULL);
    q.sentExchange.setReport("5"); // not reshaped by decoding
    q.receivedExchange.setCall("DL1ABC");
    q.receivedExchange.setName(QString::fromUtf8("J\xc3\xb6rg"));
    q.notes = "notes";
    q.operatorCall = "N2QXZ";
    q.stationName = "Station 2";
    q.flags = 0xABCDEF;
    // Set the mode field without reshaping: the archive carries reports as they are.
    auto map = q.toCbor();
    map.insert(QStringLiteral("mode"), QStringLiteral("SSB"));
    QLError err;
    const auto back = TransientQso::fromCbor(map, &err);
    ASSERT_TRUE(back) << err.recoverySuggestion.toStdString();
    EXPECT_EQ(back->identifier, q.identifier);
    EXPECT_EQ(back->timeStamp, q.timeStamp);
    EXPECT_EQ(back->mainReceiveFrequency, q.mainReceiveFrequency);
    EXPECT_EQ(back->subReceiveFrequency, q.subReceiveFrequency);
    EXPECT_EQ(back->transmitFrequency(), 5700000000ULL);
    // The band has to agree with the decoded frequency, not just the stored number.
    EXPECT_EQ(back->band(), 5650u);
    EXPECT_EQ(back->mode(), "SSB");
    EXPECT_EQ(back->sentExchange.report(), "5");
    EXPECT_EQ(back->receivedExchange.exchangeAsData(), q.receivedExchange.exchangeAsData());
    EXPECT_EQ(back->notes, "notes");
    EXPECT_EQ(back->operatorCall, "N2QXZ");
    EXPECT_EQ(back->stationName, "Station 2");
    EXPECT_EQ(back->flags, 0xABCDEFu);

    // The same record through the byte form, which has its own pair of calls beside the map form.
    const auto bytes = TransientQso::unarchive(q.archive(), &err);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->identifier, q.identifier);
}

TEST(TransientQso, DecodingRefusesBadRecordsWhole)
{
    TransientQso q;
    q.receivedExchange.setCall("N2QXZ");
    const QCborMap good = q.toCbor();
    // Each bad map is the good one with a single key replaced, so a refusal can only come from
    // that value.
    auto with = [&](const char* key, const QCborValue& v) {
        QCborMap m = good;
        m.insert(QString::fromLatin1(key), v);
        return m;
    };
    QCborMap caret = good;
    QCborMap ex = caret.value(QStringLiteral("receivedExchange")).toMap();
    // The caret sits inside a field of an otherwise valid exchange, so the check has to reach into
    // the nested map.
    ex.insert(QStringLiteral("fields"), QCborArray{"N2^QXZ"});
    caret.insert(QStringLiteral("receivedExchange"), ex);
    const std::pair<const char*, QCborMap> bad[] = {
        {"flags as text", with("flags", QStringLiteral("7"))},
        {"negative flags", with("flags", -1)},
        {"number in fields", with("sentExchange", QCborMap{{QStringLiteral("fields"), QCborArray{1}}})},
        {"text frequency", with("transmitFrequency", QStringLiteral("14000000"))},
        {"identifier as text", with("identifier", QStringLiteral("abc"))},
        {"caret in exchange", caret},
        {"mode as number", with("mode", 1)},
    };
    for (const auto& [what, map] : bad) {
        // A new error for each case, so a description left by an earlier refusal cannot satisfy
        // the check.
        QLError err;
        EXPECT_FALSE(TransientQso::fromCbor(map, &err)) << what;
        EXPECT_FALSE(err.description.isEmpty()) << what;
    }
    QLError err;
    // One byte over the limit is refused.
    EXPECT_FALSE(TransientQso::unarchive(QByteArray(TransientQso::kMaxArchiveBytes + 1, '\0'), &err));

    // Absent keys decode as empty.
    QCborMap sparse = good;
    sparse.remove(QStringLiteral("operatorCall"));
    sparse.remove(QStringLiteral("stationName"));
    sparse.remove(QStringLiteral("sentExchange"));
    const auto back = TransientQso::fromCbor(sparse, &err);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->operatorCall, "");
    EXPECT_EQ(back->stationName, "");
    // An absent exchange gives a wiped one, whereas a present exchange of the wrong type is
    // refused above.
    EXPECT_TRUE(back->sentExchange.isWiped());
}

TEST(TransientQso, FingerprintIsAFixedFunctionOfTheValues)
{
    // Peers on other computers compare these numbers: they must never change. The expected
    // values were worked out apart from this code, from the FNV-1a definition.
    TestProfile profile;
    TransientQso q;
    q.identifier = QUuid(QStringLiteral("{12345678-9abc-def0-1234-56789abcdef0}"));
    q.timeStamp = QDateTime(QDate(2024, 11, 23), QTime(12, 34, 56, 789), Qt::UTC);
    q.mainReceiveFrequency = 14025100;
    q.subReceiveFrequency = 14025200;
    q.setTransmitFrequency(7025000); // not part of the fingerprint
    q.sentExchange.setReport(QStringLiteral("599"));
    q.sentExchange.setSerial(QStringLiteral("12"));
    q.receivedExchange.setCall(QStringLiteral("K1ABC"));
    q.receivedExchange.setReport(QStringLiteral("579"));
    // A letter outside ASCII makes the result depend on how text is turned into bytes, which has
    // to be the same on every computer.
    q.receivedExchange.setName(QStringLiteral("José"));
    q.operatorCall = QStringLiteral("W1AW");
    q.stationName = QStringLiteral("Station A");
    q.notes = QStringLiteral("note");
    q.flags = 0x40025;
    EXPECT_EQ(q.qsoHash(), 0xfd7fbd8fdafbda0bull);

    TransientQso bare;
    // Without this the record would carry the clock's time and the hash would not be fixed. The
    // rest stays as new, so this case covers a null identifier and empty texts.
    bare.timeStamp = q.timeStamp;
    bare.setModeKeepingReports(QStringLiteral("SSB"));
    EXPECT_EQ(bare.qsoHash(), 0x601eda7849204d00ull);
}
