#pragma once
#include "contest/ContestRulesBase.h"
#include "contest/definitions/DefinitionSupport.h"

// All Asian DX contest: age as the exchange; Asians work everyone but their own country,
// everyone else only Asians.
class AllAsianDxContest : public ContestRulesBase {
    QL_RULES_CLASS(AllAsianDxContest)
public:
    PracticeExchangeGenerator* practiceGenerator() const override;
    QString infoKind(const TransientQso& qso) const override;
    // Sends the operator's age at the contest event's start (now when the log has no event).
    void reset() override;
    bool maybeViable(const TransientQso& qso, QLError* error = nullptr) const override;
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;
    // Whole years from the birth date to the date; negative dates give 0.
    static qint64 ageAt(const QDate& birth, const QDateTime& when);

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
    void configureForStation() override;
    void configureEvents();

private:
    PracticeGeneratorSlot<AllAsianDXPracticeGenerator> m_generator;
};

// Japan International DX contest: prefectures against CQ zones and countries.
class JapanInternationalDXContest : public ContestRulesBase {
    QL_RULES_CLASS(JapanInternationalDXContest)
public:
    bool maybeViable(const TransientQso& qso, QLError* error = nullptr) const override;
    qint64 qsoPoints(const TransientQso& qso) const override;
    // JA and the Ogasawara and Minami Torishima entities, under either spelling of theirs.
    static bool isJapaneseCode(const QString& code);

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
};

// Oceania DX contest: serials, prefixes per band, points by band; stations outside Oceania
// work only Oceania.
class OceaniaDXContest : public ContestRulesBase {
    QL_RULES_CLASS(OceaniaDXContest)
public:
    bool maybeViable(const TransientQso& qso, QLError* error = nullptr) const override;
    qint64 qsoPoints(const TransientQso& qso) const override;
    bool isOceania(const QString& call) const;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
};

// Worked All Provinces of China: Chinese provinces and countries per band.
class WorkedAllProvincesChinaContest : public ContestRulesBase {
    QL_RULES_CLASS(WorkedAllProvincesChinaContest)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;
    bool couldBeRegionMultiplier(const TransientQso& qso) const override;
    QString infoKind(const TransientQso& qso) const override;
    QStringList possibleInfoKinds(const TransientQso& qso) const override;
    bool isChina(const QString& call) const;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
};
