#pragma once
#include "contest/ContestRulesBase.h"

// The RSGB Platinum Jubilee contests of the second Saturday of June: HF CW and HF SSB on 80,
// 40 and 20 m, and VHF on 2 m. Points by the worked call (5 for a GB70 station, 2 for a
// jubilee prefix or a "/70" call, 1 otherwise); a jubilee station earns a flat bonus of 5.
class RSGBPlatinumJubilee : public ContestRulesBase {
    QL_RULES_CLASS(RSGBPlatinumJubilee)
public:
    enum Variant { HFCW = 0, HFSSB = 1, VHF = 2 };
    int whichJubilee() const { return m_whichJubilee; }

    // The points a worked call is worth, and whether an own call earns the bonus.
    static qint64 pointsForCall(const QString& call);
    static bool isJubileeStation(const QString& call);

    qint64 qsoPoints(const TransientQso& qso) const override;
    // The bonus follows the log's own call (read where the score engine runs), not the QSOs.
    qint64 bonusPoints(const QList<const TransientQso*>& qsos) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
    void configureEvent();

private:
    int m_whichJubilee = HFCW;
};
