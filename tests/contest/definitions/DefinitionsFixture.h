#pragma once
#include <functional>
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

#include "../kit/KitChecks.h"
#include "support/FakeClock.h"
#include "support/TestProfile.h"
#include "contest/definitions/QsoPartyBonusStations.h"
#include "platform/UserDefaults.h"

// A profile with the kit's country fixture, a fake log and the clock in 2026.
// A small log of one contest and the points and total the log scores for it.
struct FamilyTotals {
    const char* className;
    const char* contestName;
    const char* ownCall;
    std::function<QList<TransientQso>()> qsos;
    qint64 points;
    quint64 total;
};

class DefinitionsTest : public ::testing::Test {
protected:
    DefinitionsTest() { profile.clock().setNow(QDateTime(QDate(2026, 11, 7), QTime(12, 0), Qt::UTC)); }

    std::shared_ptr<ContestRulesBase> make(const QString& className, const QString& contestName, const QString& ownCall)
    {
        log.sentCall = ownCall;
        auto rules = ContestKit::rulesFor(className, contestName, &log);
        EXPECT_TRUE(rules) << className.toStdString();
        log.rules = rules;
        m_className = className;
        return rules;
    }
    ContestKit::ScoredLog score(const std::shared_ptr<ContestRulesBase>& rules, const QList<TransientQso>& qsos)
    {
        return ContestKit::scoreLog(rules, m_className, qsos);
    }
    // Scores each log with a fresh rules object of its contest and checks its totals.
    void expectFamilyTotals(const QList<FamilyTotals>& logs)
    {
        for (const FamilyTotals& f : logs) {
            SCOPED_TRACE(f.contestName);
            const auto rules = make(QString::fromLatin1(f.className), QString::fromLatin1(f.contestName),
                                    QString::fromLatin1(f.ownCall));
            ASSERT_TRUE(rules);
            const ContestKit::ScoredLog scored = score(rules, f.qsos());
            EXPECT_EQ(scored.points, f.points);
            EXPECT_EQ(scored.total, f.total);
        }
    }
    // The bonus-station file an operator puts in the application folder; rules made afterwards
    // read it.
    void writeOwnBonusFile(const QByteArray& json)
    {
        QFile file(QDir(profile.supportFolder()).filePath(QsoPartyBonusStations::fileName()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(json);
    }
    static ContestKit::QsoBuilder qso(const QString& call, int band = 20, const QString& mode = QStringLiteral("CW"))
    {
        return ContestKit::QsoBuilder(call).band(band).mode(mode);
    }

    TestProfile profile;
    ContestKit::KitCountries countries;
    ContestKit::FakeLog log;

private:
    QString m_className;
};
