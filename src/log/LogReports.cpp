/*
 * Builds a contest log's HTML documents (statistics, QSO points by operator, a log per band) and
 * saves them to files the user picks. The commands at the end make a ReportBuilder, ask it for a
 * document and take an empty string to mean that there is nothing to write. The builder's methods
 * append markup to one string and read QSOs through lists of pointers into the log, so the log
 * must not change while a report is being built. The time tables find their rows by binary search
 * and rely on those lists being in time order.
 */
#include "log/LogReports.h"

#include <algorithm>
#include <map>
#include <QDir>
#include <QMap>
#include <QSet>
#include <QSysInfo>
#include <QTimeZone>

#include "contest/ContestRulesBase.h"
#include "log/CabrilloWriter.h"
#include "log/CheckSheet.h"
#include "log/CheckSheetRules.h"
#include "log/Log.h"
#include "log/LogExportFile.h"
#include "log/LogTracking.h"
#include "log/Score.h"
#include "model/Bands.h"
#include "model/QLConstants.h"
#include "platform/AlertPresenter.h"
#include "platform/AppInfo.h"
#include "platform/Error.h"
#include "platform/FolderChoice.h"

namespace LogReports {

namespace {

QString esc(const QString& text)
{
    return ChecksheetController::escapeHtml(text);
}

const QString kGreyZero = QStringLiteral("<td><font color=\"#7f7f7f\">0</font></td>");
const QString kGreyDash = QStringLiteral("<td><font color=\"#7f7f7f\">-</font></td>");
const QString kDivider = QStringLiteral("<div class=\"divider\"></div>\n");

// Wraps the text as it comes, without escaping; text from the log must go through esc() first.
QString td(const QString& text)
{
    return QStringLiteral("<td>") + text + QStringLiteral("</td>");
}
QString tdInt(qint64 n)
{
    return td(QString::number(n));
}
// The integer, or a grey zero when it is below 1.
QString tdPositive(qint64 n)
{
    return n >= 1 ? tdInt(n) : kGreyZero;
}
QString tdFixed(double v, int decimals)
{
    return td(QString::asprintf("%.*f", decimals, v));
}
QString greyZeroSpanning(const char* attribute, int n)
{
    return QStringLiteral("<td %1=\"%2\"><font color=\"#7f7f7f\">0</font></td>").arg(QLatin1String(attribute)).arg(n);
}
QString cat(const QString& text)
{
    return QStringLiteral("<td class=\"cat-marker\">") + text + QStringLiteral("</td>");
}
// The sentence goes in unescaped, since the call statistics pass a line break tag in it; callers
// escape the call signs themselves.
QString snippet(const QString& sentence)
{
    return QStringLiteral("<div class=\"stat-snippet\"><span>") + sentence + QStringLiteral("</span></div>\n");
}
QString rowStart(int index)
{
    return index % 2 == 0 ? QStringLiteral("<tr bgcolor=\"#ffffff\">") : QStringLiteral("<tr bgcolor=\"#e0e0e0\">");
}
// The title is filled in last, so that a percent sign and digit inside it are not taken for a
// place to fill. The column count must equal the cells of a body row for the heading to span the
// table.
QString titleRow(const QString& title, qsizetype columns)
{
    return QStringLiteral("<tr><th colspan=\"%1\">%2</th></tr>\n").arg(columns).arg(esc(title));
}
QString utcText(const QDateTime& t, const QString& pattern)
{
    return t.toUTC().toString(pattern);
}
QString bandName(quint64 band)
{
    return Bands::bandNameForBand(band);
}

qint64 msOf(const PersistentQso* q)
{
    return q->timeStamp.toMSecsSinceEpoch();
}
// The QSOs of a time-ordered list with from ≤ time stamp < to (or ≤ to when inclusive).
std::pair<QsoList::const_iterator, QsoList::const_iterator> range(const QsoList& list, qint64 from, qint64 to,
                                                                   bool inclusive)
{
    // Binary search, so the list must be sorted by time stamp; an unsorted one would give a wrong
    // stretch without any error.
    auto first = std::lower_bound(list.begin(), list.end(), from,
                                  [](const PersistentQso* q, qint64 t) { return msOf(q) < t; });
    // The end is searched from `first` on, so a `to` before `from` gives an empty pair and not a
    // reversed one. With rows of 30 minutes, a QSO at 12:30:00 falls in the 12:30 row alone when
    // `to` is left out, and in the 12:00 row as well when it is included.
    auto last = inclusive ? std::upper_bound(first, list.end(), to,
                                             [](qint64 t, const PersistentQso* q) { return t < msOf(q); })
                          : std::lower_bound(first, list.end(), to,
                                             [](const PersistentQso* q, qint64 t) { return msOf(q) < t; });
    return {first, last};
}

// Keeps the order of the list it filters, so a time-ordered list stays fit for range(). The result
// holds the same pointers, not copies of the QSOs.
template <typename Pred> QsoList select(const QsoList& list, Pred pred)
{
    QsoList out;
    for (const PersistentQso* q : list)
        if (pred(*q))
            out.push_back(q);
    return out;
}

// Counts flag bits and not QSOs: one that is both a new country and a new zone adds 2.
qint64 multiplierCountOf(QsoList::const_iterator first, QsoList::const_iterator last)
{
    qint64 n = 0;
    for (auto it = first; it != last; ++it)
        n += qPopulationCount((*it)->flags & QsoFlag::AnyMultiplier);
    return n;
}

QList<uint> continentBands()
{
    return {160, 80, 40, 30, 20, 17, 15, 12, 10, 6, 4, 2, 222, 70, 902, 1200, 2300, 3300, 5650};
}

void showNoValidQsos()
{
    Alert a;
    a.messageText = QStringLiteral("The log has no valid QSOs.");
    a.informativeText = QStringLiteral("Check that you have addressed QSOs with checkmarks in the SQ column.");
    AlertPresenter::shared().runModal(a);
}

// Asks for the file, writes it and opens it; false when cancelled or not written.
bool saveAndOpen(const QString& document, const QString& proposedName, const QString& kind,
                 const std::function<bool(const QUrl&)>& open)
{
    FileChoice choice;
    choice.kind = FileChoice::Kind::Save;
    choice.title = kind;
    choice.proposedName = proposedName;
    choice.allowedSuffixes = {QStringLiteral("html")};
    QString path = AlertPresenter::shared().chooseFile(choice);
    if (path.isEmpty())
        return false;
    // The bytes are UTF-8 to match the charset that addHead() declares.
    if (!LogExportFile::writeAtomically(path, document.toUtf8(), kind))
        return false;
    // The opener's own result is not looked at: once the file is written the command has
    // succeeded. An empty function means that the file is not opened.
    if (open)
        open(QUrl::fromLocalFile(path));
    return true;
}

} // namespace

// ---- the builder ---------------------------------------------------------------------------

struct ReportBuilder::Sheets {
    LogChecksheets sheets;
};

// Check sheets come from the caller, else from the log's tracking, else they are built here from
// the rules and the log's QSOs. The first two are borrowed, so they must outlive the builder;
// sheets built here are held by m_own, and m_sheets points into them.
ReportBuilder::ReportBuilder(Log& log, LogChecksheets* sheets) : m_log(log), m_sheets(sheets)
{
    if (!m_sheets) {
        if (LogTracking* tracking = LogTracking::forLog(&log)) {
            m_sheets = &tracking->checksheets();
        } else {
            m_own = std::make_unique<Sheets>();
            m_own->sheets.setRules(checksheetRulesFor(log.sharedRules()));
            m_own->sheets.rebuild(log.persistentQsos());
            m_sheets = &m_own->sheets;
        }
    }
}

// Defined here, below Sheets, because the owning pointer can only delete a type whose full
// definition has been seen.
ReportBuilder::~ReportBuilder() = default;

// Pointers into the log's own list, dupes and suspects included, in the log's order. They hold
// only as long as that list is not changed or replaced.
QsoList ReportBuilder::allQsos() const
{
    QsoList out;
    out.reserve(size_t(m_log.persistentQsos().size()));
    for (const PersistentQso& q : m_log.persistentQsos())
        out.push_back(&q);
    return out;
}

// Neither duplicate nor suspect. statisticsReport() makes this list once and passes it to its
// tables, so that they agree on which QSOs count.
QsoList ReportBuilder::goodQsos() const
{
    QsoList out;
    for (const PersistentQso& q : m_log.persistentQsos())
        if (!q.isDuplicateQso() && !q.isSuspectQso())
            out.push_back(&q);
    return out;
}

// Writes everything up to the end of the head element; the caller opens the body and closes both
// body and html. The styles are written into the document, so a saved report needs no style file
// beside it.
void ReportBuilder::addHead(QString& report, const QString& title)
{
    static const char* const kStyle[] = {
        "body {",
        "    background: #ffffff;",
        "    color: #000000;",
        "    font-size: 8pt;",
        "    font-family: verdana, arial, tahoma, sans-serif;",
        "    text-align: justify;",
        "}",
        "/* div containers */",
        ".titlecontainer { width: 100%; margin: auto; float:left; }",
        ".reportcontainer { width: 100%;  margin: auto; float:left; margin-top: 5px;  margin-bottom: 10px }",
        ".stat-snippet{ float:left; width:100%; }",
        ".divider{ float:left; width: 100%; border-bottom: 1px dotted #cccccc; }",
        ".contestdescription { float:left; overflow:hidden; }",
        ".author { float:right; overflow:hidden; }",
        ".contesttitle {    color: #29405C; font-size:16pt; margin-bottom:5px; }",
        ".contestdescriptionheader { color: black; font-weight:bold; }",
        "table.report { width:60%; border-spacing:1px; }",
        "table.ratesheet { width:75%; border-spacing:1px; }",
        "table.ratesheet.td {  text-align:right; }",
        ".header { background: #29405C; color: #ffffff; text-align:center; }",
        ".numeric {  text-align:right; }",
        ".centertext { text-align:center; } ",
        ".footer {     background: #29405C;      color: #ffffff;      text-align:center; }",
        ".scorecell {     background: #F5F5F5;  }",
        ".total {  background: #29405C;      color: #ffffff;      text-align:right;     }",
        ".cat-marker {  text-align:left;  font-weight: bold; }",
        ".center {text-align:center; font-weight:bold;}",
        "td.num{  text-align:right; }",
        "@media only screen and (max-width: 600px)",
        "{",
        "    table.report {  width:100%;  }",
        "    table.ratesheet {  width:100%;  }",
        "    .contesttitle {     font-size:12pt;     }",
        "}",
    };
    report += QStringLiteral("<!doctype html>\n<html lang=\"en\">\n<head>\n    <meta charset=\"utf-8\">\n");
    report += QStringLiteral("    <title>") + esc(title) + QStringLiteral("</title>\n    <style>\n");
    for (const char* line : kStyle) {
        report += QLatin1String(line);
        report += QLatin1Char('\n');
    }
    report += QStringLiteral("</style>\n</head>\n");
}

void ReportBuilder::addTitle(QString& report)
{
    const ContestRulesBase* rules = m_log.contestRules();
    const ContestEvent& event = m_log.contestEvent();
    // Escapes label and value alike, so log data such as the own call can be passed as it is.
    auto row = [&report](const QString& label, const QString& value) {
        report += QStringLiteral("<tr><td><span class=\"contestdescriptionheader\">") + esc(label) +
                  QStringLiteral("</span></td><td><span class=\"contestdescription\">") + esc(value) +
                  QStringLiteral("</span></td></tr>\n");
    };
    report += QStringLiteral("<div class=\"titlecontainer\"><div class=\"contestdescription\">\n");
    report += QStringLiteral("<span class=\"contesttitle\">") + esc(rules ? rules->contestName() : QString()) +
              QStringLiteral("</span>\n<table class=\"contestinfo\">\n");
    row(QStringLiteral("Log File Name:"), LogExportFile::proposedName(m_log));
    row(QStringLiteral("Created By:"),
        QStringLiteral("QuorvelLogger %1 on %2").arg(AppInfo::versionString(), QSysInfo::prettyProductName()));
    row(QStringLiteral("Contest Start:"), utcText(event.startDate, QStringLiteral("yyyy-MM-dd HHmm")) +
                                              QStringLiteral("Z"));
    // The event holds its duration in seconds: 172800 gives "48 hours".
    row(QStringLiteral("Duration:"), QString::asprintf("%.0f hours", event.duration / 3600.0));
    // The own call as the Cabrillo file gives it: the sent exchange's, else the "MyCall" setting.
    row(QStringLiteral("Call:"), CabrilloWriter::ownCall(m_log));
    row(QStringLiteral("Score:"), m_log.score() ? m_log.score()->scoreString() : QString());
    if (m_log.isWAEDCContest())
        row(QStringLiteral("QTCs:"), QString::number(m_log.qtcCount()));
    report += QStringLiteral("</table>\n</div></div>\n");
}

// Adds one table for each multiplier kind that the contest has, for one mode, from the check
// sheets picked in the constructor. Without rules or sheets nothing is added.
void ReportBuilder::appendMultiplierTablesForMode(const QString& mode, QString& report)
{
    const ContestRulesBase* rules = m_log.contestRules();
    if (!rules || !m_sheets)
        return;
    struct Kind {
        bool has;
        ChecksheetRules::Kind kind;
        const char* suffix;
        bool divider;
    };
    // The suffixes begin with a blank because the mode name is put straight before them: mode CW
    // gives "CW Country Multipliers".
    const Kind kinds[] = {
        {rules->hasCountryMultipliers(), ChecksheetRules::Country, " Country Multipliers", true},
        {rules->hasLocatorMultipliers(), ChecksheetRules::Grid, " Grid Multipliers", true},
        {rules->hasOtherMultipliers(), ChecksheetRules::Other, " Other Multipliers", true},
        {rules->hasPrefixMultipliers(), ChecksheetRules::Prefix, " Prefix Multipliers", true},
        {rules->hasRegionMultipliers(), ChecksheetRules::Region, " Region Multipliers", true},
        {rules->hasZoneMultipliers(), ChecksheetRules::Zone, " Zone Multipliers", false},
    };
    // Percentages are taken over the QSOs the score counts (dupes and suspects left out).
    std::shared_ptr<const ScoreTables> tables = m_log.score() ? m_log.score()->tables() : nullptr;
    // The total over all bands and modes, handed to each mode's table alike. Read with value(), so
    // a missing entry counts 0, as does a log without a score.
    const qint64 counted =
        tables ? tables->qsos.value(QStringLiteral("ALL")).value(QStringLiteral("ALL")) : 0;
    for (const Kind& k : kinds) {
        if (!k.has)
            continue;
        m_sheets->sheet(k.kind)->addMultiplierTableToReport(report, mode + QLatin1String(k.suffix), mode, counted);
        if (k.divider)
            report += kDivider;
    }
}

// The length in seconds of one row in the rate, points and band change tables. Shorter contests
// get shorter rows, which keeps the tables to similar lengths: 2 hours in 300 s rows make 24 rows,
// 12 hours in 900 s rows make 48, and 48 hours in 3600 s rows make 48 as well.
double ReportBuilder::tableRowDuration() const
{
    const double h = m_log.contestEvent().duration / 3600.0;
    if (h <= 2)
        return 300;
    if (h <= 4)
        return 600;
    if (h <= 12)
        return 900;
    if (h <= 24)
        return 1800;
    return 3600;
}

qint64 ReportBuilder::multiplierCount(const QsoList& qsos)
{
    return multiplierCountOf(qsos.begin(), qsos.end());
}

QString ReportBuilder::statisticsReport()
{
    const QsoList good = goodQsos();
    // An empty result tells the caller that the log has no good QSO. Past this check the list is
    // never empty, which the continent table relies on when it divides by its size.
    if (good.empty())
        return {};
    QString r;
    r.reserve(256 * 1024);
    addHead(r, QStringLiteral("QuorvelLogger Statistic Report"));
    r += QStringLiteral("<body>\n");
    addTitle(r);
    r += kDivider;
    addScoreBreakdown(r);
    r += kDivider;
    addContinentBreakdown(r, good);
    r += kDivider;
    addOffPeriods(r, good);
    r += kDivider;
    addRateTables(r, good);
    r += kDivider;
    addBestRates(r, good);
    r += kDivider;
    addBandChangeTable(r, good);
    r += kDivider;
    const QString categoryMode = m_log.category().mode;
    // A mixed log gets multiplier tables for each mode of the contest; another category gets them
    // for its own mode alone, after its category name is turned into the QSO mode name.
    if (categoryMode == u"Mixed") {
        if (const ContestRulesBase* rules = m_log.contestRules())
            for (const QString& mode : rules->contestQsoModeNames())
                appendMultiplierTablesForMode(mode, r);
    } else {
        appendMultiplierTablesForMode(QLConstants::qsoModeNameFromCabrilloCategoryModeName(categoryMode), r);
    }
    addCallStatistics(r, good);
    r += kDivider;
    r += QStringLiteral("</body>\n</html>\n");
    return r;
}

// ---- score and continents --------------------------------------------------------------------

void ReportBuilder::addScoreBreakdown(QString& report)
{
    const ContestRulesBase* rules = m_log.contestRules();
    if (!rules)
        return;
    const QStringList modes = rules->contestQsoModeNames();
    const QStringList kinds = rules->contestMultTypeNames();
    const bool byMode = modes.size() >= 2;
    // Headings and cells are built apart and must follow the same order and conditions. With two
    // modes and two kinds of multiplier a row has Band, QSOs, 2 mode counts, Points, 2 mode
    // points, Mults, 2 kinds, Dupes and Suspects: 12 cells under 12 headings.
    QStringList headings = {QStringLiteral("Band"), QStringLiteral("QSOs")};
    if (byMode) {
        for (const QString& m : modes)
            headings << QStringLiteral("Q-") + m;
        headings << QStringLiteral("Points");
        for (const QString& m : modes)
            headings << QStringLiteral("QP-") + m;
    } else {
        headings << QStringLiteral("Points");
    }
    if (kinds.size() == 1)
        headings << kinds.first();
    else
        headings << QStringLiteral("Mults") << kinds;
    headings << QStringLiteral("Dupes") << QStringLiteral("Suspects");

    std::shared_ptr<const ScoreTables> tables = m_log.score() ? m_log.score()->tables() : nullptr;
    const ScoreTables none;
    const ScoreTables& t = tables ? *tables : none;
    const QString all = QStringLiteral("ALL");
    // One row's cells after the band name. The key is a band name or ALL, and value() gives 0 for
    // a missing entry, so a band without QSOs still gets a full row of zeros.
    auto cells = [&](const QString& key) {
        QString s;
        auto value = [](const QMap<QString, ScoreTables::Counts>& m, const QString& a, const QString& b) {
            return m.value(a).value(b);
        };
        s += tdInt(value(t.qsos, key, all));
        if (byMode)
            for (const QString& m : modes)
                s += tdInt(value(t.qsos, key, m));
        s += tdInt(value(t.points, key, all));
        if (byMode)
            for (const QString& m : modes)
                s += tdInt(value(t.points, key, m));
        const ScoreTables::Counts mults = t.mults.value(key).value(all);
        s += tdInt(mults.value(all));
        if (kinds.size() != 1)
            for (const QString& k : kinds)
                s += tdInt(mults.value(k));
        s += tdInt(t.dupes.value(key));
        s += tdInt(t.suspects.value(key));
        return s;
    };

    report += QStringLiteral("<div class=\"reportcontainer\"><table class=\"report\">\n<thead class=\"header\">\n");
    report += titleRow(QStringLiteral("Score Breakdown"), headings.size());
    report += QStringLiteral("<tr>");
    for (const QString& h : headings)
        report += QStringLiteral("<th>") + esc(h) + QStringLiteral("</th>");
    report += QStringLiteral("</tr>\n</thead>\n<tbody class=\"numeric\">\n");
    for (quint64 band : rules->contestBands()) {
        const QString name = bandName(band);
        report += QStringLiteral("<tr class=\"scorecell\">") + cat(esc(name)) + cells(name) +
                  QStringLiteral("</tr>\n");
    }
    report += QStringLiteral("</tbody>\n<tfoot class=\"footer\"><tr class=\"total\">") + cat(all) + cells(all) +
              QStringLiteral("</tr></tfoot>\n</table></div>\n");
}

void ReportBuilder::addContinentBreakdown(QString& report, const QsoList& good)
{
    const ContestRulesBase* rules = m_log.contestRules();
    if (!rules)
        return;
    // The left text is the key compared with the continent in the rules' information, the right
    // one the name shown. The rows come in this order.
    static const char* const kContinents[][2] = {{"NA", "North America"}, {"SA", "South America"},
                                                 {"EU", "Europe"},        {"AS", "Asia"},
                                                 {"AF", "Africa"},        {"OC", "Oceania"}};
    const QList<uint> counted = continentBands();
    // One pass: each good QSO's continent and band.
    QHash<QString, QHash<quint64, qint64>> counts;
    for (const PersistentQso* q : good) {
        if (!counted.contains(uint(q->band())))
            continue;
        // A QSO that the rules have no information for is left out of the rows but stays in
        // good.size(), so the percentages can add up to less than 100.
        MultiplierInfoPtr info = rules->infoForQso(*q);
        if (info)
            ++counts[info->continent][q->band()];
    }
    const QList<quint64> bands = rules->contestBands();
    report += QStringLiteral("<div class=\"reportcontainer\"><table class=\"report\">\n<thead class=\"header\">\n");
    report += titleRow(QStringLiteral("Continent Breakdown"), bands.size() + 3);
    report += QStringLiteral("<tr><th>Continent</th>");
    for (quint64 b : bands)
        report += QStringLiteral("<th>") + esc(bandName(b)) + QStringLiteral("</th>");
    report += QStringLiteral("<th>Total</th><th>Percent</th></tr>\n</thead>\n<tbody class=\"numeric\">\n");
    for (const auto& c : kContinents) {
        const QHash<quint64, qint64> perBand = counts.value(QLatin1String(c[0]));
        qint64 total = 0;
        for (uint b : counted)
            total += perBand.value(b);
        report += QStringLiteral("<tr>") + cat(QLatin1String(c[1]));
        for (quint64 b : bands)
            if (counted.contains(uint(b)))
                report += tdInt(perBand.value(b));
        // The share is of all good QSOs: 150 of 600 give 25.0.
        report += tdInt(total) + td(QString::asprintf("%0.1f", double(total) * 100.0 / double(good.size())));
        report += QStringLiteral("</tr>\n");
    }
    report += QStringLiteral("</tbody>\n</table></div>\n");
}

// ---- off periods, band changes, calls ----------------------------------------------------------

void ReportBuilder::addOffPeriods(QString& report)
{
    addOffPeriods(report, goodQsos());
}

double ReportBuilder::onTimeOf(const QsoList& good) const
{
    // The rate sheets' hours: the gaps between the good QSOs outside the off periods, summed
    // over the contest's bands. The time tracker counts only what lies inside the contest
    // period up to its last step, so a log worked outside its period (a practice run before the
    // weekend, a log reopened later) would give 0 hours beside a table of the hours worked.
    const ContestRulesBase* rules = m_log.contestRules();
    // With no rules there are no bands to sum, and with no good QSO no gaps to measure, so the
    // time tracker's own figure is used.
    if (!rules || good.empty())
        return m_log.timeTracker().onTime();
    const QHash<quint64, double> perBand = onTimesPerBand(good);
    double seconds = 0;
    // Only the contest's bands are added, as in the Hours row of the rate sheets, so the two
    // totals agree for the same list of QSOs.
    for (quint64 band : rules->contestBands())
        seconds += perBand.value(band);
    return seconds;
}

void ReportBuilder::addOffPeriods(QString& report, const QsoList& good)
{
    const ContestEvent& event = m_log.contestEvent();
    const TimeTracker& tracker = m_log.timeTracker();
    report += QStringLiteral("<div class=\"reportcontainer\"><table class=\"report\">\n<thead class=\"header\">\n");
    // Times are held in seconds: a minimumOffTime of 3600 appears as 60 minutes, and a
    // maximumOnTime of 86400 further down as 24.0 hours.
    report += titleRow(QString::asprintf("Off Periods (Minimum = %.0f minutes)", event.minimumOffTime / 60.0), 3);
    report += QStringLiteral("<tr><th>Begin</th><th>End</th><th>Minutes</th></tr>\n</thead>\n<tbody>\n");
    const QString pattern = QStringLiteral("yyyy-MM-dd HHmm");
    for (const OffPeriodData& o : tracker.offPeriodsData())
        report += QStringLiteral("<tr>") + td(utcText(o.begin, pattern)) + td(utcText(o.end, pattern)) +
                  QStringLiteral("<td class=\"num\">") + QString::asprintf("%4.0f", o.durationMinutes) +
                  QStringLiteral("</td></tr>\n");
    report += QStringLiteral("</tbody>\n<tfoot class=\"footer\">\n");
    report += QStringLiteral("<tr><td colspan=\"3\">") +
              QString::asprintf("Total On Time = %.1f hours", onTimeOf(good) / 3600.0) +
              QStringLiteral("</td></tr>\n<tr><td colspan=\"3\">") +
              QString::asprintf("Maximum On Time = %.1f hours", event.maximumOnTime / 3600.0) +
              QStringLiteral("</td></tr>\n</tfoot>\n</table></div>\n");
}

// Counts, per time row, how often each station's radio moved to another band or mode. A contest
// with one band gets no table.
void ReportBuilder::addBandChangeTable(QString& report, const QsoList& good)
{
    const ContestRulesBase* rules = m_log.contestRules();
    if (!rules || rules->contestBands().size() == 1)
        return;
    // One QSO on a second radio anywhere in the list splits every station into two columns, so
    // that a move between radios does not look like a band change.
    const bool twoRadios = std::any_of(good.begin(), good.end(), [](auto* q) { return q->isRadio2Qso(); });
    QStringList stations;
    {
        QSet<QString> seen;
        for (const PersistentQso* q : good)
            if (!seen.contains(q->stationName)) {
                seen.insert(q->stationName);
                stations << q->stationName;
            }
        std::sort(stations.begin(), stations.end());
    }
    const int radios = twoRadios ? 2 : 1;
    const qsizetype columns = stations.size() * radios;
    QHash<QString, int> stationIndex;
    for (int i = 0; i < stations.size(); ++i)
        stationIndex.insert(stations[i], i);

    report += QStringLiteral("<div class=\"reportcontainer\"><table class=\"report\">\n<thead class=\"header\">\n");
    report += titleRow(QStringLiteral("Band Changes by Station"), columns + 2);
    report += QStringLiteral("<tr><th>HHMM</th>");
    for (const QString& s : stations) {
        if (twoRadios)
            report += QStringLiteral("<th>") + esc(s) + QStringLiteral("/Radio 1</th><th>") + esc(s) +
                      QStringLiteral("/Radio 2</th>");
        else
            report += QStringLiteral("<th>") + esc(s) + QStringLiteral("</th>");
    }
    report += QStringLiteral("<th>All</th></tr>\n</thead>\n<tbody class=\"numeric\">\n");

    // The band and mode last seen in each column. They are kept from row to row, so a change that
    // falls between two rows is counted in the later one; empty means that there is nothing to
    // compare with yet.
    std::vector<QString> lastKey(static_cast<size_t>(columns));
    std::vector<qint64> totals(size_t(columns), 0);
    qint64 grandTotal = 0;
    const ContestEvent& event = m_log.contestEvent();
    const qint64 start = event.startDate.toMSecsSinceEpoch();
    const qint64 end = event.endDate().toMSecsSinceEpoch();
    const qint64 r = qint64(tableRowDuration() * 1000);
    // This loop runs while a row begins before the end, so a last stretch shorter than a row is
    // still shown. The rate sheets ask that a whole row fits.
    for (qint64 a = start; a < end; a += r) {
        std::vector<qint64> counts(size_t(columns), 0);
        qint64 rowTotal = 0;
        const auto [first, last] = range(good, a, a + r, true);
        for (int radio = 0; radio < radios; ++radio) {
            QsoList mine;
            for (auto it = first; it != last; ++it)
                if ((*it)->isRadio2Qso() == (radio == 1))
                    mine.push_back(*it);
            // A radio with fewer than two QSOs in the row, over all stations, is passed over and
            // lastKey stays as it was, so a lone QSO neither counts as a change nor becomes the
            // band to compare with.
            if (mine.size() < 2)
                continue;
            for (const PersistentQso* q : mine) {
                // Columns run by station and then by radio: with two radios, radio 2 of the second
                // station (index 1) is column 1 * 2 + 1 = 3.
                const size_t column = size_t(stationIndex.value(q->stationName) * radios + radio);
                // Band and mode together, so going from CW to SSB on the same band counts as well.
                const QString key = bandName(q->band()) + q->mode();
                if (lastKey[column].isEmpty()) {
                    lastKey[column] = key;
                } else if (key != lastKey[column]) {
                    lastKey[column] = key;
                    ++counts[column];
                    ++rowTotal;
                }
            }
        }
        report += QStringLiteral("<tr>") +
                  cat(utcText(QDateTime::fromMSecsSinceEpoch(a, QTimeZone::utc()), QStringLiteral("  HHmm")));
        for (size_t c = 0; c < counts.size(); ++c) {
            report += tdInt(counts[c]);
            totals[c] += counts[c];
        }
        report += tdInt(rowTotal) + QStringLiteral("</tr>\n");
        grandTotal += rowTotal;
    }
    report += QStringLiteral("</tbody>\n<tfoot class=\"footer\"><tr><td>Totals</td>");
    for (qint64 t : totals)
        report += tdInt(t);
    report += tdInt(grandTotal) + QStringLiteral("</tr></tfoot>\n</table></div>\n");
}

void ReportBuilder::addCallStatistics(QString& report, const QsoList& good)
{
    QHash<QString, qint64> counts;
    QStringList calls;
    for (const PersistentQso* q : good) {
        const QString& call = q->receivedExchange.call();
        auto it = counts.find(call);
        if (it == counts.end()) {
            counts.insert(call, 1);
            calls << call;
        } else {
            ++*it;
        }
    }
    report += QStringLiteral("<div class=\"reportcontainer\"><table class=\"report\">\n<thead class=\"header\">\n");
    report += titleRow(QStringLiteral("Call Sign Statistics"), 2);
    report += QStringLiteral("<tr><th>Length</th><th>Count</th></tr>\n</thead>\n<tbody class=\"numeric\">\n");
    // Indexed by the length itself, hence 14 entries for lengths up to 13. Calls of another length
    // are not in this table but are in the number of different calls below.
    qint64 byLength[14] = {};
    for (const QString& c : calls)
        if (c.size() >= 3 && c.size() <= 13)
            ++byLength[c.size()];
    for (int length = 3; length <= 13; ++length)
        if (byLength[length] > 0)
            report += QStringLiteral("<tr>") + tdInt(length) + tdInt(byLength[length]) + QStringLiteral("</tr>\n");
    report += QStringLiteral("</tbody>\n</table>\n");
    report += snippet(QStringLiteral("%1 different calls were worked").arg(calls.size()));

    // Highest count first; equal counts alphabetically.
    std::sort(calls.begin(), calls.end(), [&counts](const QString& a, const QString& b) {
        const qint64 ca = counts.value(a), cb = counts.value(b);
        return ca != cb ? ca > cb : a < b;
    });
    const qint64 max = calls.isEmpty() ? 0 : counts.value(calls.first());
    const ContestRulesBase* rules = m_log.contestRules();
    if (rules && rules->hasRovers()) {
        // At least 11 calls are listed where there are so many, and then on for as long as they
        // share the highest count. With 13 calls at the maximum the 14th is written too, and there
        // the list ends.
        for (int i = 0; i < calls.size(); ++i) {
            const qint64 n = counts.value(calls[i]);
            report += snippet(QStringLiteral("%1 was worked %2 times").arg(esc(calls[i])).arg(n));
            if (i >= 10 && n < max)
                break;
        }
    } else if (max >= 2) {
        // Without rovers only the calls at the highest count are named, and a log in which no call
        // was worked twice gets no list.
        QStringList most;
        for (const QString& c : calls)
            if (counts.value(c) == max)
                most << esc(c);
        std::sort(most.begin(), most.end());
        const QString list = QStringLiteral("(\n    ") + most.join(QStringLiteral(",\n    ")) + QStringLiteral("\n)");
        report += snippet(QStringLiteral("These %1 calls were worked %2 times:<br>%3").arg(most.size()).arg(max).arg(list));
    }
    report += QStringLiteral("</div>\n");
}

// ---- rate sheets ----------------------------------------------------------------------------------

void ReportBuilder::addRateTables(QString& report, const QsoList& good)
{
    // Each argument is 1 for yes, 0 for no and negative for either, so sel(1, -1, 0) gives the run
    // QSOs of both radios among the SO2R ones. Each call goes through the whole good list.
    auto sel = [&good](int so2r, int radio2, int pounce) {
        return select(good, [=](const PersistentQso& q) {
            return (so2r < 0 || q.isSO2RQso() == bool(so2r)) && (radio2 < 0 || q.isRadio2Qso() == bool(radio2)) &&
                   (pounce < 0 || q.isPounceQso() == bool(pounce));
        });
    };
    auto sheet = [&](const QsoList& qsos, const QString& title) {
        if (!qsos.empty())
            addRateSheet(report, qsos, title);
    };
    sheet(sel(1, 0, 0), QStringLiteral("Radio 1 Run Rate Summary"));
    sheet(sel(1, 0, 1), QStringLiteral("Radio 1 Pounce Rate Summary"));
    sheet(sel(1, 1, 0), QStringLiteral("Radio 2 Run Rate Summary"));
    sheet(sel(1, 1, 1), QStringLiteral("Radio 2 Pounce Rate Summary"));
    const QsoList so2rRun = sel(1, -1, 0), so2rPounce = sel(1, -1, 1);
    sheet(so2rRun, QStringLiteral("Run QSOs Rate Summary"));
    sheet(so2rPounce, QStringLiteral("Pounce QSOs Rate Summary"));
    const QString total = QStringLiteral("Total QSOs Rate Summary");
    if (!so2rRun.empty() || !so2rPounce.empty())
        sheet(good, total);
    const QsoList run = sel(0, -1, 0), pounce = sel(0, -1, 1);
    if (!run.empty() && !pounce.empty())
        sheet(good, total);
    const qint64 cqCount = m_log.score() ? m_log.score()->cqCount() : 0;
    sheet(run, QStringLiteral("Run QSOs Rate Summary (CQ Count = %1)").arg(cqCount));
    sheet(pounce, QStringLiteral("Pounce QSOs Rate Summary"));
}

void ReportBuilder::addRateSheet(QString& report, const QsoList& qsos, const QString& title)
{
    const ContestRulesBase* rules = m_log.contestRules();
    if (!rules)
        return;
    const QList<quint64> bands = rules->contestBands();
    const ContestEvent& event = m_log.contestEvent();
    const TimeTracker& tracker = m_log.timeTracker();
    report += QStringLiteral("<div class=\"reportcontainer\"><table class=\"ratesheet\">\n<thead class=\"header\">\n");
    report += titleRow(title, bands.size() + 6);
    report += QStringLiteral("<tr><th>HHMM</th>");
    for (quint64 b : bands)
        report += QStringLiteral("<th>") + esc(bandName(b)) + QStringLiteral("</th>");
    report += QStringLiteral("<th>QSOs</th><th>\u2211QSOs</th><th>On Time</th><th>Rate</th><th>Mults</th></tr>\n"
                             "</thead>\n<tbody class=\"numeric\">\n");

    QHash<quint64, int> bandColumn;
    for (int i = 0; i < bands.size(); ++i)
        bandColumn.insert(bands[i], i);
    std::vector<qint64> bandTotals(size_t(bands.size()), 0);
    qint64 running = 0, multTotal = 0;
    const qint64 start = event.startDate.toMSecsSinceEpoch();
    const qint64 end = event.endDate().toMSecsSinceEpoch();
    const qint64 r = qint64(tableRowDuration() * 1000);
    int row = 0;
    // Only whole rows are written: a 90 minute contest with 300 s rows gets 18, and a remainder
    // shorter than a row gets none.
    for (qint64 a = start; a + r <= end; a += r, ++row) {
        const qint64 b = a + r;
        // The end is left out, so that a QSO on the edge of two rows is counted once, in the later
        // row.
        const auto [first, last] = range(qsos, a, b, false);
        std::vector<qint64> perBand(size_t(bands.size()), 0);
        for (auto it = first; it != last; ++it) {
            // A QSO on a band that is not in the contest has no column, yet it counts in n and in
            // the running total.
            auto c = bandColumn.constFind((*it)->band());
            if (c != bandColumn.constEnd())
                ++perBand[size_t(*c)];
        }
        const qint64 n = qint64(last - first);
        running += n;
        const QDateTime from = QDateTime::fromMSecsSinceEpoch(a, QTimeZone::utc());
        report += rowStart(row) + cat(from.toString(QStringLiteral("HHmm")));
        for (size_t i = 0; i < perBand.size(); ++i) {
            report += tdPositive(perBand[i]);
            bandTotals[i] += perBand[i];
        }
        report += tdPositive(n) + tdPositive(running);
        // The rate is taken over the on time within the row and not over the row's length: 20 QSOs
        // in a row of 60 minutes with 30 minutes on give 40.0 per hour. A row without on time
        // shows a grey zero, and nothing is divided by zero.
        const double minutes = tracker.onPeriodBetween(from, QDateTime::fromMSecsSinceEpoch(b, QTimeZone::utc())) / 60.0;
        report += minutes > 0 ? tdFixed(minutes, 1) : kGreyZero;
        const double hours = minutes / 60.0;
        const double rate = hours > 0 ? double(n) / hours : 0;
        report += rate > 0 ? tdFixed(rate, 1) : kGreyZero;
        const qint64 mults = multiplierCountOf(first, last);
        report += tdPositive(mults) + QStringLiteral("</tr>\n");
        multTotal += mults;
    }
    report += QStringLiteral("</tbody>\n<tfoot class=\"footer\">\n<tr><td>QSOs</td>");
    for (qint64 t : bandTotals)
        report += tdPositive(t);
    // The dash fills the QSOs column and the list's size the ∑QSOs one; the size takes in QSOs
    // outside the rows as well. The cells for Mults reach down over three rows, so the Hours and
    // QSOs/hour rows end after the ∑QSOs column.
    report += kGreyDash + tdPositive(qint64(qsos.size())) + QStringLiteral("<td colspan=\"2\" rowspan=\"3\">Mults</td>");
    report += multTotal >= 1 ? QStringLiteral("<td rowspan=\"3\">%1</td>").arg(multTotal)
                             : greyZeroSpanning("rowspan", 3);
    report += QStringLiteral("</tr>\n<tr><td>Hours</td>");
    const QHash<quint64, double> onTimes = onTimesPerBand(qsos);
    double totalHours = 0;
    for (quint64 b : bands) {
        const double h = onTimes.value(b) / 3600.0;
        report += h > 0 ? tdFixed(h, 1) : kGreyZero;
        totalHours += h;
    }
    report += kGreyDash + (totalHours > 0 ? tdFixed(totalHours, 1) : kGreyZero);
    report += QStringLiteral("</tr>\n<tr><td>QSOs/hour</td>");
    // A band's QSOs in the rows over its hours: 90 QSOs in 1.5 hours give 60.0. A band without
    // hours shows a grey zero.
    for (int i = 0; i < bands.size(); ++i) {
        const double h = onTimes.value(bands[i]) / 3600.0;
        const double q = h > 0 ? double(bandTotals[size_t(i)]) / h : 0;
        report += q > 0 ? tdFixed(q, 1) : kGreyZero;
    }
    const double all = totalHours > 0 ? double(qsos.size()) / totalHours : 0;
    report += kGreyDash + (all > 0 ? tdFixed(all, 1) : kGreyZero);
    report += QStringLiteral("</tr>\n</tfoot>\n</table></div>\n");
}

// Shares the time worked among the bands, in seconds. The gap between two neighbouring QSOs is
// split in halves, one for the band before and one for the band after: a QSO at 12:00 on 20 m and
// one at 12:04 on 40 m give each band 120 s. Off periods are cut out by walking the stretches
// between them.
QHash<quint64, double> ReportBuilder::onTimesPerBand(const QsoList& qsos) const
{
    QHash<quint64, double> t;
    if (qsos.empty())
        return t;
    // Kept across stretches, so that the first QSO after an off period still has a band before it
    // to share the time with.
    bool havePrevious = false;
    quint64 previousBand = 0;
    // The first gap is measured from the start of the stretch and not from the last QSO, which
    // keeps the off period out: one that ends at 14:00 with a QSO at 14:10 adds 10 minutes and
    // nothing for the period itself.
    auto segment = [&](qint64 from, qint64 to) {
        const auto [first, last] = range(qsos, from, to, true);
        qint64 at = from;
        for (auto it = first; it != last; ++it) {
            const qint64 ms = msOf(*it);
            if (havePrevious) {
                double g = double(ms - at) / 1000.0;
                // Two QSOs with equal time stamps would add nothing; they count as 30 s, 15 s for
                // each of the two bands.
                if (!(g > 0))
                    g = 30;
                t[previousBand] += g / 2;
                t[(*it)->band()] += g / 2;
            }
            at = ms;
            havePrevious = true;
            previousBand = (*it)->band();
        }
    };
    qint64 p = msOf(qsos.front());
    // `p` is where the next stretch begins: the first QSO, then the end of each off period. The
    // periods must come in time order. One that lies wholly before the first QSO gives an empty
    // stretch.
    for (const OffPeriodData& o : m_log.timeTracker().offPeriodsData()) {
        segment(p, o.begin.toMSecsSinceEpoch());
        p = o.end.toMSecsSinceEpoch();
    }
    const qint64 end = m_log.contestEvent().endDate().toMSecsSinceEpoch();
    // The last stretch runs to the end of the contest. The time between the last QSO and that end
    // is not counted, as time is only added when a QSO is reached.
    if (p < end)
        segment(p, end);
    return t;
}

// ---- best rates ----------------------------------------------------------------------------------

QString ReportBuilder::operatorKey(const QString& call)
{
    // Calls are nearly always plain ASCII: no marks to drop.
    if (std::all_of(call.cbegin(), call.cend(), [](QChar c) { return c.unicode() < 0x80; }))
        return call.toCaseFolded();
    // Form D splits an accented letter into the letter and its mark, the loop drops the mark and
    // the case is folded, so "É" and "e" give the same key.
    const QString decomposed = call.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing)
            out += c;
    return out.toCaseFolded();
}

