#pragma once
#include "contest/ContestRulesBase.h"

// Contests of the French, Italian, Spanish, Portuguese and Polish societies: home stations
// send a subdivision that counts as a region multiplier, once per band whatever the mode.

// The French HF championship: every entrant works only French stations and territories.
class REF : public ContestRulesBase {
    QL_RULES_CLASS(REF)
public:
    bool couldBeRegionMultiplier(const TransientQso& qso) const override;
    bool maybeViable(const TransientQso& qso, QLError* error = nullptr) const override;
    QString infoKind(const TransientQso& qso) const override;
    QStringList possibleInfoKinds(const TransientQso& qso) const override;
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;
    bool isFrance(const QString& call) const;
    bool isFrenchTerritory(const QString& call) const;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
};

// The ARI International DX contest: Italian stations score 10 and give their province.
class ARIDXContest : public ContestRulesBase {
    QL_RULES_CLASS(ARIDXContest)
public:
    QString infoKind(const TransientQso& qso) const override;
    QStringList possibleInfoKinds(const TransientQso& qso) const override;
    bool couldBeRegionMultiplier(const TransientQso& qso) const override;
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;
    bool isItalian(const QString& call) const;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
    void configureEvents();
};

// His Majesty the King of Spain contest for entrants outside Spain.
class KingOfSpainDXContest : public ContestRulesBase {
    QL_RULES_CLASS(KingOfSpainDXContest)
public:
    bool couldBeRegionMultiplier(const TransientQso& qso) const override;
    QString infoKind(const TransientQso& qso) const override;
    QStringList possibleInfoKinds(const TransientQso& qso) const override;
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;
    bool isSpain(const QString& call) const;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
};

// The Portugal Day contest; the entrant's side comes from the contest name. Its districts
// weigh five in the score engine's per-kind counts.
class PortugalDayContest : public ContestRulesBase {
    QL_RULES_CLASS(PortugalDayContest)
public:
    bool couldBeRegionMultiplier(const TransientQso& qso) const override;
    QString infoKind(const TransientQso& qso) const override;
    QStringList possibleInfoKinds(const TransientQso& qso) const override;
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;
    void adjustScoreMultipliers(ScoreCounts& counts) const override;
    bool isPortuguese(const QString& call) const;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
};

// The Polish DX contest; the entrant's side comes from its own call: Polish entrants send
// their voivodeship and work foreign countries, the others send a serial and work Polish
// stations for their voivodeship.
class PolishDXContest : public ContestRulesBase {
    QL_RULES_CLASS(PolishDXContest)
public:
    bool couldBeRegionMultiplier(const TransientQso& qso) const override;
    QString infoKind(const TransientQso& qso) const override;
    bool maybeViable(const TransientQso& qso, QLError* error = nullptr) const override;
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;
    bool isPolish(const QString& call) const;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;

private:
    // The log's own call, read through the log's published category (any thread).
    bool isPolishEntrant() const;
};
