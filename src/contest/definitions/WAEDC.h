#pragma once
#include <QString>

#include "contest/CabrilloQtcSource.h"
#include "contest/ContestRulesBase.h"
#include "contest/RulesLogContext.h"
#include "contest/definitions/DefinitionSupport.h"

// The Worked All Europe DX contest. Stations in Europe work only stations outside Europe and
// count their countries (call areas of the large countries one by one) as region multipliers;
// stations outside Europe work only Europe and count its countries. Multipliers weigh 4 on
// 80 m, 3 on 40 m and 2 above, and every QTC counts as a QSO point. The log's QTC traffic is
// written after the QSO lines of its Cabrillo file.
class WAEDC : public ContestRulesBase, public CabrilloQtcSource {
    QL_RULES_CLASS(WAEDC)
public:
    bool isWAEDC() const override { return true; }
    // Weighs the multipliers the side counts (regions in Europe, countries outside) by band.
    void adjustScoreMultipliers(ScoreCounts& counts) const override;

    bool maybeViable(const TransientQso& qso, QLError* error = nullptr) const override;
    bool couldBeRegionMultiplier(const TransientQso& qso) const override;
    QString regionMultiplierCode(const TransientQso& qso, QLError* error = nullptr) const override;
    PracticeExchangeGenerator* practiceGenerator() const override;
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;
    void appendCabrilloQtcs(QString& text) const override;
    bool isEurope(const QString& call) const;

    // The countries whose call areas count one by one in Europe.
    static const QStringList& callAreaCountries();
    // The series in the order they are written: by time stamp, then by series number.
    static QList<LoggedQtcSeries> orderedSeries(QList<LoggedQtcSeries> series);
    // The "QTC:" lines of one series; frequency in hertz (the series' own, or the one found
    // for it when it has none).
    static void appendQtcLines(QString& text, const LoggedQtcSeries& series, quint64 frequency);
    // The frequency written for a series that has none of its own.
    static constexpr quint64 kFallbackFrequency = 21041000;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
    void configureMultiplierDictionary();

private:
    PracticeGeneratorSlot<WAEDCGenerator> m_generator;
};