void ReportBuilder::addBestRates(QString& report, const QsoList& good)
{
    QStringList operators;
    QSet<QString> seen;
    for (const PersistentQso* q : good) {
        if (q->operatorCall.isEmpty())
            continue;
        // Spellings that differ only in case or accents are one operator; the first spelling met
        // is the one shown in the heading.
        const QString key = operatorKey(q->operatorCall);
        if (!seen.contains(key)) {
            seen.insert(key);
            operators << q->operatorCall;
        }
    }
    std::sort(operators.begin(), operators.end());
    for (const QString& op : operators)
        addBestRatesForOperator(report, op, good);
    // A null call asks for all operators together; with a single operator no such table is made.
    if (operators.size() >= 2)
        addBestRatesForOperator(report, QString(), good);
}

void ReportBuilder::addBestRatesForOperator(QString& report, const QString& operatorCall, const QsoList& good)
{
    const ContestEvent& event = m_log.contestEvent();
    const qint64 start = event.startDate.toMSecsSinceEpoch();
    const qint64 end = event.endDate().toMSecsSinceEpoch();
    // Slices [start + 60 s·i, +60 s) for i = 0 … lastSlice: the one that begins at the end too.
    const qint64 lastSlice = end >= start ? (end - start) / 60000 : -1;
    // A null key means no filter, and the tests below ask for it with isNull().
    const QString key = operatorCall.isNull() ? QString() : operatorKey(operatorCall);
    std::map<qint64, qint64> perMinute;
    // Goes over the whole log, dupes and suspects included, and not over `good`, which serves only
    // for the operator's totals at the end.
    for (const PersistentQso& q : m_log.persistentQsos()) {
        const qint64 ms = q.timeStamp.toMSecsSinceEpoch();
        // Tested before dividing: at 30 s before the start, -30000 / 60000 is cut to 0 and would
        // land in the first slice.
        if (ms < start)
            continue;
        const qint64 slice = (ms - start) / 60000;
        // The loop can end here because the log is in time order: no later QSO falls inside the
        // period.
        if (slice > lastSlice)
            break;
        if (!key.isNull() && operatorKey(q.operatorCall) != key)
            continue;
        ++perMinute[slice];
    }
    if (perMinute.empty()) {
        report += snippet(QStringLiteral("No QSOs found in the contest period."));
        report += snippet(QStringLiteral("Check the Start Date and Contest Duration in Time Tracker."));
        return;
    }
    // Turns the minutes into how often each count occurred: slices with 2, 1 and 2 QSOs give 1
    // once and 2 twice. The map keeps the counts ascending for the table.
    std::map<qint64, qint64> histogram;
    for (const auto& [slice, n] : perMinute)
        ++histogram[n];
    const qint64 emptyMinutes = lastSlice + 1 - qint64(perMinute.size());

    report += QStringLiteral("<div class=\"reportcontainer\"><table class=\"report\">\n<thead class=\"header\">\n");
    report += titleRow(key.isNull() ? QStringLiteral("Best One Minute Rates for All Operators")
                                    : QStringLiteral("Best One Minute Rates for %1").arg(operatorCall),
                       2);
    report += QStringLiteral("</thead>\n<tbody class=\"numeric\">\n");
    for (const auto& [n, minutes] : histogram)
        report += QStringLiteral("<tr>") + cat(QStringLiteral("%1 QSOs/minute").arg(n)) +
                  td(QStringLiteral("%1 times").arg(minutes)) + QStringLiteral("</tr>\n");
    report += QStringLiteral("</tbody>\n</table>\n");
    if (emptyMinutes >= 1)
        report += snippet(QStringLiteral("Number of one-minute intervals with no QSOs: %1")
                              .arg(emptyMinutes - qint64(m_log.timeTracker().offTime() / 60.0)));

    // Best rates: a sliding window over the minutes from the first to the last that hold a QSO.
    const qint64 first = perMinute.begin()->first, last = perMinute.rbegin()->first;
    std::vector<qint64> counts(size_t(last - first + 1), 0);
    for (const auto& [slice, n] : perMinute)
        counts[size_t(slice - first)] = n;
    // prefix[i] is the sum of the first i minutes, so a window's sum is one subtraction whatever
    // its width. Counts 2, 0, 3 give 0, 2, 2, 5, and the last two minutes hold 5 - 2 = 3.
    std::vector<qint64> prefix(counts.size() + 1, 0);
    for (size_t i = 0; i < counts.size(); ++i)
        prefix[i + 1] = prefix[i] + counts[i];
    for (int interval : {600, 1800, 3600}) {
        const size_t width = size_t(interval / 60);
        double best = -1;
        size_t bestAt = 0;
        for (size_t t = 0; t < counts.size(); ++t) {
            // A window that reaches past the last minute is cut there but still divided by its
            // full length: 25 QSOs in a 10 minute window give 25 / (600 / 3600) = 150 per hour.
            const double rate = double(prefix[std::min(counts.size(), t + width)] - prefix[t]) / (interval / 3600.0);
            // Only a higher rate replaces the best, so of equal windows the earliest is reported.
            // Starting from -1 makes the first window count in any case.
            if (rate > best) {
                best = rate;
                bestAt = t;
            }
        }
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(start + (qint64(first) + qint64(bestAt)) * 60000,
                                                            QTimeZone::utc());
        report += snippet(QString::asprintf("The best %d minute rate was %.0f/hour beginning at ", interval / 60, best) +
                          at.toString(QStringLiteral("yyyy-MM-dd HHmm")));
    }

    if (!key.isNull()) {
        // Unlike the minutes above, these totals are over good QSOs, with no check of the contest
        // period.
        const QsoList mine = select(good, [&key](const PersistentQso& q) { return operatorKey(q.operatorCall) == key; });
        report += snippet(QStringLiteral("Total QSOs: %1").arg(mine.size()));
        report += snippet(QStringLiteral("Number of CQs: %1").arg(m_log.messageContent(0).toLongLong()));
        report += snippet(QStringLiteral("Pounce QSOs: %1").arg(std::count_if(mine.begin(), mine.end(),
                                                                                 [](auto* q) { return q->isPounceQso(); })));
        static const char* const kKinds[] = {"Country", "Grid", "Other", "Prefix", "Region", "Zone"};
        // kKinds must name the kinds in the order of multFlag() and have a name for each index
        // below kMultKindCount.
        for (int k = 0; k < QsoFlag::kMultKindCount; ++k) {
            const quint32 flag = QsoFlag::multFlag(k);
            const qint64 n = std::count_if(mine.begin(), mine.end(), [flag](auto* q) { return q->testFlag(flag); });
            if (n != 0)
                report += snippet(QStringLiteral("%1 multipliers: %2").arg(QLatin1String(kKinds[k])).arg(n));
        }
    }
    report += QStringLiteral("</div>\n");
}

