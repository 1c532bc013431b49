#pragma once
#include <optional>
// Reads a Cabrillo 3.0 file of the log's own contest back into the log. The whole file is read
// and checked first; only then are the log's QSOs, category, summary, postal identity and
// operators replaced, in one change that leaves the log as it was when anything fails.
#include <functional>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include "log/CabrilloWriter.h"
#include "log/LogContents.h"

class Log;
class ContestRulesBase;

class CabrilloImport {
public:
    // Setting: the host call whose imported logs get the run/pounce and station-name pass
    // (empty: the pass is off).
    static QString runPounceHostCallKey() { return QStringLiteral("CabrilloImportRunPounceHostCall"); }

    // The outcome of reading a file's text against a log.
    struct Parsed {
        LogContents contents;
        QStringList statusLines; // shown to the operator, in order
        QStringList diagnostics; // written to the diagnostic log
        int skippedQsoLines = 0; // QSO lines that could not be read
        bool hasGridLocator = false;
        QString gridLocator;
        qsizetype qsoLines = 0;     // QSO lines of the file, read or not
        QList<qsizetype> refusedLines; // line numbers (from 1) the import did not take
        QDateTime earliestQso;     // the earliest time stamp of the QSOs read
        QDateTime earliestOfftime; // the earliest start of an OFFTIME line
        bool emptyText = false;    // the file holds nothing but white space
        // The first few lines not taken: "Line n (why): " and the line as the file has it.
        QStringList refusedQuotes;
    };

    // What reading a file needs of the log, taken on the main thread; reading itself may then
    // run on any thread.
    struct Setup {
        LogContents base; // category, event, summary as they are; Me emptied
        QList<CabrilloWriter::QsoLineWord> lineWords;
        QString runPounceHost;
        QStringList logModes; // the QSO modes the log takes
        bool keepsQtcs = false; // the log's contest has QTC traffic: its "QTC:" lines are read
        // Every line read on the calling thread, a large file's too (which otherwise has its later
        // QSO lines read on a worker meanwhile); the result is the same either way.
        bool readOnOneThread = false;
    };
    static Setup setupFor(Log& log);
    // Called now and then while the lines are read: lines read so far and all lines.
    using Progress = std::function<void(qsizetype linesRead, qsizetype lines)>;

    // The menu command: asks for the file, reads it and imports it; a successful import saves
    // and rescores the log. True when the log was replaced.
    static bool importCabrilloFile(Log& log);
    // Reads the file at path as UTF-8 (a file that is not gets an alert) and imports it.
    static bool importCabrilloFileAtPath(Log& log, const QString& path);
    // Checks, reads and replaces; true when the log was replaced (the caller saves and rescores).
    // A file of which no QSO line can be read is refused (alert and status line): the log is
    // never replaced by nothing. A log holding QSOs is replaced only when the operator says so.
    static bool doCabrilloFileImport(Log& log, const QString& text);

    // The two refusals, tested before anything changes: false after the modal alert.
    static bool checkContestAndVersion(const Log& log, const QString& text);
    // Reads every line into the contents that would replace the log's; changes nothing in the
    // log (its rules write one QSO line to find where the exchange words stand).
    static Parsed parse(Log& log, const QString& text);
    static Parsed parse(const Setup& setup, const QString& text, const Progress& progress = {});
    // After reading (main thread): the status lines, the refusal of a file without a readable
    // QSO line, the question before QSOs are replaced, the contest period set from the file's
    // first QSO, and the replace itself. True when the log was replaced.
    static bool finishImport(Log& log, Parsed parsed);
    // The steps of finishImport around the replace. What the operator agreed to: whether the
    // log's QSOs are replaced, and the grid locator setting to take with them.
    struct Accepted {
        bool replace = false;
        std::optional<QString> grid;
    };
    // Everything before the replace (the contest period set in parsed's contents).
    static Accepted acceptImport(Log& log, Parsed& parsed);
    // After the replace: the grid locator taken, or the failure told.
    static void replaced(const Accepted& accepted);
    static void replaceFailed(const QLError& error);
    // The file's text, or a null text after the alert (unreadable, or not UTF-8).
    static QString readFile(const QString& path);
    // The contest period's start for QSOs beginning at earliest. With the contest's dates known:
    // the start of its event that holds that QSO, else the QSO's day at the contest's start time
    // (the day before when that is later than the QSO). Without them: the QSO's hour.
    static QDateTime periodStartFor(const Log& log, const QDateTime& earliest);
    // The longest word a line may hold.
    static constexpr qsizetype kLongestWord = 64;

    // The run/pounce pass over the QSOs of a log whose host call is the setting's call.
    static void guessRunPounceFlagAndStationName(QList<PersistentQso>& qsos, const QString& hostCall);

    // Helpers of the reader.
    static QString capitalizedWords(const QString& value); // "SINGLE-OP" gives "Single-Op"
    static const QStringList& keywords();
};
