/*
 * Sets up a repeatable world for the exchange generators: default settings, a fixed country table,
 * a fixed random seed and call lists held in memory. The generators reach these through
 * process-wide hooks, which the fixture installs before a test and clears after it. A test fills
 * the shared sources object, gets a rules object from rules(), builds a generator on it, and
 * compares what it sends or judges with records made by logged().
 */
#pragma once
// What the exchange generator tests share: the kit's country fixture installed for the
// generators, sources of calls and names a test fills, and the real rules classes.
#include <gtest/gtest.h>

#include "../contest/kit/ContestKit.h"
#include "contest/practice/PracticeGenerators.h"
#include "contest/practice/QsoPartyPracticeGenerator.h"
#include "model/Countries.h"
#include "model/PracticeRandom.h"
#include "practice/PracticeSettings.h"
#include "support/TestProfile.h"

// Calls by set, names and the log's history, as a test gives them.
class ListedSources : public PracticeSources {
public:
    // Keyed by the integer value of Calls. A set the test didn't fill comes back as an empty list,
    // and a call without history as an empty string.
    QHash<int, QStringList> lists;
    QHash<QString, QString> states, provinces;
    QStringList nameList;
    QStringList calls(Calls which) const override { return lists.value(int(which)); }
    QString historyState(const QString& call) const override { return states.value(call); }
    QString historyProvince(const QString& call) const override { return provinces.value(call); }
    QStringList names() const override { return nameList; }
};

class GeneratorTest : public ::testing::Test {
protected:
    GeneratorTest()
    {
        PracticeSettings::registerDefaults();
        PracticeExchangeGenerator::setCountriesForTesting(&countries.countries());
        QsoPartyPracticeGenerator::resetAreaCacheForTesting();
        // Every test starts from the same point in the random sequence, so its draws don't depend
        // on which tests ran before.
        PracticeRandom::shared().reseed(20261215);
        sources = std::make_shared<ListedSources>();
        PracticeSources::install(sources);
    }
    // The hooks are cleared here, before the members they point to are destroyed.
    ~GeneratorTest() override
    {
        PracticeSources::install(nullptr);
        PracticeExchangeGenerator::setCountriesForTesting(nullptr);
        QsoPartyPracticeGenerator::resetAreaCacheForTesting();
    }
    std::shared_ptr<ContestRulesBase> rules(const char* className, const char* contestName,
                                            const char* ownCall = "W1XYZ")
    {
        // The rules get a plain pointer to this log, so the log is moved into logs and stays alive
        // while the test uses the rules.
        auto log = std::make_unique<ContestKit::FakeLog>();
        log->sentCall = QString::fromLatin1(ownCall);
        auto r = ContestKit::rulesFor(QString::fromLatin1(className), QString::fromLatin1(contestName), log.get());
        // An ASSERT can't be used in a function that returns a value, so after a failure the
        // caller still receives the null pointer.
        EXPECT_TRUE(r) << className;
        log->rules = r;
        logs.push_back(std::move(log));
        return r;
    }
    MultiplierInfoPtr cq(const QString& call) const { return countries.countries().infoForCall(call, kCqList); }
    MultiplierInfoPtr dxcc(const QString& call) const { return countries.countries().infoForCall(call, kDxccList); }
    // Fields not named here keep the values of a new Exchange.
    static Exchange logged(std::initializer_list<std::pair<Exchange::Field, const char*>> fields)
    {
        Exchange e;
        for (const auto& [f, v] : fields)
            e.setText(f, QString::fromLatin1(v));
        e.totalQSOs = 1;
        return e;
    }

    TestProfile profile;
    ContestKit::KitCountries countries;
    std::shared_ptr<ListedSources> sources;
    std::vector<std::unique_ptr<ContestKit::FakeLog>> logs;
};