// ---- QSO-points breakdown ----------------------------------------------------------------------------

qint64 ReportBuilder::qsoPoints(const QsoList& qsos) const
{
    const ContestRulesBase* rules = m_log.contestRules();
    qint64 sum = 0;
    if (rules)
        for (const PersistentQso* q : qsos)
            sum += std::max<qint64>(0, rules->qsoPoints(*q));
    return sum;
}

QString ReportBuilder::qsoPointsBreakdown()
{
    // Only dupes are dropped here; suspect QSOs stay in the breakdown, unlike in the statistics
    // report.
    const QsoList qsos = select(allQsos(), [](const PersistentQso& q) { return !q.isDuplicateQso(); });
    if (qsos.empty())
        return {};
    QStringList operators;
    QHash<QString, QsoList> byOperator;
    for (const PersistentQso* q : qsos) {
        if (q->operatorCall.isEmpty())
            continue;
        // The operator's call is taken exactly as logged, without operatorKey(), so here two
        // spellings make two operators.
        auto it = byOperator.find(q->operatorCall);
        if (it == byOperator.end()) {
            operators << q->operatorCall;
            byOperator.insert(q->operatorCall, {q});
        } else {
            it->push_back(q);
        }
    }
    std::sort(operators.begin(), operators.end());
    QString r;
    addHead(r, QStringLiteral("%1 QSO Points Breakdown").arg(qsos.front()->sentExchange.call()));
    r += QStringLiteral("<body>\n");
    for (const QString& op : operators) {
        const QsoList& mine = byOperator[op];
        if (mine.size() >= 2)
            addQsoPointsBreakdown(r, mine, QStringLiteral("Operator = %1").arg(op));
    }
    r += QStringLiteral("</body>\n</html>\n");
    return r;
}

