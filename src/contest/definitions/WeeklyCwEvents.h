#pragma once
#include <QHash>
#include <QMutex>
#include <QSet>

#include "contest/ContestRulesBase.h"
#include "contest/definitions/DefinitionSupport.h"
#include "model/Exchange.h"

// The calls worked in a session, each one multiplier for the whole session. Kept apart from
// the base's other-multiplier table (which stays empty and only says that the kind exists), so
// that a new call costs one insertion, not a copy of every call worked so far. The calls are
// kept as a set; their records are made only when the table is asked for.
class EachCallMultipliers {
public:
    // The received call; null without a call.
    static QString codeFor(const TransientQso& qso);
    void update(const TransientQso& qso);
    void reset();
    RegionTable table() const;
    qsizetype size() const;

private:
    mutable QMutex m_mutex;
    QSet<QString> m_calls;
};

// CWops mini-CWT: name and member number (or location); each call worked counts once.
class CwOpsMiniCwt : public ContestRulesBase {
    QL_RULES_CLASS(CwOpsMiniCwt)
public:
    QString infoKind(const TransientQso& qso) const override;
    QStringList possibleInfoKinds(const TransientQso& qso) const override;
    void resetOtherMultipliers() override;
    void updateOtherMultipliers(const TransientQso& qso) override;
    QString otherMultiplierCode(const TransientQso& qso, QLError* error = nullptr) const override;
    // The calls worked so far.
    RegionTable eachCallMultipliers() const { return m_calls.table(); }

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;

private:
    EachCallMultipliers m_calls;
};

class CwOpsMiniCwt03Z : public CwOpsMiniCwt {
    QL_RULES_CLASS(CwOpsMiniCwt03Z)
protected:
    using CwOpsMiniCwt::CwOpsMiniCwt;
};
class CwOpsMiniCwt07Z : public CwOpsMiniCwt {
    QL_RULES_CLASS(CwOpsMiniCwt07Z)
protected:
    using CwOpsMiniCwt::CwOpsMiniCwt;
};
class CwOpsMiniCwt13Z : public CwOpsMiniCwt {
    QL_RULES_CLASS(CwOpsMiniCwt13Z)
protected:
    using CwOpsMiniCwt::CwOpsMiniCwt;
};
class CwOpsMiniCwt19Z : public CwOpsMiniCwt {
    QL_RULES_CLASS(CwOpsMiniCwt19Z)
protected:
    using CwOpsMiniCwt::CwOpsMiniCwt;
};

// K1USN Slow Speed Test: states, DC and provinces as regions, every other country as a
// country, each once per band.
class K1USNSlowSpeedTest : public ContestRulesBase {
    QL_RULES_CLASS(K1USNSlowSpeedTest)
public:
    QString infoKind(const TransientQso& qso) const override;
    QStringList possibleInfoKinds(const TransientQso& qso) const override;
    bool couldBeRegionMultiplier(const TransientQso& qso) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
};

class K1USNSlowSpeedTestMonday : public K1USNSlowSpeedTest {
    QL_RULES_CLASS(K1USNSlowSpeedTestMonday)
protected:
    using K1USNSlowSpeedTest::K1USNSlowSpeedTest;
};
class K1USNSlowSpeedTestFriday : public K1USNSlowSpeedTest {
    QL_RULES_CLASS(K1USNSlowSpeedTestFriday)
protected:
    using K1USNSlowSpeedTest::K1USNSlowSpeedTest;
};

// Medium Speed Test: name and serial; each call worked counts once.
class MediumSpeedTest : public ContestRulesBase {
    QL_RULES_CLASS(MediumSpeedTest)
public:
    void resetOtherMultipliers() override;
    void updateOtherMultipliers(const TransientQso& qso) override;
    QString otherMultiplierCode(const TransientQso& qso, QLError* error = nullptr) const override;
    PracticeExchangeGenerator* practiceGenerator() const override;
    RegionTable eachCallMultipliers() const { return m_calls.table(); }

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;

private:
    EachCallMultipliers m_calls;
    PracticeGeneratorSlot<MediumSpeedTestGenerator> m_generator;
};

class MediumSpeedTest03Z : public MediumSpeedTest {
    QL_RULES_CLASS(MediumSpeedTest03Z)
protected:
    using MediumSpeedTest::MediumSpeedTest;
};
class MediumSpeedTest13Z : public MediumSpeedTest {
    QL_RULES_CLASS(MediumSpeedTest13Z)
protected:
    using MediumSpeedTest::MediumSpeedTest;
};
class MediumSpeedTest19Z : public MediumSpeedTest {
    QL_RULES_CLASS(MediumSpeedTest19Z)
protected:
    using MediumSpeedTest::MediumSpeedTest;
};

// CWops CW Open: serial and name; each call worked counts once.
class CwOpenCompetition : public ContestRulesBase {
    QL_RULES_CLASS(CwOpenCompetition)
public:
    void resetOtherMultipliers() override;
    void updateOtherMultipliers(const TransientQso& qso) override;
    QString otherMultiplierCode(const TransientQso& qso, QLError* error = nullptr) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;
    // One side's serial and name as the QSO line writes them.
    static QString formattedExchange(const Exchange& exchange);
    RegionTable eachCallMultipliers() const { return m_calls.table(); }

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
    void configureEvents();

private:
    EachCallMultipliers m_calls;
};
