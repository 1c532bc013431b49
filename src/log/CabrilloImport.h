#pragma once
// Reads a Cabrillo 3.0 file of the log's own contest back into the log. The whole file is read
// and checked first; only then are the log's QSOs, category, summary, postal identity and
// operators replaced, in one change that leaves the log as it was when anything fails.
#include <QString>
#include <QStringList>

#include "log/LogContents.h"

class Log;
class LogRules;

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
    };

    // The menu command: asks for the file, reads it and imports it; a successful import saves
    // and rescores the log. True when the log was replaced.
    static bool importCabrilloFile(Log& log);
    // Reads the file at path as UTF-8 (a file that is not gets an alert) and imports it.
    static bool importCabrilloFileAtPath(Log& log, const QString& path);
    // Checks, reads and replaces; true when the log was replaced (the caller saves and rescores).
    // A file of which no QSO line can be read is refused (alert and status line) unless the log
    // has no QSOs and the file no QSO lines: the log's QSOs are never replaced by nothing.
    static bool doCabrilloFileImport(Log& log, const QString& text);

    // The two refusals, tested before anything changes: false after the modal alert.
    static bool checkContestAndVersion(const Log& log, const QString& text);
    // Reads every line into the contents that would replace the log's; changes nothing in the
    // log (its rules write one QSO line to find where the exchange words stand).
    static Parsed parse(Log& log, const QString& text);

    // The run/pounce pass over the QSOs of a log whose host call is the setting's call.
    static void guessRunPounceFlagAndStationName(QList<PersistentQso>& qsos, const QString& hostCall);

    // Helpers of the reader.
    static QString capitalizedWords(const QString& value); // "SINGLE-OP" gives "Single-Op"
    static const QStringList& keywords();
};
