#pragma once
// The simulator's exchange history: names, states and provinces of calls, shipped with the
// program ("PracticeExchangeDatabase.json") and extended at first use from the call-history
// file "NAQPCW.txt" in the application folder. The result is written to the application
// folder; the shipped file is only read.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "entry/ExchangeArchiver.h"

class PracticeExchangeArchiver : public ExchangeDatabase {
    Q_OBJECT
public:
    static QString databaseFileName() { return QStringLiteral("PracticeExchangeDatabase.json"); }
    static QString callHistoryFileName() { return QStringLiteral("NAQPCW.txt"); }
    // The call-history file is outside input: a larger one is not read at all.
    static constexpr qint64 kMaxCallHistoryBytes = 8 * 1024 * 1024;

    // The single archiver, made (and filled) by the first asker, whichever thread.
    static PracticeExchangeArchiver& sharedPracticeExchangeArchiver();
    // Tests: forgets the single archiver, so the next asker makes a new one.
    static void resetForTesting();
    // How many archivers were made since the start (tests of the single creation).
    static int creationCount();

    // Reading: the shipped file; writing: the copy in the application folder.
    QString databasePath() const override;
    QString writtenPath() const;

    // Adds the call-history file's records and writes the result (nothing for a missing file;
    // a file that is too large or not text is named in one status line and changes nothing).
    void importCallHistoryFile();

    // Every name in the history, sorted, each once.
    QStringList allNames() const;

private:
    PracticeExchangeArchiver();
    bool m_saving = false;
};
