/*
 * Drives the pages of the preferences window: each controller names its page, builds it on demand
 * and carries out what a control must do beyond storing its own setting. The widgets come from
 * PreferencesSettingsPane, which calls back into the controller when the user acts. For a group of
 * three options the page first sets the chosen flag and the controller then clears the others. The
 * buddy controller works on a sorted copy of the shared list and writes changes back to it, and
 * the operating controller also posts a notification with the old and new mode.
 */
#include "ui/preferences/PreferencesPaneControllers.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QWidget>

#include "log/CurrentLogActions.h"
#include "ui/preferences/PreferencesSettingsPane.h"
#include "entry/LogDocumentController.h"
#include "entry/QsoEntryController.h"
#include "log/Log.h"
#include "platform/Logging.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

namespace {
UserDefaults& defaults()
{
    return UserDefaults::standard();
}
} // namespace

PreferencesPaneBase::PreferencesPaneBase(QString identifier, QString titleKey, QString imageName,
                                         QObject* parent)
    : MBPreferencesModule(parent), m_identifier(std::move(identifier)), m_titleKey(std::move(titleKey)),
      m_imageName(std::move(imageName))
{
}

// The weak pointer turns null once the window has destroyed the view, and deleting null does
// nothing, so the view is not deleted twice.
PreferencesPaneBase::~PreferencesPaneBase()
{
    delete m_view.data(); // a view the window does not hold at the moment
}

QString PreferencesPaneBase::title() const
{
    // The localized text of the title key, or the key itself.
    if (m_titleKey == u"OpMode")
        return QCoreApplication::translate("Preferences", "Operating");
    // Qt returns the source text itself when it has no translation, which is how the key serves as
    // the fallback.
    return QCoreApplication::translate("Preferences", m_titleKey.toUtf8().constData());
}

QIcon PreferencesPaneBase::image() const
{
    const QIcon icon(QStringLiteral(":/images/") + m_imageName);
    return icon;
}

QWidget* PreferencesPaneBase::view()
{
    // The page is built on the first request and reused while it lives. If its parent has
    // destroyed it, the pointer is null and a new page is built, which reads the settings afresh.
    if (!m_view)
        m_view = makeView();
    return m_view.data();
}

// The flag at the tag is left as it is, not set, so the caller must have made it true before. With
// tag 1 the flags 0 and 2 become false.
void keepOneOfThree(const QStringList& keys, int tag)
{
    if (tag < 0 || tag >= keys.size())
        return;
    for (int i = 0; i < keys.size(); ++i)
        if (i != tag)
            defaults().setBool(keys.at(i), false);
}

// ---- New Log -------------------------------------------------------------------------------------

PreferencesNewLogViewController::PreferencesNewLogViewController(QObject* parent)
    : PreferencesPaneBase(QStringLiteral("NewLogPreferences"), QStringLiteral("New Log"),
                          QStringLiteral("PreferencesNewLogIcon"), parent)
{
}

QWidget* PreferencesNewLogViewController::makeView()
{
    return PreferencesSettingsPane::makeNewLogPane(this);
}

// ---- Activities ----------------------------------------------------------------------------------

PreferencesActivitiesViewController::PreferencesActivitiesViewController(QObject* parent)
    : PreferencesPaneBase(QStringLiteral("ActivityPreferences"), QStringLiteral("Activities"),
                          QStringLiteral("PreferencesActivitiesIcon"), parent)
{
    // Fills the list before a page exists, so the table has its rows when it is first built;
    // nothing is connected yet to hear the signal.
    rearrange();
}

// Takes a fresh sorted copy of the shared list, whose own order stays as it is. The stable sort
// keeps calls that differ only in case in their shared order.
void PreferencesActivitiesViewController::rearrange()
{
    m_arranged = Buddies::sharedInstance().buddyArray();
    std::stable_sort(m_arranged.begin(), m_arranged.end(), [](const Buddy& a, const Buddy& b) {
        return a.call.compare(b.call, Qt::CaseInsensitive) < 0;
    });
    // Cleared before the signal, because the table reads editingRow() while it reloads and would
    // otherwise open an editor.
    m_editingRow = -1;
    emit buddiesRearranged();
}

// Puts the new entry at the front of both lists without sorting, so it stays on top while its call
// is typed. The editing row is set before the signal so that the reloading table opens that row
// for editing.
void PreferencesActivitiesViewController::addNewBuddy()
{
    const Buddy fresh{QStringLiteral("New Buddy")};
    Buddies::sharedInstance().insertBuddy(0, fresh);
    m_arranged.prepend(fresh);
    m_editingRow = 0;
    emit buddiesRearranged();
}

// A row of the sorted copy is not an index of the shared list: with shared Bb, Aa the table shows
// Aa, Bb, and row 0 is index 1. The entry is therefore found by value, which works only while the
// copy still holds the old call, so the copy is changed last. The row keeps its place until the
// next rearrange().
void PreferencesActivitiesViewController::setBuddyCall(int row, const QString& call)
{
    if (row < 0 || row >= m_arranged.size())
        return;
    const QList<Buddy> all = Buddies::sharedInstance().buddyArray();
    const int index = int(all.indexOf(m_arranged.at(row)));
    if (index >= 0)
        Buddies::sharedInstance().setCall(index, call);
    m_arranged[row].call = call;
    m_editingRow = -1;
}

