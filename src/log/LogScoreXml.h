#pragma once
// The log's score as the live scoreboards take it: the score distributor's "dynamicresults"
// document (short or full breakdown), the first scoreboard service's document, and the
// one-QSO "contactinfo" record for listeners that follow each QSO.
//
// The documents are written line by line in the services' fixed layout (no writer may
// reformat them); every value taken from the log, its rules or a QSO goes through
// xmlEscaped, so no character of a call, name or note can break a document or add to it.
// Main thread only: the documents read the log's score tables, time tracker and records.
#include <QString>

class ContestRulesBase;
class Log;
class TransientQso;

namespace LogScoreXml {
// "&", "<", ">", '"' and "'" as entities; every other character as it is.
QString xmlEscaped(const QString& value);

// The score distributor's names: multiplier kinds ("Other" is "hq" for an IARU-HF log, read
// from the rules given, never remembered), QSO modes ("" for a mode it has no name for, with
// a diagnostic) and band numbers ("" for a band it does not list, 60 m among them).
QString multTypeForMultTypeName(const QString& kind, const ContestRulesBase* rules);
QString modeForQsoModeName(const QString& mode);
QString bandForBandNumber(quint64 band);
// The first scoreboard service's multiplier kind names (one fixed table).
QString scoreboardMultTypeForMultTypeName(const QString& kind);

// The score distributor's document; full chooses the full breakdown. Begins with "xml=".
QString distributeScoreXmlWithBreakdown(Log& log, bool full);
// The first scoreboard service's document, or an empty text for a generic contest's log
// that was never saved ("Untitled"). Begins with "xml=".
QString scoreXml(Log& log);
// The breakdown elements of the two documents.
void appendBreakdown(Log& log, QString& text);
void appendBreakdownXml(Log& log, QString& text);

// One QSO as a "contactinfo" record, on one line.
QString QSORecorderReportForQso(Log& log, const TransientQso& qso);
} // namespace LogScoreXml
