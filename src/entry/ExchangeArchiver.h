#pragma once
// The exchange history: per call, the exchange fields that station sent before, kept as one
// JSON file {call: {member: value}}. ExchangeDatabase holds the file's loading, repair,
// saving and field access; ExchangeArchiver is the logger's shared history
// ("ExchangeDatabase.json" in the application folder), which learns from every complete
// QSO and imports three text files.
//
// In memory a call's entry holds the members learning writes (Check, Name, CQZone, ...) as
// strings of their own, so learning a QSO compares strings in place, and every other member
// (Info, a member the program does not know, a known member whose value is not a string) as
// JSON. An entry read from the file stays the object read until one of those members first
// changes; one that is not an object is kept as read. The file written is the one the JSON
// form of the same content gives.
#include <QHash>
#include <QMutex>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QReadWriteLock>
#include <QSet>
#include <QString>
#include <QWaitCondition>
#include <atomic>
#include <bit>
#include <functional>
#include <memory>
#include <optional>

#include "entry/CallSet.h"
#include "entry/EntryFields.h"
#include "log/LearntQsos.h"

class ContestRulesBase;
class PersistentQso;

class ExchangeDatabase : public QObject {
    Q_OBJECT
public:
    explicit ExchangeDatabase(QObject* parent = nullptr);

    // The file; the base has none.
    virtual QString databasePath() const;

    // Reads the file (a missing one gives an empty history). A file that cannot be read as a
    // history is moved aside under a new name, so it is never overwritten, and the history
    // starts empty. Answers false when the file was unreadable or corrupted.
    bool loadDatabase();
    // "Check" values holding a letter move to "FieldDayClass"; saves when anything moved.
    int patchDatabase();
    // Writes the history when it has changes; false when the write failed (the changes stay,
    // still marked as unsaved).
    bool saveDatabase();
    bool isDirty() const;
    // Returns once a log learnt on the history's own thread (ExchangeArchiver::learnLog) is learnt.
    void waitForLearning() const { p_waitForPass(); }
    QString modificationDate() const;

    void updatePrimaryField(const QString& member, const QString& value, const QString& call);
    void updateInfoField(const QString& kind, const QString& value, const QString& call);

    QString check(const QString& call) const { return p_member(call, QStringLiteral("Check")); }
    QString clubCode(const QString& call) const { return p_member(call, QStringLiteral("ClubCode")); }
    QString clubStatus(const QString& call) const { return p_member(call, QStringLiteral("ClubStatus")); }
    QString fieldDayClass(const QString& call) const { return p_member(call, QStringLiteral("FieldDayClass")); }
    QString grid(const QString& call) const { return p_member(call, QStringLiteral("Grid")); }
    QString name(const QString& call) const { return p_member(call, QStringLiteral("Name")); }
    QString power(const QString& call) const { return p_member(call, QStringLiteral("Power")); }
    QString precedence(const QString& call) const { return p_member(call, QStringLiteral("Precedence")); }
    QString cqZone(const QString& call) const { return p_member(call, QStringLiteral("CQZone")); }
    QString ituZone(const QString& call) const { return p_member(call, QStringLiteral("ITUZone")); }
    // The member's value when it is a string; empty otherwise (no entry, no such member).
    QString text(const QString& call, const QString& member) const { return p_member(call, member); }
    QJsonObject info(const QString& call) const;
    QJsonObject entry(const QString& call) const;
    bool hasCall(const QString& call) const;
    int count() const;

    QSet<QString> allCalls() const { return callSet()->asSet(); }
    // The history's calls as one immutable set with its search text. It is made again only
    // after a call was added or the history was emptied or loaded, so asking on every
    // keystroke costs a reference count.
    std::shared_ptr<const CallSet> callSet() const;

    // Exactly two decimal digits.
    static bool stringIsCheck(const QString& text);

protected:
    // Empties the history without touching the file.
    void p_clear();
    // The year a received age counts from.
    virtual int p_yearForAge() const;
    int m_ageYear = 0;  // set around learning a QSO: the QSO's year

    // The members an entry holds as strings of their own, in the order of their names.
    enum class Member : quint8 {
        CQZone, Check, ClubCode, ClubStatus, FieldDayClass, Grid, ITUZone, Name, Power, Precedence
    };
    static constexpr int kMemberCount = 10;
    static QLatin1StringView memberName(Member m);
    static std::optional<Member> memberNamed(QStringView name);

    // A member and the value a QSO gives it; an empty value is skipped. unlessShorter: a value
    // shorter than the one stored does not replace it (a grid square).
    struct LearntField {
        Member member;
        const QString* value;
        bool unlessShorter = false;
    };
    // Makes the call's entry if it has none, and sets each member to its value: one look-up,
    // and a known value costs one string compare.
    void p_learnPrimaryFields(const QString& call, const LearntField* fields, qsizetype count);
    int p_patch();

    // A pass learning on a thread of its own (ExchangeArchiver::learnLog): from p_beginPass
    // until p_endPass on that thread, every use of the history from any other thread waits
    // for the pass first, so none sees the history half learnt. p_waitForPass is that wait.
    void p_beginPass();
    void p_endPass();
    void p_waitForPass() const;
    bool p_isPassThread() const;

private:
    // One call's entry.
    class Entry {
    public:
        Entry() = default;
        Entry(const Entry& other);
        Entry& operator=(const Entry& other);
        Entry(Entry&&) noexcept = default;
        Entry& operator=(Entry&&) noexcept = default;
        // An entry read from the file: an object is kept whole, as read, until split.
        static Entry fromJson(const QJsonValue& value);
        // Moves the string members named by Member of an object as read to strings of their
        // own; done before the first change of one of them, so loading a file costs no more
        // than reading it.
        void split();
        bool isAsRead() const { return m_asRead; }