// Looks the buddy up by value in the shared list, removes at most one entry, then rebuilds the
// sorted copy. The rebuild also moves calls edited earlier to their sorted place.
void PreferencesActivitiesViewController::remove(int selectedRow)
{
    if (selectedRow < 0 || selectedRow >= m_arranged.size())
        return;
    const Buddy buddy = m_arranged.at(selectedRow);
    // The buddy list writes "Removing buddy with call ..." itself.
    const int index = int(Buddies::sharedInstance().buddyArray().indexOf(buddy));
    if (index >= 0)
        Buddies::sharedInstance().removeBuddy(index);
    rearrange();
}

void PreferencesActivitiesViewController::changePounceFrequencySideEffect(int tag)
{
    // The order of these keys must match the buttons in makeActivitiesPane, since the tag is the
    // button's position.
    keepOneOfThree({QStringLiteral("PounceFrequencyChangeSideEffectCreateActivity"),
                    QStringLiteral("PounceFrequencyChangeSideEffectGrabActivity"),
                    QStringLiteral("PounceFrequencyChangeSideEffectNone")},
                   tag);
}

QWidget* PreferencesActivitiesViewController::makeView()
{
    return PreferencesSettingsPane::makeActivitiesPane(this);
}

// ---- DX Cluster ----------------------------------------------------------------------------------

PreferencesDXClusterViewController::PreferencesDXClusterViewController(QObject* parent)
    : PreferencesPaneBase(QStringLiteral("DXClusterPreferences"), QStringLiteral("DX Cluster"),
                          QStringLiteral("PreferencesDXClusterIcon"), parent)
{
}

void PreferencesDXClusterViewController::changeSpotModeGuessing(int tag)
{
    // The same order as the buttons in makeDXClusterPane; a different order would clear the flag
    // just chosen.
    keepOneOfThree({QStringLiteral("SpotModeGuessingPhoneSubBand"), QStringLiteral("SpotModeGuessingCW"),
                    QStringLiteral("SpotModeGuessingSSB")},
                   tag);
}

QWidget* PreferencesDXClusterViewController::makeView()
{
    return PreferencesSettingsPane::makeDXClusterPane(this);
}

// ---- Logging -------------------------------------------------------------------------------------

PreferencesLoggingViewController::PreferencesLoggingViewController(QObject* parent)
    : PreferencesPaneBase(QStringLiteral("LoggingPreferences"), QStringLiteral("Logging"),
                          QStringLiteral("PreferencesLoggingIcon"), parent)
{
}

// The check box stores its flag before calling this. Without a current operating position nothing
// happens, and a missing run or pounce line is skipped.
void PreferencesLoggingViewController::changeHideSentReport()
{
    // The lines are laid out again; what is typed in them stays.
    if (OperatingPosition* position = LogDocumentController::shared().currentPosition())
        for (QsoEntryController* line : {position->entryControllerForRun(), position->entryControllerForPounce()})
            if (line)
                line->configureEntryFields();
}

QWidget* PreferencesLoggingViewController::makeView()
{
    return PreferencesSettingsPane::makeLoggingPane(this);
}

// ---- Messages ------------------------------------------------------------------------------------

PreferencesMessagesViewController::PreferencesMessagesViewController(QObject* parent)
    : PreferencesPaneBase(QStringLiteral("MessagesPreferences"), QStringLiteral("Messages"),
                          QStringLiteral("PreferencesMessagesIcon"), parent)
{
}

QWidget* PreferencesMessagesViewController::makeView()
{
    return PreferencesSettingsPane::makeMessagesPane(this);
}

// ---- Operating -----------------------------------------------------------------------------------

PreferencesOperatingViewController::PreferencesOperatingViewController(QObject* parent)
    : PreferencesPaneBase(QStringLiteral("OperatingPreferences"), QStringLiteral("OpMode"),
                          QStringLiteral("PreferencesOpModeIcon"), parent)
{
}

void PreferencesOperatingViewController::didChangeOperatingMode(int tag)
{
    // Only the three operating modes exist; a stored 3 would have to be repaired later.
    if (tag < 0 || tag > 2)
        return;
    // Read before the next line overwrites it, since the notification reports both modes. Choosing
    // the mode already in force is announced too, with equal values.
    const qint64 old = defaults().integer(QStringLiteral("RadioConfiguration"));
    defaults().setInteger(QStringLiteral("RadioConfiguration"), tag);
    m_selectedTab = tag;
    emit tabSelected(tag);
    // RadioConfiguration already holds the new mode here, while the other two flags are cleared
    // only after the post; an observer can rely on newOpMode.
    NotificationCenter::defaultCenter().post(
        kNotification, this, {{QStringLiteral("oldOpMode"), old}, {QStringLiteral("newOpMode"), tag}});
    keepOneOfThree({QStringLiteral("OperatingMode2T2R"), QStringLiteral("OperatingMode1T1R"),
                    QStringLiteral("OperatingMode1T2R")},
                   tag);
}

// Brings the tab in line with the stored mode each time the page is about to show. The index is
// also remembered, so a page built later opens on the right tab; a stored value outside 0 to 2
// leaves the tab alone.
void PreferencesOperatingViewController::willBeDisplayed()
{
    const int index = int(defaults().integer(QStringLiteral("RadioConfiguration")));
    if (index >= 0 && index <= 2) {
        m_selectedTab = index;
        emit tabSelected(index);
    }
}

QWidget* PreferencesOperatingViewController::makeView()
{
    return PreferencesSettingsPane::makeOperatingPane(this);
}