void ReportBuilder::addQsoPointsBreakdown(QString& report, const QsoList& qsos, const QString& title)
{
    const ContestRulesBase* rules = m_log.contestRules();
    if (!rules)
        return;
    const QList<quint64> bands = rules->contestBands();
    const qsizetype nb = bands.size();
    report += QStringLiteral("<div class=\"reportcontainer\"><table class=\"ratesheet\">\n<thead class=\"header\">\n");
    // Three columns per band and three for All, with HHMM and Mults: 6 bands give 3 * 6 + 5 = 23.
    report += titleRow(title, 3 * nb + 5);
    report += QStringLiteral("<tr><th rowspan=\"2\">HHMM</th>");
    for (quint64 b : bands)
        report += QStringLiteral("<th colspan=\"3\">") + esc(bandName(b)) + QStringLiteral("</th>");
    report += QStringLiteral("<th colspan=\"3\">All</th><th rowspan=\"2\">Mults</th></tr>\n<tr>");
    // Runs to nb inclusive, as the All group needs the three headings too. HHMM and Mults span
    // both heading rows and have none here.
    for (qsizetype i = 0; i <= nb; ++i)
        report += QStringLiteral("<th>QSO</th><th>Points</th><th>pts/Q</th>");
    report += QStringLiteral("</tr>\n</thead>\n<tbody class=\"numeric\">\n");

    QHash<quint64, int> bandColumn;
    for (int i = 0; i < nb; ++i)
        bandColumn.insert(bands[i], i);
    std::vector<qint64> bandCount(size_t(nb), 0), bandPoints(size_t(nb), 0);
    qint64 totalCount = 0, totalPoints = 0, totalMults = 0;
    const ContestEvent& event = m_log.contestEvent();
    const qint64 start = event.startDate.toMSecsSinceEpoch();
    const qint64 end = event.endDate().toMSecsSinceEpoch();
    const double rowSeconds = tableRowDuration();
    const qint64 r = qint64(rowSeconds * 1000);
    // The row's full length in hours, not its on time, turns counts into hourly rates: with 1800 s
    // rows, 12 QSOs and 36 points show as 24.0, 72.0 and 3.00 points per QSO.
    const double h = rowSeconds / 3600.0;
    int row = 0;
    for (qint64 a = start; a + r <= end; a += r, ++row) {
        const auto [first, last] = range(qsos, a, a + r, false);
        std::vector<qint64> n(size_t(nb), 0), p(size_t(nb), 0);
        qint64 rowPoints = 0;
        for (auto it = first; it != last; ++it) {
            const qint64 points = std::max<qint64>(0, rules->qsoPoints(**it));
            rowPoints += points;
            auto c = bandColumn.constFind((*it)->band());
            // A QSO on another band has no column and stays out of the row's All cells, while the
            // footer's totals take it in through rowPoints and last - first.
            if (c != bandColumn.constEnd()) {
                ++n[size_t(*c)];
                p[size_t(*c)] += points;
            }
        }
        report += rowStart(row) + QStringLiteral("<td class=\"center\">") +
                  QDateTime::fromMSecsSinceEpoch(a, QTimeZone::utc()).toString(QStringLiteral("HHmm")) +
                  QStringLiteral("</td>");
        qint64 rowN = 0, rowP = 0;
        for (size_t i = 0; i < size_t(nb); ++i) {
            report += n[i] > 0 ? tdFixed(double(n[i]) / h, 1) : kGreyZero;
            report += p[i] >= 1 ? tdFixed(double(p[i]) / h, 1) : kGreyZero;
            report += n[i] > 0 ? tdFixed(double(p[i]) / double(n[i]), 2) : kGreyZero;
            bandCount[i] += n[i];
            bandPoints[i] += p[i];
            rowN += n[i];
            rowP += p[i];
        }
        report += rowN >= 1 ? tdFixed(double(rowN) / h, 1) : kGreyZero;
        report += rowP >= 1 ? tdFixed(double(rowP) / h, 1) : kGreyZero;
        report += rowN >= 1 ? tdFixed(double(rowP) / double(rowN), 2) : kGreyZero;
        const qint64 mults = multiplierCountOf(first, last);
        report += tdPositive(mults) + QStringLiteral("</tr>\n");
        totalCount += qint64(last - first);
        totalPoints += rowPoints;
        totalMults += mults;
    }

    report += QStringLiteral("</tbody>\n<tfoot class=\"footer\">\n<tr><td>Total</td>");
    // Three footer cells with sums and not rates: 40 QSOs with 100 points give 40, 100 and 2.50.
    auto triple = [&report](qint64 count, qint64 points) {
        report += count != 0 ? tdInt(count) : kGreyZero;
        report += points != 0 ? tdInt(points) : kGreyZero;
        report += count != 0 ? tdFixed(double(points) / double(count), 2) : kGreyZero;
    };
    for (size_t i = 0; i < size_t(nb); ++i)
        triple(bandCount[i], bandPoints[i]);
    triple(totalCount, totalPoints);
    report += tdPositive(totalMults) + QStringLiteral("</tr>\n<tr><td>Hours</td>");
    const QHash<quint64, double> onTimes = onTimesPerBand(qsos);
    auto spanned = [](double v) {
        return v > 0 ? QStringLiteral("<td colspan=\"3\">%1</td>").arg(QString::asprintf("%.1f", v))
                     : greyZeroSpanning("colspan", 3);
    };
    double hours = 0;
    for (quint64 b : bands) {
        const double bh = onTimes.value(b) / 3600.0;
        report += spanned(bh);
        hours += bh;
    }
    report += spanned(hours) + kGreyDash + QStringLiteral("</tr>\n<tr><td>/Hour</td>");
    // Without hours there is nothing to divide by, so three grey zeros keep the columns in line.
    // Otherwise the third cell is p / q, which is points per QSO again because the hours cancel
    // out.
    auto perHour = [&report](qint64 count, qint64 points, double hoursOn) {
        if (!(hoursOn > 0)) {
            report += kGreyZero + kGreyZero + kGreyZero;
            return;
        }
        const double q = double(count) / hoursOn, p = double(points) / hoursOn;
        report += q > 0 ? tdFixed(q, 1) : kGreyZero;
        report += p > 0 ? tdFixed(p, 1) : kGreyZero;
        report += q > 0 ? tdFixed(p / q, 2) : kGreyZero;
    };
    for (int i = 0; i < nb; ++i)
        perHour(bandCount[size_t(i)], bandPoints[size_t(i)], onTimes.value(bands[i]) / 3600.0);
    perHour(totalCount, totalPoints, hours);
    report += kGreyDash + QStringLiteral("</tr>\n</tfoot>\n</table></div>\n");
}

