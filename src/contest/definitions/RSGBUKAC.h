#pragma once
#include <QSet>

#include "contest/ContestRulesBase.h"

// The RSGB UK Activity Contests: one band each, report, serial and six-character locator, one
// point per kilometre plus one, 500 points for each locator square worked, and at least one
// side of every QSO in the UK. The FM activity contests have no square bonus; the data-mode
// contest has no serial in its exchange.
class RSGBUKAC : public ContestRulesBase {
    QL_RULES_CLASS(RSGBUKAC)
public:
    // The UK's entity codes, one list for the process.
    static const QSet<QString>& unitedKingdomCodes();
    // What the RSGB VHF contests share: the five QSO modes; the exchange of call, report,
    // serial and six-character locator; a QSO line of report, serial, locator, call, report,
    // serial, locator with the serials in at least three digits, left-aligned in serialWidth
    // columns (0: no blanks added).
    static QStringList allModes();
    static void configureDistanceExchange(ContestRulesBase& rules);
    static void appendDistanceLine(const ContestRulesBase& rules, QString& text, const TransientQso& qso,
                                   int serialWidth);
    // A serial text as a Cabrillo number: its leading digits, at least three.
    static QString serialColumn(const QString& serial, int width);
    static void appendSerialColumn(QString& line, const QString& serial, int width);
    // Gives the rules' catalogue period the duration.
    static void setEventDuration(ContestRulesBase& rules, double seconds);
    // The distinct four-character locator squares of the QSOs' received grids (upper case).
    static QSet<QString> workedSquares(const QList<const TransientQso*>& qsos);

    bool maybeViable(const TransientQso& qso, QLError* error = nullptr) const override;
    qint64 qsoPoints(const TransientQso& qso) const override;
    // 500 for each square of the counted QSOs the score engine passes: dupes, refused and
    // suspect QSOs add none.
    qint64 bonusPoints(const QList<const TransientQso*>& qsos) const override;
    bool scoreReadsCountedQsos() const override { return true; }
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
};

// The five band contests take every mode and last 2.5 hours.
class RSGBUKACBand : public RSGBUKAC {
protected:
    using RSGBUKAC::RSGBUKAC;
    void initializeBand(quint64 band);
    void configureEvents();
};

class RSGBUKAC2m : public RSGBUKACBand {
    QL_RULES_CLASS(RSGBUKAC2m)
protected:
    using RSGBUKACBand::RSGBUKACBand;
    void initialize() override;
};

class RSGBUKAC4m : public RSGBUKACBand {
    QL_RULES_CLASS(RSGBUKAC4m)
protected:
    using RSGBUKACBand::RSGBUKACBand;
    void initialize() override;
};

class RSGBUKAC6m : public RSGBUKACBand {
    QL_RULES_CLASS(RSGBUKAC6m)
protected:
    using RSGBUKACBand::RSGBUKACBand;
    void initialize() override;
};

class RSGBUKAC70cm : public RSGBUKACBand {
    QL_RULES_CLASS(RSGBUKAC70cm)
protected:
    using RSGBUKACBand::RSGBUKACBand;
    void initialize() override;
};

class RSGBUKAC23cm : public RSGBUKACBand {
    QL_RULES_CLASS(RSGBUKAC23cm)
protected:
    using RSGBUKACBand::RSGBUKACBand;
    void initialize() override;
};

// The data-mode contest on 6 m and 2 m: call, report and locator.
class RSGBMGMAC : public RSGBUKAC {
    QL_RULES_CLASS(RSGBMGMAC)
protected:
    using RSGBUKAC::RSGBUKAC;
    void initialize() override;
    void configureEvents();
};

// The FM activity contests: no square bonus.
class RSGBFMAC : public RSGBUKAC {
    QL_RULES_CLASS(RSGBFMAC)
public:
    qint64 bonusPoints(const QList<const TransientQso*>& qsos) const override;
    bool scoreReadsCountedQsos() const override { return false; }

protected:
    using RSGBUKAC::RSGBUKAC;
};

class RSGB2mFMAC : public RSGBFMAC {
    QL_RULES_CLASS(RSGB2mFMAC)
protected:
    using RSGBFMAC::RSGBFMAC;
    void initialize() override;
    void configureEvents();
};

// The 70 cm FM period is 55 hours as the contest's definition gives it (the 2 m one lasts 55
// minutes).
class RSGB70cmFMAC : public RSGBFMAC {
    QL_RULES_CLASS(RSGB70cmFMAC)
protected:
    using RSGBFMAC::RSGBFMAC;
    void initialize() override;
    void configureEvents();
};
