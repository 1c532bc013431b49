#pragma once
// The HTML reports of a log: the statistics report (title block, score and continent
// breakdowns, off periods, rate sheets, best rates, band changes, multiplier tables and call
// statistics), the QSO-points breakdown per operator and one log file per band. Every text
// taken from the log, its peers or its imports is escaped with ChecksheetController::escapeHtml.
// The builders only read the log; the commands write the documents atomically in UTF-8.
#include <functional>
#include <memory>
#include <vector>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QUrl>

class Log;
class LogChecksheets;
class PersistentQso;

namespace LogReports {

using QsoList = std::vector<const PersistentQso*>;

class ReportBuilder {
public:
    // The check sheets default to the log's own (LogTracking), else ones rebuilt for the report.
    explicit ReportBuilder(Log& log, LogChecksheets* sheets = nullptr);
    ~ReportBuilder();
    ReportBuilder(const ReportBuilder&) = delete;
    ReportBuilder& operator=(const ReportBuilder&) = delete;

    // The QSOs that are neither duplicates nor suspect, in time order.
    QsoList goodQsos() const;
    QsoList allQsos() const;

    // The whole statistics report; empty when the log has no good QSOs.
    QString statisticsReport();
    // The QSO-points breakdown; empty when the log has no QSO that is not a duplicate.
    QString qsoPointsBreakdown();
    // The band's log file, or empty when the log has no QSO on the band.
    QString perBandLog(quint64 band);

    // The parts.
    static void addHead(QString& report, const QString& title);
    void addTitle(QString& report);
    void appendMultiplierTablesForMode(const QString& mode, QString& report);
    double tableRowDuration() const;
    static qint64 multiplierCount(const QsoList& qsos);
    void addScoreBreakdown(QString& report);
    void addContinentBreakdown(QString& report, const QsoList& good);
    void addOffPeriods(QString& report);
    void addOffPeriods(QString& report, const QsoList& good);
    // The on time the report gives: the hours its rate sheets give for these QSOs.
    double onTimeOf(const QsoList& good) const;
    void addRateTables(QString& report, const QsoList& good);
    void addRateSheet(QString& report, const QsoList& qsos, const QString& title);
    QHash<quint64, double> onTimesPerBand(const QsoList& qsos) const;
    void addBestRates(QString& report, const QsoList& good);
    // An operator's block, or all operators' when the call is null.
    void addBestRatesForOperator(QString& report, const QString& operatorCall, const QsoList& good);
    void addBandChangeTable(QString& report, const QsoList& good);
    void addCallStatistics(QString& report, const QsoList& good);
    void addQsoPointsBreakdown(QString& report, const QsoList& qsos, const QString& title);
    qint64 qsoPoints(const QsoList& qsos) const;
    void fillBandReport(QString& report, const QsoList& qsos, const QString& bandName);

    // Operator calls compared without regard to case or diacritics.
    static QString operatorKey(const QString& call);

private:
    struct Sheets;
    Log& m_log;
    LogChecksheets* m_sheets;
    std::unique_ptr<Sheets> m_own;
};

// The name proposed in the save panels and the file name of a band.
QString bandFileName(const Log& log, quint64 band);

// The commands. Each shows the "no valid QSOs" alert when it has nothing to report, asks for
// the file or folder (nothing is written when the operator cancels) and shows a failed write
// as an error alert. The statistics report and the breakdown are opened with `open` once
// written; the per-band files are not opened. True when everything asked for was written.
bool writeReport(Log& log, const std::function<bool(const QUrl&)>& open);
bool createRateBreakdown(Log& log, const std::function<bool(const QUrl&)>& open);
bool generateCTLogReports(Log& log);

} // namespace LogReports