// ---- per-band logs ---------------------------------------------------------------------------------

QString ReportBuilder::perBandLog(quint64 band)
{
    // Takes all QSOs of the band, dupes and suspects included; an empty result means that the band
    // has no QSO and gets no file.
    const QsoList qsos = select(allQsos(), [band](const PersistentQso& q) { return q.band() == band; });
    if (qsos.empty())
        return {};
    QString r;
    r.reserve(qsizetype(qsos.size()) * 700 + 4096);
    const QString name = bandName(band);
    addHead(r, QStringLiteral("QuorvelLogger %1 Log").arg(name));
    r += QStringLiteral("<body>\n");
    fillBandReport(r, qsos, name);
    r += QStringLiteral("</body>\n</html>\n");
    return r;
}

void ReportBuilder::fillBandReport(QString& report, const QsoList& qsos, const QString&)
{
    const ContestRulesBase* rules = m_log.contestRules();
    if (qsos.empty() || !rules)
        return;
    report += QStringLiteral("<div class=\"titlecontainer\"><div class=\"contestdescription\">\n");
    report += QStringLiteral("<span class=\"contesttitle\">") +
              esc(QStringLiteral("%1 %2").arg(qsos.front()->sentExchange.call(), rules->contestName())) +
              QStringLiteral("</span>\n<table class=\"contestinfo\">\n");
    report += QStringLiteral("<tr><td><span class=\"contestdescriptionheader\">QSO Count:</span></td>"
                             "<td><span class=\"contestdescription\">%1</span></td></tr>\n")
                  .arg(qsos.size());
    report += QStringLiteral("</table>\n</div></div>\n");

    using Code = QString (ContestRulesBase::*)(const TransientQso&, QLError*) const;
    // A multiplier column: its heading, the flag that marks a QSO as such a multiplier and the
    // rules' method that gives the code to show. The method is held as a pointer to a member
    // function and called on the rules object for each marked QSO.
    struct Column {
        const char* heading;
        quint32 flag;
        Code code;
    };
    std::vector<Column> multColumns;
    if (rules->hasCountryMultipliers())
        multColumns.push_back({"Country", QsoFlag::CountryMultiplier, &ContestRulesBase::countryMultiplierCode});
    if (rules->hasLocatorMultipliers())
        multColumns.push_back({"Grid", QsoFlag::LocatorMultiplier, &ContestRulesBase::locatorMultiplierCode});
    if (rules->hasOtherMultipliers())
        multColumns.push_back({"Other", QsoFlag::OtherMultiplier, &ContestRulesBase::otherMultiplierCode});
    if (rules->hasPrefixMultipliers())
        multColumns.push_back({"Prefix", QsoFlag::PrefixMultiplier, &ContestRulesBase::prefixMultiplierCode});
    if (rules->hasRegionMultipliers())
        multColumns.push_back({"Region", QsoFlag::RegionMultiplier, &ContestRulesBase::regionMultiplierCode});
    if (rules->hasZoneMultipliers())
        multColumns.push_back({"Zone", QsoFlag::ZoneMultiplier, &ContestRulesBase::zoneMultiplierCode});

    report += QStringLiteral("<div class=\"reportcontainer\"><table class=\"report\">\n<thead class=\"header\">\n"
                             "<tr><th>UTC</th><th>kHz</th><th>Call</th><th>RST</th><th>Exchange</th><th>Points</th>");
    for (const Column& c : multColumns)
        report += QStringLiteral("<th>") + QLatin1String(c.heading) + QStringLiteral("</th>");
    report += QStringLiteral("<th>Operator</th><th>Station</th><th>SO2R</th><th>Radio</th><th>Mode</th></tr>\n"
                             "</thead>\n<tbody>\n");
    const QString centred = QStringLiteral("<td class=\"centertext\">");
    const QString close = QStringLiteral("</td>");
    for (const PersistentQso* q : qsos) {
        const QDateTime t = q->timeStamp.toUTC();
        const QDate d = t.date();
        const QTime tm = t.time();
        // The hyphens and the blank are of the kind that does not break, which keeps date and time
        // on one line of the cell.
        const QString utc = QString::asprintf("%04d\u2011%02d\u2011%02d\u00a0%02d:%02d:%02d", d.year(), d.month(),
                                              d.day(), tm.hour(), tm.minute(), tm.second());
        const qint64 points = q->isDuplicateQso() || q->isSuspectQso() ? 0 : rules->qsoPoints(*q);
        // The frequency is divided by 1000 for the kHz column: 14025000 becomes 14025.000.
        report += QStringLiteral("<tr>") + td(utc) +
                  td(QString::asprintf("%9.3f", double(q->transmitFrequency()) / 1000.0)) +
                  td(esc(q->receivedExchange.call())) + td(esc(q->receivedExchange.report())) +
                  td(esc(q->receivedExchange.displayString())) + centred + QString::number(points) + close;
        // A code is shown only where the QSO was a multiplier; elsewhere the cell is empty but
        // present, so the columns stay in line.
        for (const Column& c : multColumns)
            report += td(q->testFlag(c.flag) ? esc((rules->*c.code)(*q, nullptr)) : QString());
        report += centred + esc(q->operatorCall) + close + centred + esc(q->stationName) + close + centred +
                  (q->isSO2RQso() ? QStringLiteral("2T") : QStringLiteral("1T")) + close + centred +
                  (q->isRadio2Qso() ? QStringLiteral("R2") : QStringLiteral("R1")) + close + centred +
                  (q->isPounceQso() ? QStringLiteral("Pounce") : QStringLiteral("Run")) + close +
                  QStringLiteral("</tr>\n");
    }
    report += QStringLiteral("</tbody>\n</table></div>\n");
}

