#pragma once
#include <QSet>
#include <QString>

#include "contest/ContestRulesBase.h"
#include "contest/definitions/DefinitionSupport.h"

// Contests in which the stations of one country send their oblast (or district) and all
// others a serial number: the Russian DX, the Russian World Wide Multimode, the Ukrainian DX
// and the RDA contests.

// The Russian country codes: European Russia, Kaliningrad and Asiatic Russia. One constant
// set for the process, made safely on first use from any thread.
const QSet<QString>& russianCountryCodes();

class RussianDXContest : public ContestRulesBase {
    QL_RULES_CLASS(RussianDXContest)
public:
    // The call's country is Russian; a maritime-mobile call never is.
    bool isRussian(const QString& call) const;
    bool couldBeRegionMultiplier(const TransientQso& qso) const override;
    QString infoKind(const TransientQso& qso) const override;
    QStringList possibleInfoKinds(const TransientQso& qso) const override;
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;
    PracticeExchangeGenerator* practiceGenerator() const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;

private:
    PracticeGeneratorSlot<RussianDXContestPracticeGenerator> m_generator;
};

class RussianWWMultimodeContest : public ContestRulesBase {
    QL_RULES_CLASS(RussianWWMultimodeContest)
public:
    bool isRussian(const QString& call) const;
    bool couldBeRegionMultiplier(const TransientQso& qso) const override;
    QString infoKind(const TransientQso& qso) const override;
    QStringList possibleInfoKinds(const TransientQso& qso) const override;
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
    void configureEvents();
};

class UkrainianDXContest : public ContestRulesBase {
    QL_RULES_CLASS(UkrainianDXContest)
public:
    bool isUkrainian(const QString& call) const;
    bool couldBeRegionMultiplier(const TransientQso& qso) const override;
    QString infoKind(const TransientQso& qso) const override;
    QStringList possibleInfoKinds(const TransientQso& qso) const override;
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
};

// The RDA contest: Russian districts, one multiplier each for the whole contest; stations
// outside Russia work only Russian ones.
class RDAC : public ContestRulesBase {
    QL_RULES_CLASS(RDAC)
public:
    bool isRussian(const QString& call) const;
    bool maybeViable(const TransientQso& qso, QLError* error = nullptr) const override;
    bool couldBeRegionMultiplier(const TransientQso& qso) const override;
    QString infoKind(const TransientQso& qso) const override;
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
};
