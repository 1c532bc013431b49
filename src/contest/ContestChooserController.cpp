/*
 * Holds the contest menu and the current choice for a chooser window. windowDidLoad has to run
 * before the menu groups are read, and it also resets the choice to the default. The mutex guards
 * just the selected and unrecognized names; the groups and the ended flag are unprotected.
 */
#include "contest/ContestChooserController.h"

#include "contest/ContestInformation.h"

ContestChooserController::ContestChooserController(const QString& windowName) : m_windowName(windowName) {}

void ContestChooserController::windowDidLoad()
{
    m_groups.clear();
    for (const QString& group : ContestInformation::sortedGroupNames())
        m_groups.append({group, ContestInformation::sortedContestNamesForGroup(group)});
    setSelectedContestName(QString::fromLatin1(kDefaultContest));
}

bool ContestChooserController::rulesAreBuilt(const QString& contestName)
{
    return ContestInformation::rulesClassForContestName(contestName) != nullptr;
}

QString ContestChooserController::menuItemTitle(const QString& contestName)
{
    return rulesAreBuilt(contestName) ? contestName
                                      : contestName + QStringLiteral(" (rules not built yet: General Logging)");
}

void ContestChooserController::changeContestName(const QString& itemTitle)
{
    setSelectedContestName(itemTitle);
}

void ContestChooserController::cancelContestChooser()
{
    // The choice turns to "Cancel" before the end is flagged, so the contest picked earlier is not
    // left as the result.
    setSelectedContestName(QString::fromLatin1(kCancel));
    m_ended = true;
}

QString ContestChooserController::selectedContestName() const
{
    QMutexLocker lock(&m_mutex);
    return m_selected;
}

void ContestChooserController::setSelectedContestName(const QString& name)
{
    // QMutex is not recursive, so a method already holding the lock must not call this one.
    QMutexLocker lock(&m_mutex);
    m_selected = name;
}

QString ContestChooserController::unrecognizedContestName() const
{
    QMutexLocker lock(&m_mutex);
    return m_unrecognized;
}

void ContestChooserController::setUnrecognizedContestName(const QString& name)
{
    QMutexLocker lock(&m_mutex);
    m_unrecognized = name;
}