// ---- commands ---------------------------------------------------------------------------------------

QString bandFileName(const Log& log, quint64 band)
{
    // The band's name is filled in before the log's name is joined on, so a percent sign in the
    // log's name is left alone.
    return LogExportFile::proposedName(log) + QStringLiteral(" %1.html").arg(Bands::bandNameForBand(band));
}

bool writeReport(Log& log, const std::function<bool(const QUrl&)>& open)
{
    ReportBuilder builder(log);
    const QString document = builder.statisticsReport();
    if (document.isEmpty()) {
        showNoValidQsos();
        return false;
    }
    return saveAndOpen(document, QStringLiteral("Statistics Report"), QStringLiteral("Statistics Report"), open);
}

bool createRateBreakdown(Log& log, const std::function<bool(const QUrl&)>& open)
{
    ReportBuilder builder(log);
    const QString document = builder.qsoPointsBreakdown();
    if (document.isEmpty()) {
        showNoValidQsos();
        return false;
    }
    return saveAndOpen(document, QStringLiteral("QSO Points Breakdown"), QStringLiteral("QSO Points Breakdown"),
                       open);
}

bool generateCTLogReports(Log& log)
{
    const ContestRulesBase* rules = log.contestRules();
    if (!rules)
        return false;
    const QString folder = AlertPresenter::shared().chooseFile(
        FolderChoice::make(QStringLiteral("Choose a folder for the per-band log files"), LogExportFile::proposedName(log)));
    if (folder.isEmpty())
        return false;
    ReportBuilder builder(log);
    bool allWritten = true;
    for (quint64 band : rules->contestBands()) {
        const QString document = builder.perBandLog(band);
        if (document.isEmpty())
            continue;
        const QString path = QDir(folder).filePath(bandFileName(log, band));
        // A failed band does not stop the others; files already written stay, and the result is
        // false.
        if (!LogExportFile::writeAtomically(path, document.toUtf8(), QStringLiteral("CT Report")))
            allWritten = false;
    }
    // Also true when no band had a QSO and nothing was written.
    return allWritten;
}

} // namespace LogReports
