#pragma once
// The six panes of the preferences window and the behaviour their controls cannot express
// through a plain setting: groups of three exclusive options, the operating mode and its
// notification, the buddy table and the re-configuration of the entry lines.
#include <atomic>
#include <QList>
#include <QPointer>
#include <QStringList>

#include "ui/preferences/PreferencesController.h"
#include "entry/Buddies.h"

class PreferencesPaneBase : public MBPreferencesModule {
    Q_OBJECT
public:
    PreferencesPaneBase(QString identifier, QString titleKey, QString imageName, QObject* parent = nullptr);
    ~PreferencesPaneBase() override;
    QString identifier() const override { return m_identifier; }
    QString title() const override;
    QIcon image() const override;
    QWidget* view() override;

protected:
    virtual QWidget* makeView() = 0;

private:
    QString m_identifier, m_titleKey, m_imageName;
    QPointer<QWidget> m_view;
};

// Keeps one flag of a group of three and clears the other two; any other tag changes nothing.
void keepOneOfThree(const QStringList& keys, int tag);

class PreferencesNewLogViewController : public PreferencesPaneBase {
    Q_OBJECT
public:
    explicit PreferencesNewLogViewController(QObject* parent = nullptr);

protected:
    QWidget* makeView() override;
};

class PreferencesActivitiesViewController : public PreferencesPaneBase {
    Q_OBJECT
public:
    explicit PreferencesActivitiesViewController(QObject* parent = nullptr);

    // The buddy table: the shared list sorted by call without regard to case, a new buddy first.
    QList<Buddy> arrangedBuddies() const { return m_arranged; }
    int editingRow() const { return m_editingRow; }
    void addNewBuddy();
    void setBuddyCall(int row, const QString& call);
    void remove(int selectedRow); // -1: nothing selected
    void rearrange();
    void changePounceFrequencySideEffect(int tag);

signals:
    void buddiesRearranged();

protected:
    QWidget* makeView() override;

private:
    QList<Buddy> m_arranged;
    int m_editingRow = -1;
};

class PreferencesDXClusterViewController : public PreferencesPaneBase {
    Q_OBJECT
public:
    explicit PreferencesDXClusterViewController(QObject* parent = nullptr);
    void changeSpotModeGuessing(int tag);

protected:
    QWidget* makeView() override;
};

class PreferencesLoggingViewController : public PreferencesPaneBase {
    Q_OBJECT
public:
    explicit PreferencesLoggingViewController(QObject* parent = nullptr);
    // "HideSentReportField" or "HideReceivedReportField" changed: the current log's entry lines
    // are laid out again at once.
    void changeHideSentReport();

protected:
    QWidget* makeView() override;
};

class PreferencesMessagesViewController : public PreferencesPaneBase {
    Q_OBJECT
public:
    explicit PreferencesMessagesViewController(QObject* parent = nullptr);

protected:
    QWidget* makeView() override;
};

class PreferencesOperatingViewController : public PreferencesPaneBase {
    Q_OBJECT
public:
    static inline const QString kNotification = QStringLiteral("OperatingModeDidChangeNotification");

    explicit PreferencesOperatingViewController(QObject* parent = nullptr);

    // Tags 0 (2T2R), 1 (one radio) and 2 (1T2R) are stored and announced; any other tag is
    // refused: nothing is stored or posted.
    void didChangeOperatingMode(int tag);
    void willBeDisplayed() override;
    int selectedTab() const { return m_selectedTab; }
    bool practiceEnabled() const { return m_practiceEnabled.load(); }
    void setPracticeEnabled(bool on) { m_practiceEnabled.store(on); }

signals:
    void tabSelected(int index);

protected:
    QWidget* makeView() override;

private:
    int m_selectedTab = 0;
    std::atomic<bool> m_practiceEnabled{false};
};
