#pragma once
// The partial-call database: the calls known to be active in contests, read from the local
// copy "SuperCheckPartials.text" and split once per load by country, continent and the two
// contest groupings. Every load builds a fresh, immutable group of sets and publishes it in
// one step; readers take a counted reference to the group (or one set of it) and keep it for
// as long as they need it, so no reader ever sees a set being built or freed.
#include <functional>
#include <memory>
#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include "entry/CallSet.h"

class Countries;
class FileDownloader;

using CallSetPtr = std::shared_ptr<const CallSet>;
using CallArrayPtr = std::shared_ptr<const QStringList>;

// One load's sets; never changed after publication.
struct PartialCallGroup {
    CallSetPtr scp, dx, us, canada, usAndCanada, ss, wae;
    CallArrayPtr af, as, eu, na, oc, sa, iaru;
};
using PartialCallGroupPtr = std::shared_ptr<const PartialCallGroup>;

// What the grammar made of a file's text.
struct PartialFileContents {
    QSet<QString> calls;
    QString release;       // null when no release comment was met
    QStringList discarded; // calls dropped for their length
};

class Partials : public QObject {
    Q_OBJECT
public:
    // The shared instance, made (and loaded) on first call; nothing while "DoNotUseSCPDatabase"
    // is set. The class operations below answer the loaded sets whatever that setting says.
    static Partials* sharedPartials();
    // The shared instance whether or not the database is switched off (made on first call).
    static Partials& instance();
    // The release text of the shared instance, without making one (empty when none exists).
    static QString loadedReleaseDate();
    // Tests: forgets the shared instance and every published set.
    static void resetForTesting();

    static QString databaseFileName() { return QStringLiteral("SuperCheckPartials.text"); }
    // The name the list's publisher gives it; read when databaseFileName() is absent.
    static QString publicFileName() { return QStringLiteral("MASTER.SCP"); }
    static QString exclusionFileName() { return QStringLiteral("BadSCPCalls.txt"); }
    // Setting holding the address of the master file: https (plain http only for loopback).
    static QString downloadURLKey() { return QStringLiteral("SCPDownloadURL"); }
    static QString defaultDownloadURL()
    {
        return QStringLiteral("https://www.supercheckpartial.com/MASTER.SCP");
    }
    static QString backupFileName() { return QStringLiteral("SuperCheckPartials.text.previous"); }
    static constexpr int kMaximumCallLength = 16;
    static constexpr int kMinimumDownloadCalls = 1000;
    static constexpr qint64 kMaxDownloadBytes = 16 * 1024 * 1024;

    // Reads the exclusions and the local copy the application's database lookup gives, and
    // publishes fresh sets. False (everything kept) when there is no copy or it cannot be read.
    bool loadDatabase();
    // The same over a given file; the exclusions come from the application folder.
    bool loadDatabaseFromPath(const QString& path);

    // Release text of the loaded file (null before the first load with one).
    QString releaseDate() const;
    void setReleaseDate(const QString& release);

    // Fetches the master file from the address setting. Only a 200 reply with a 7-bit ASCII
    // body of at least kMinimumDownloadCalls calls replaces the local copy (written in one
    // step, the previous copy kept as a backup) and then the sets; anything else ends in an
    // alert and changes nothing. done (optional) runs on the main thread with the outcome.
    void download(std::function<void(bool ok, const QString& message)> done = {});
    bool isDownloading() const;

    // The grammar of the file, over its bytes (false with error set when a byte is not 7-bit).
    static bool parseFile(const QByteArray& bytes, const QSet<QString>& exclusions, PartialFileContents* out,
                          QString* error = nullptr);
    // Exclusion lines: split at line feeds, a trailing carriage return dropped.
    static QSet<QString> parseExclusions(const QByteArray& bytes);
    // Splits the calls by their country records.
    static PartialCallGroupPtr split(const QSet<QString>& calls, const Countries& countries);

    // The published sets (null before the first load).
    static PartialCallGroupPtr group();
    static CallSetPtr scpCallsSet();
    static CallSetPtr dxCallsSet();
    static CallSetPtr usCallsSet();
    static CallSetPtr canadaCallsSet();
    static CallSetPtr usAndCanadaCallsSet();
    static CallSetPtr ssCallsSet();
    static CallSetPtr waeCallsSet();
    static CallArrayPtr afCallsArray();
    static CallArrayPtr asCallsArray();
    static CallArrayPtr euCallsArray();
    static CallArrayPtr naCallsArray();
    static CallArrayPtr ocCallsArray();
    static CallArrayPtr saCallsArray();
    static CallArrayPtr iaruCallsArray();

    // The country database the split reads (the program's shared one unless a test sets it).
    static void setCountriesForTesting(const Countries* countries);

    ~Partials() override;

private:
    Partials();
    static void publish(PartialCallGroupPtr group);
    bool p_loadBytes(const QByteArray& bytes, const QString& path);
    // The partial-call file's check of a downloaded body: empty when it is 7-bit ASCII with at
    // least kMinimumDownloadCalls calls, else why not.
    static QString checkDownload(const QByteArray& body);

    mutable QMutex m_releaseMutex;
    QString m_releaseDate;
    QMutex m_loadMutex; // one load at a time
    FileDownloader* m_downloader = nullptr;
};
