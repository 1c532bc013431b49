#pragma once
// The simulator's exchange generator of every US state and Canadian provincial QSO party:
// inside stations send a county or a county line, outside stations their state, province or
// "DX", after the party's report part; a logged QSO is judged county by county.
#include <QHash>
#include <QMutex>
#include <QStringList>
#include <atomic>

#include "contest/practice/PracticeExchangeGenerator.h"
#include "contest/regions/AdjacentCounties.h"

class QsoPartyPracticeGenerator : public PracticeExchangeGenerator {
public:
    enum ReportType { NoReport = 0, AlwaysFiveNN = 1, SometimesFiveNN = 2, SerialNumber = 3, NameFromList = 4 };
    enum CountyFormat { StateBeforeCounty = 0, StateAfterCounty = 1, CountyAlone = 2 };

    QsoPartyPracticeGenerator(const ContestRulesBase* rules, QStringList partyStates, int countyFormat,
                              int reportType, int maxCountyLines, bool allowStateElision);
    QString generatorName() const override { return QStringLiteral("QsoPartyPracticeGenerator"); }

    QStringList partyStates() const { return m_partyStates; }
    int countyFormat() const { return m_countyFormat.load(); }
    void setCountyFormat(int v) { m_countyFormat.store(v); }
    int reportType() const { return m_reportType.load(); }
    void setReportType(int v) { m_reportType.store(v); }
    // 0 a single county; -1 county lines of any size; n at most n + 1 counties.
    int maxCountyLines() const { return m_maxCountyLines.load(); }
    void setMaxCountyLines(int v) { m_maxCountyLines.store(v); }
    bool allowStateElision() const { return m_allowStateElision.load(); }
    void setAllowStateElision(bool v) { m_allowStateElision.store(v); }
    // What a generated station outside the United States and Canada sends: 0 "DX", 1 its prefix.
    unsigned dxExchange() const { return m_dxExchange.load(); }
    void setDxExchange(unsigned v) { m_dxExchange.store(v); }
    unsigned stateProvinceExchange() const { return m_stateProvinceExchange.load(); }
    void setStateProvinceExchange(unsigned v) { m_stateProvinceExchange.store(v); }
    bool reportIsNumeric() const { return reportType() != NameFromList; }

    // The county tables and adjacency the county lines come from (the shared ones unless set).
    void setAdjacentCounties(const AdjacentCounties* counties) { m_counties.store(counties); }

    // One state or province a call may be in, drawn once per process and kept; empty when the
    // call's area cannot be guessed.
    static QString stateOrProvinceForCall(const QString& call);
    static void resetAreaCacheForTesting();
    bool callIsInsideQsoParty(const QString& call) const;
    QStringList filterOnlyCallsInQsoPartyArea(const QStringList& calls) const;
    // A report read as a number, unless the report is a name.
    QString uncutReport(const QString& text) const;
    QStringList determineReportForCall(const QString& call, PracticeExchangeState& state) const;
    QString determineLocationForCall(const QString& call, const MultiplierInfo* info, PracticeExchangeState& state);
    QString randomStateCountyExchangeForState(const QString& state, int format);
    // The counties behind a county or county-line text made so far.
    CountyLine countiesForText(const QString& text) const;

    QString defineExchange(const QString& call, const MultiplierInfo* info, PracticeExchangeState& state) override;
    bool isReceivedExchangeCorrect(const Exchange& received, const QString& call, const MultiplierInfo* info,
                                   const QString& sent, const QString& original) override;
    PracticeCallPools makeCallsGenerators() override;

private:
    const AdjacentCounties& p_counties() const;
    // The county's code without its state; null when its record lacks one.
    static QString p_bareCode(const AdjacentCountyInfo& county, int format);
    static QString p_countyText(const AdjacentCountyInfo& county, int format, bool elided);

    const QStringList m_partyStates;
    std::atomic<int> m_countyFormat;
    std::atomic<int> m_reportType;
    std::atomic<int> m_maxCountyLines;
    std::atomic<bool> m_allowStateElision;
    std::atomic<unsigned> m_dxExchange{0};
    std::atomic<unsigned> m_stateProvinceExchange{0};
    std::atomic<const AdjacentCounties*> m_counties{nullptr};
    mutable QMutex m_checkerMutex;
    QHash<QString, CountyLine> m_qsoCheckerInfo;
};
