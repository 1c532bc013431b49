#pragma once
// The RSGB affiliated clubs: club code → club name, read from the shipped list
// "RSGBAFSClubs.txt". The club-name entry field offers the codes as completions, the exchange
// history's club import matches club names with them, and the start-up lines report the
// list's date.
//
// The list is read on first use and whenever it was missing before; each reading builds a
// complete table aside and publishes it as one immutable snapshot, so any thread asking
// during a reload sees either the old table or the new one, never a mixture. Lookups take no
// lock: they read one atomic pointer. A published table is never freed (a reading equal to
// one published before publishes that one again), so a reader may keep its pointer.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class RSGBClubs {
public:
    // One complete reading of a club file.
    struct Table {
        QHash<QString, QString> names; // code → club name
        QStringList codes;             // the codes sorted plainly
        QString modificationDate;      // the text after the last "#"; null without a date line
        bool operator==(const Table& o) const
        {
            return modificationDate == o.modificationDate && modificationDate.isNull() == o.modificationDate.isNull()
                   && names == o.names;
        }
    };

    static RSGBClubs& sharedRSGBClubs();
    static QString fileName() { return QStringLiteral("RSGBAFSClubs.txt"); }
    // The file's lines: "name,code" club lines (exactly one comma, a code not empty, nothing
    // trimmed; a later code replaces an earlier one) and "#date" lines; others are skipped.
    static Table parse(const QByteArray& bytes);
    // Larger files are not read.
    static constexpr qint64 kMaximumFileSize = 4 * 1024 * 1024;

    // Empty (and null) while the file cannot be read; each call then tries it again.
    QHash<QString, QString> rsgbClubNames();
    QStringList rsgbClubCodes();
    QString modificationDate();
    // The current table, reading the file first when there is none; null when unreadable.
    // The table lives as long as the process.
    const Table* table();

    // Reads the file and, when it could be read, publishes its table in place of the current
    // one. False (nothing changed) when it could not.
    bool loadClubNamesFile();

    // The file read: the program's resource by default. Tests point it at a fixture (an
    // empty path restores the default) and forget the table read so far.
    void setFilePathForTesting(const QString& path);
    void forgetTableForTesting();

private:
    RSGBClubs() = default;
    QString p_filePath() const;

    std::atomic<const Table*> m_table{nullptr};
    std::mutex m_loadMutex; // one reader of the file at a time; guards m_published
    std::vector<std::unique_ptr<const Table>> m_published;
    mutable std::mutex m_pathMutex;
    QString m_filePathForTesting;
};
