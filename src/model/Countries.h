#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include "model/MultiplierInfo.h"
#include "platform/Error.h"

class OblastSink;
class FileDownloader;

// Country list kinds: 0 the DXCC list, 1 the CQ list (DXCC plus the WAE-only entities).
using CountryListKind = quint64;
inline constexpr CountryListKind kDxccList = 0;
inline constexpr CountryListKind kCqList = 1;

// The tables of one load of the country file. A load builds a fresh set apart and publishes
// it in one step; readers keep the set they took for as long as they need it.
struct CountryTables {
    QHash<QString, MultiplierInfoPtr> cqInfoForCountryCodeDict;
    QHash<QString, MultiplierInfoPtr> dxccInfoForCountryCodeDict;
    QHash<QString, MultiplierInfoPtr> dxccInfoForExactMatchCallDict;
    QHash<QString, MultiplierInfoPtr> dxccInfoForCountryPrefixDict;
    QHash<QString, MultiplierInfoPtr> waeInfoForExactMatchCallDict;
    QHash<QString, MultiplierInfoPtr> waeInfoForCountryPrefixDict;
    QHash<QString, MultiplierInfoPtr> europeanUnionInfoForCountryCodeDict;
    QHash<QString, MultiplierInfoPtr> scandinavianInfoForCountryCodeDict;
    QHash<QString, MultiplierInfoPtr> blackSeaCupInfoForCountryCodeDict;
    QHash<quint64, QString> continentForItuZoneDict;
    QHash<QString, qint64> adifCountryCodes;
    QStringList exactMatchCallsArray;
    QString ctyVersion; // null when the file carries no release comment

    // Oblast entries met while reading, handed to the oblast tables when the set is published.
    struct OblastEntry {
        bool ukrainian;
        MultiplierInfoPtr entry;
        QString name, code, area;
    };
    QList<OblastEntry> oblastEntries;
};

// The country database: reads "Countries.text" (the public cty format with comment lines) and
// tells, for any call, its DXCC or CQ-list entity as a MultiplierInfo; keeps the user's aliases
// ("countryAliasesV3") and downloads a newer country file.
//
// Threads: lookups may come from any thread. Loads build their tables apart and publish them
// by one pointer swap, so a lookup sees either the old or the new tables, never a mix. The
// alias table is replaced whole on every change in the same way.
class Countries : public QObject {
    Q_OBJECT
public:
    static Countries& sharedCountries();
    // The shared database freshly loaded: created (which loads it) or loaded again.
    static Countries& loadSharedCountries();
    // A database of its own (tests); not loaded until loadDatabase().
    explicit Countries(QObject* parent = nullptr);
    ~Countries() override;

    static QString databaseFileName() { return QStringLiteral("Countries.text"); }
    // The name the country file's publisher gives it; read when databaseFileName() is absent.
    static QString publicFileName() { return QStringLiteral("cty.dat"); }
    static QString aliasFileName() { return QStringLiteral("countryAliasesV3"); }
    // Setting holding the address of the country file; https only (http for loopback only).
    static QString downloadURLKey() { return QStringLiteral("CountriesDownloadURL"); }
    static QString defaultDownloadURL()
    {
        return QStringLiteral("https://www.country-files.com/cty/cty_wt_mod.dat");
    }

    // The Russian and Ukrainian oblast tables that take the region lines while loading
    // (not owned; the application sets them at start-up).
    void setOblastSinks(OblastSink* russian, OblastSink* ukrainian);

    // Reads the aliases and the country file the application's database lookup gives.
    // False when there is no country file or it cannot be read (tables then empty).
    bool loadDatabase();
    // The same over a given file (an empty path: no country file).
    bool loadDatabaseFromPath(const QString& path);
    bool hasCountryFile() const;
    // The number the current lookup index was published under: it changes whenever an answer
    // of infoForCall may change (a load, a download, an alias change) and is never reused by
    // another database. A database has one from its construction, so it is never 0.
    quint64 lookupGeneration() const { return m_lookupGeneration.load(std::memory_order_acquire); }

    // Parses a country file's text into fresh tables (no side effects).
    static std::shared_ptr<CountryTables> parse(const QString& text,
                                                const QHash<QString, QString>& iota = {});

