#pragma once
#include <memory>
#include <QStringList>

#include "contest/ContestRulesBase.h"

// The RSGB 80 m Club Championship and Autumn series: one side of every QSO in the UK.
class RSGBCC : public ContestRulesBase {
    QL_RULES_CLASS(RSGBCC)
public:
    // The call suffix (a digit and two letters) of the Club Championship's bonus station, read
    // from the bonus-station file when the rules are made; empty (no bonus) as shipped and in
    // the Autumn series.
    QString bonusStationSuffix() const { return m_bonusSuffixes->value(0); }

    static const QStringList& ukEntityCodes();
    bool isUK(const QString& call) const;

    bool maybeViable(const TransientQso& qso, QLError* error = nullptr) const override;
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
    // Event length (seconds, negative keeps the calendar's) and modes of one series.
    void configureSeries(double duration, const QStringList& modes);
    // Data contests: FSK or PSK only, each counted apart.
    bool isDataMode(const TransientQso& qso, QLError* error, const QString& title) const;
    // The Autumn series scores by the entrant's own licence class.
    static qint64 autumnPoints(const ContestRulesBase& rules, const TransientQso& qso);
    // The Club Championship reads its bonus station.
    void loadBonusStation();

private:
    // Fixed at initialisation.
    std::shared_ptr<const QStringList> m_bonusSuffixes = std::make_shared<const QStringList>();
};

class RSGBClubChampionshipSSB : public RSGBCC {
    QL_RULES_CLASS(RSGBClubChampionshipSSB)

protected:
    using RSGBCC::RSGBCC;
    void initialize() override;
    void configureEvents();
};

class RSGBClubChampionshipCW : public RSGBCC {
    QL_RULES_CLASS(RSGBClubChampionshipCW)

protected:
    using RSGBCC::RSGBCC;
    void initialize() override;
    void configureEvents();
};

class RSGBClubChampionshipData : public RSGBCC {
    QL_RULES_CLASS(RSGBClubChampionshipData)
public:
    bool maybeViable(const TransientQso& qso, QLError* error = nullptr) const override;

protected:
    using RSGBCC::RSGBCC;
    void initialize() override;
    void configureEvents();
};

class RSGB80mAutumnContestSSB : public RSGBCC {
    QL_RULES_CLASS(RSGB80mAutumnContestSSB)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;

protected:
    using RSGBCC::RSGBCC;
    void initialize() override;
    void configureEvents();
};

class RSGB80mAutumnContestCW : public RSGBCC {
    QL_RULES_CLASS(RSGB80mAutumnContestCW)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;

protected:
    using RSGBCC::RSGBCC;
    void initialize() override;
    void configureEvents();
};

class RSGB80mAutumnContestData : public RSGBCC {
    QL_RULES_CLASS(RSGB80mAutumnContestData)
public:
    bool maybeViable(const TransientQso& qso, QLError* error = nullptr) const override;
    qint64 qsoPoints(const TransientQso& qso) const override;

protected:
    using RSGBCC::RSGBCC;
    void initialize() override;
    void configureEvents();
};
