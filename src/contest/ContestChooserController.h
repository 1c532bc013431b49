#pragma once
// The choice of a contest by display name, grouped as the catalogue groups them: the menu the
// chooser window shows, the current choice and the two ways out. "Cancel" after cancelling.
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

class ContestChooserController {
public:
    static constexpr const char* kCancel = "Cancel";
    static constexpr const char* kDefaultContest = "CQ World Wide DX Contest CW";

    struct MenuGroup {
        QString title;
        QStringList contestNames;
    };

    // windowName: "ContestChooser" (new log) or "ChangeRulesChooser" (change of rules).
    explicit ContestChooserController(const QString& windowName = QStringLiteral("ContestChooser"));

    QString windowName() const { return m_windowName; }
    // Builds the menu from the catalogue and starts the choice at the default contest.
    void windowDidLoad();
    // The first item ("Contest Names") and one group per catalogue group, in order.
    QString menuTitle() const { return QStringLiteral("Contest Names"); }
    const QList<MenuGroup>& menuGroups() const { return m_groups; }

    void changeContestName(const QString& itemTitle);
    void endContestChooser() { m_ended = true; }
    void cancelContestChooser();
    bool isEnded() const { return m_ended; }

    // Whether the program has the contest's own rules; without them a new log for it logs with
    // General Logging rules. The menu marks such contests.
    static bool rulesAreBuilt(const QString& contestName);
    static QString menuItemTitle(const QString& contestName);

    QString selectedContestName() const;
    void setSelectedContestName(const QString& name);
    QString unrecognizedContestName() const;
    void setUnrecognizedContestName(const QString& name);

private:
    QString m_windowName;
    QList<MenuGroup> m_groups;
    mutable QMutex m_mutex;
    QString m_selected;
    QString m_unrecognized;
    bool m_ended = false;
};