    MultiplierInfoPtr infoForCall(const QString& call, CountryListKind kind) const;
    // infoForCall for a caller that keeps the answer itself: the last answer is neither read
    // nor kept.
    MultiplierInfoPtr infoForCallOnce(const QString& call, CountryListKind kind) const;
    MultiplierInfoPtr infoForCode(const QString& code) const;
    // The code table of the list kind; nothing for any kind but 0 and 1.
    std::optional<QHash<QString, MultiplierInfoPtr>> countryInfoDict(CountryListKind kind) const;
    bool isCallOnContinent(const QString& call, const QString& continent) const;
    bool isEurope(const QString& call) const { return isCallOnContinent(call, QStringLiteral("EU")); }
    bool isExactCall(const QString& call) const;
    // Whether the call is an exact call of the country file or one of the user's aliases
    // (isExactCall or a key of infoForAliasCallDict), without taking a lock.
    bool isExactOrAliasCall(const QString& call) const;

    QStringList potentialUsStatesForCall(const QString& call,
                                         const QSet<QString>* allowTerritories = nullptr) const;
    bool callCouldBeInState(const QString& call, const QString& state) const;
    QStringList potentialCanadianProvincesForCall(const QString& call) const;
    bool callCouldBeInProvince(const QString& call, const QString& province) const;
    static bool isFiftyStatesCode(const QString& code);

    // The current tables (kept alive by the returned pointer).
    std::shared_ptr<const CountryTables> tables() const;
    QString ctyVersion() const;
    QStringList exactMatchCallsArray() const;

    // Aliases: call (or prefix), upper case, to the record the user chose.
    QHash<QString, MultiplierInfoPtr> infoForAliasCallDict() const;
    void setInfoForAliasCallDict(const QHash<QString, MultiplierInfoPtr>& aliases);
    // Adds an alias for call to the CQ-list record of code and saves; false for an unknown code.
    bool addAlias(const QString& call, const QString& code);
    void removeAliases(const QStringList& calls);
    bool saveAliasDict();

    // Fetches the country file from the address setting. Only a 2xx reply within the size cap
    // whose UTF-8 body parses into a plausible country file replaces "Countries.text" (written
    // atomically) and the tables (swapped in one step); otherwise everything is kept and the
    // failure is shown. done (optional) runs on the main thread with the outcome.
    void download(std::function<void(bool ok, const QString& message)> done = {});
    static constexpr qint64 kMaxDownloadBytes = 8 * 1024 * 1024;
    static constexpr int kMinimumEntities = 300;

    // Tests: how many entities a plausible file must hold.
    void setMinimumEntitiesForTesting(int n) { m_minimumEntities = n; }

signals:
    void databaseReloaded();

private:
    struct LookupIndex;
    void publish(std::shared_ptr<CountryTables> tables);
    // Rebuilds the lookup index from the current tables and aliases (caller holds m_mutex).
    void rebuildLookupIndex();
    // The lookup index this thread last took, refreshed when a newer one was published.
    const LookupIndex& lookupIndex() const;
    void feedOblasts(const QList<CountryTables::OblastEntry>& oblasts);
    void loadAliases();
    std::shared_ptr<const QHash<QString, MultiplierInfoPtr>> aliasSnapshot() const;
    QHash<QString, QString> iotaReferences();
    // The country file's own check of a downloaded body: empty when it is a plausible country
    // file (its tables then in *fresh), else why not.
    QString checkDownload(const QByteArray& body, std::shared_ptr<CountryTables>* fresh);

    mutable QMutex m_mutex; // guards the two pointers below, never held while working
    std::shared_ptr<const CountryTables> m_tables;
    std::shared_ptr<const QHash<QString, MultiplierInfoPtr>> m_aliases;
    // The tables and aliases merged for lookups, with the number it was published under
    // (numbers are unique across databases, so a reader can tell its copy is current).
    std::shared_ptr<const LookupIndex> m_lookupIndex;
    std::atomic<quint64> m_lookupGeneration{0};
    QMutex m_loadMutex; // one load or download publish at a time
    OblastSink* m_russian = nullptr;
    OblastSink* m_ukrainian = nullptr;
    QList<CountryTables::OblastEntry> m_lastOblasts;  // the last load's, for sinks set later
    bool m_hasCountryFile = false;
    bool m_iotaRead = false;
    QHash<QString, QString> m_iota;
    FileDownloader* m_downloader = nullptr;
    int m_minimumEntities = kMinimumEntities;
};
