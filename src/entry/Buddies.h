#pragma once
// The operator's buddy calls ("MyBuddyCalls"). A trailing "*" matches every call that
// begins with the text before it. The list is stored after every change.
#include <QObject>
#include <QString>
#include <QStringList>

struct Buddy {
    QString call = QStringLiteral("new buddy");
    bool operator==(const Buddy& o) const { return call == o.call; }
};
inline size_t qHash(const Buddy& b, size_t seed = 0) { return qHash(b.call, seed); }

class Buddies : public QObject {
    Q_OBJECT
public:
    static Buddies& sharedInstance();

    QList<Buddy> buddyArray() const { return m_buddies; }
    // Replaces the list (the preferences' table) and stores it.
    void setBuddyArray(const QList<Buddy>& buddies);
    void insertBuddy(int row, const Buddy& buddy);
    void removeBuddy(int row);
    void setCall(int row, const QString& call);
    QStringList buddyCallArray() const;

    // Case does not count.
    bool isBuddy(const QString& call) const;

    // Stores the list: every row but the ones still called "New Buddy" (in any case).
    void save();
    void quit() { save(); }

    // Reads the list from the settings again (tests, a changed profile).
    void reload();

signals:
    void buddiesChanged();

private:
    Buddies();
    void p_rebuildMatchers();

    QList<Buddy> m_buddies;
    QStringList m_exact;     // upper-cased calls
    QStringList m_prefixes;  // upper-cased texts before a trailing "*"
    bool m_saving = false;
    class UserDefaults* m_store = nullptr;
};