        bool isObject() const { return !m_notObject; }
        // The entry as a JSON value: the object of all its members, or the value read.
        QJsonValue toJson() const;
        // The member's string; null when the entry does not hold it as a string of its own
        // (an entry as read holds every member in rest).
        const QString* text(Member m) const
        {
            const unsigned b = bit(m);
            return (m_held & b) ? &m_texts[std::popcount(m_held & (b - 1))] : nullptr;
        }
        // Sets the member to a string, wherever it was held before (splits the entry).
        void setText(Member m, const QString& value);
        void removeText(Member m);
        // Makes the entry an empty object when it is not an object; true when it was not.
        bool becomeObject();
        // Members other than those held as strings, in the order the object keeps them.
        QJsonObject rest;
        // Writes the entry as the file holds it at the given depth.
        void appendTo(QByteArray& out, int level) const;

    private:
        static unsigned bit(Member m) { return 1u << unsigned(m); }
        std::unique_ptr<QString[]> m_texts;  // one string a held member, in Member order
        std::unique_ptr<QJsonValue> m_notObject;
        quint16 m_held = 0;  // the held members, a bit each
        bool m_asRead = false;
    };

    QString p_member(const QString& call, const QString& member) const;
    void p_moveAside(const QString& path);
    // Under the write lock, whenever the calls change.
    void p_callsChanged() { ++m_callsGeneration; }

    // Changes come from the main thread; readers (the contest rules) may be on any thread.
    mutable QReadWriteLock m_lock;
    QHash<QString, Entry> m_database;
    quint64 m_callsGeneration = 1;
    mutable QMutex m_callSetLock; // readers share m_lock, so the cached set has a lock of its own
    mutable std::shared_ptr<const CallSet> m_callSet;
    mutable quint64 m_callSetGeneration = 0;
    std::atomic<bool> m_passRunning{false};
    mutable QMutex m_passLock;
    mutable QWaitCondition m_passDone;
    bool m_dirty = false;
    bool m_patchedOnLoad = false;
    QString m_blockedPath;  // a damaged file that could not be moved aside
    QString m_modificationDate;
};

class ExchangeArchiver : public ExchangeDatabase {
    Q_OBJECT
public:
    static ExchangeArchiver& sharedExchangeArchiver();
    // Makes the history what the contest rules read for their guesses.
    static void installAsRulesHistory();

    QString databasePath() const override;

    // Drops the history and, unless "DoNotUseExchangeDatabase" is set, loads the file.
    void possiblyLoadDatabase();
    // Saves when there are unsaved changes (log close, quit).
    bool saveIfDirty() { return !isDirty() || saveDatabase(); }

    // Learns the QSO's received exchange when it is complete and its call valid.
    void update(const TransientQso& q, const ContestRulesBase* rules);
    // update for a QSO these rules judged to count (its exchange is complete): only its call
    // is checked.
    void updateCounted(const TransientQso& q, const ContestRulesBase* rules);
    // Learns each QSO of a log that is not suspect, in order, as update does.
    void updateAll(const QList<PersistentQso>& qsos, const ContestRulesBase* rules);
    // updateAll on the history's own thread: returns at once, and the history is as updateAll
    // leaves it for everything asked of it afterwards, from any thread (each use waits for the
    // pass). The rules are kept until the pass is done.
    void learnLog(QList<PersistentQso> qsos, std::shared_ptr<const ContestRulesBase> rules);
    // updateCounted for each QSO a rescore with these rules judged to count, in order, on the
    // history's own thread as learnLog.
    void learnCounted(LearntQsos counted, std::shared_ptr<const ContestRulesBase> rules);

    // Importers of "LocatorForCall.txt", "RSGBClubCalls.txt" and "IOTA.TXT" in the application folder.
    void importLocatorForCall();
    void importRSGBClubCalls();
    void importIOTA();

    // The club table the club import matches names with: abbreviation → club name.
    static void setClubNames(std::function<QHash<QString, QString>()> provider);

    // Reads a text file in whatever encoding it carries; empty when unreadable.
    static bool readText(const QString& path, QString* text);
    static QStringList separateIntoLines(const QString& text);

private:
    ExchangeArchiver();
    // What judges a call (EntryServices::isValidCall; empty: the built-in check).
    using CallCheck = std::function<bool(const QString&)>;
    // update's learning; counted: the rules found the QSO to count, so its exchange is complete.
    void p_learnOne(const TransientQso& q, const ContestRulesBase* rules, bool counted);
    // The learning of one QSO; fieldDay holds whether the rules are a field day's once asked.
    void p_learn(const TransientQso& q, const ContestRulesBase* rules, std::optional<bool>& fieldDay,
                 const CallCheck& isValidCall, bool counted = false);
    void p_learnAll(const QList<PersistentQso>& qsos, const ContestRulesBase* rules, const CallCheck& isValidCall);
    class UserDefaults* m_store = nullptr;
    // "DoNotUseExchangeDatabase" in m_store, kept up to date by observing it: learning asks
    // for every QSO.
    std::atomic<bool> m_switchedOff{false};
};
