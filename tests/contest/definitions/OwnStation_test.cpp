#include "DefinitionsFixture.h"

// The contests whose exchange, sides or points follow the own station: rules made for one call
// and then told the log's call changed are the rules made for the new call.
namespace {

using namespace ContestKit;

struct Follows {
    const char* className;
    const char* contestName;
    const char* first;  // the call the rules are made with
    const char* second; // the call the log then has
    const char* qsoCall; // a station worked, whose points differ between the two
};

const Follows kFollows[] = {
    {"CQ160", "CQ 160m Contest CW", "W1XYZ", "DL1ABC", "DL2XYZ"},
    {"CQ160", "CQ 160m Contest CW", "DL1ABC", "VE3XYZ", "K5XYZ"},
    {"ARRL160", "ARRL 160 Meter Contest", "W1XYZ", "DL1ABC", "K5XYZ"},
    {"ARRL160", "ARRL 160 Meter Contest", "DL1ABC", "VE3XYZ", "DL2XYZ"},
    {"AllAsianDxContest", "All Asian DX Contest CW In Asia", "JA1XYZ", "HL1ABC", "JA2XYZ"},
    {"RACWinter", "RAC Canada Winter Contest", "W1XYZ", "VE3XYZ", "VE4XYZ"},
    {"RACWinter", "RAC Canada Winter Contest", "VE3XYZ", "W1XYZ", "K5XYZ"},
    {"IARUHFChampionship", "IARU HF Championship", "W1XYZ", "DL1ABC", "DL2XYZ"},
    {"BlackSeaCup", "Black Sea Cup", "DL1ABC", "JA1XYZ", "W1XYZ"},
};

// What the own station decides in a contest's rules.
QStringList stationSide(const ContestRulesBase& rules, const TransientQso& q)
{
    QStringList tags;
    for (int tag : rules.activeSentExchangeFieldTags())
        tags << QString::number(tag);
    const auto excluded = rules.excludedQsoCountryCodes();
    QStringList excludedCodes = excluded ? QStringList(excluded->cbegin(), excluded->cend()) : QStringList();
    excludedCodes.sort();
    QLError error;
    const bool viable = rules.maybeViable(q, &error);
    return {rules.sentExchangeDescription(),
            tags.join(u','),
            rules.sentInfoTip(),
            rules.sentInfoKind(),
            rules.sentInfoString(),
            rules.hasSentSerial() ? QStringLiteral("serial") : QStringLiteral("no serial"),
            rules.contestMultTypeNames().join(u','),
            rules.excludedCountryCodes().join(u','),
            excludedCodes.join(u','),
            QStringLiteral("viable %1 %2 %3").arg(viable).arg(error.description, error.recoverySuggestion),
            QStringLiteral("points %1").arg(rules.qsoPoints(q)),
            rules.cabrilloQsoLine(q)};
}

TEST_F(DefinitionsTest, RulesToldOfANewOwnCallAreTheRulesOfThatCall)
{
    UserDefaults::standard().setString(QStringLiteral("MyAdministrativeRegionCode"), QStringLiteral("CT"));
    UserDefaults::standard().setString(QStringLiteral("SentExchangeSection"), QStringLiteral("CT"));
    for (const Follows& f : kFollows) {
        SCOPED_TRACE(QStringLiteral("%1 %2 then %3").arg(f.contestName, f.first, f.second).toStdString());
        const QString cls = QString::fromLatin1(f.className), name = QString::fromLatin1(f.contestName);
        FakeLog other;
        other.sentCall = QString::fromLatin1(f.second);
        const auto made = rulesFor(cls, name, &other);
        ASSERT_TRUE(made);
        other.rules = made;

        const auto followed = make(cls, name, QString::fromLatin1(f.first));
        ASSERT_TRUE(followed);
        const TransientQso q = qso(QString::fromLatin1(f.qsoCall), 160).mode(made->contestQsoModeNames().value(0)).info(QStringLiteral("14")).sentCall(QString::fromLatin1(f.second));
        const QStringList before = stationSide(*followed, q);
        EXPECT_NE(before, stationSide(*made, q)) << "the two calls should make different rules";

        log.sentCall = QString::fromLatin1(f.second);
        followed->followLogStation();
        EXPECT_EQ(stationSide(*followed, q), stationSide(*made, q));
        // Told again of the same call, nothing changes.
        followed->followLogStation();
        EXPECT_EQ(stationSide(*followed, q), stationSide(*made, q));
    }
}

} // namespace
