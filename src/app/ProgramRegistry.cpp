/*
 * Keeps, for each program point, a list of functions that run() later calls with the caller's info
 * map. Components reach the lists through at(), directly or through addComponent, which turns one
 * device-like object into four entries. A mutex guards the table itself, but registered work is
 * called with the mutex released, so it may use the registry again. The work runs on the thread
 * that calls run(), one function after another.
 */
#include "app/ProgramRegistry.h"

#include <QMutexLocker>

#include "platform/ExternalDevice.h"

ProgramRegistry& ProgramRegistry::shared()
{
    // Made on first use. The constructor is private, so other classes share this one instance
    // rather than making their own.
    static ProgramRegistry registry;
    return registry;
}

void ProgramRegistry::at(ProgramPoint point, Work work)
{
    // Empty functions are dropped here, so run() can call what it finds without a test and
    // workCount() counts only callable work.
    if (!work)
        return;
    QMutexLocker lock(&m_mutex);
    // The enumerator's integer value is the hash key. The first registration at a point creates
    // its list, and appending keeps the order of registration. Nothing looks for duplicates: work
    // added twice runs twice.
    m_work[int(point)].append(std::move(work));
}

void ProgramRegistry::addComponent(std::shared_ptr<ExternalDevice> component, ProgramPoint launchAt,
                                   ProgramPoint quitAt)
{
    // A null component adds nothing, so the functions below can use the pointer without a test.
    if (!component)
        return;
    // Each function holds its own shared pointer, so the component lives at least until the
    // registrations are cleared, even if the caller lets go of it. Quit work runs in registration
    // order too, not in reverse: components A then B at the same points launch as A, B and quit as
    // A, B.
    at(launchAt, [component](const QVariantMap&) { component->launch(); });
    at(quitAt, [component](const QVariantMap&) { component->quit(); });
    at(ProgramPoint::Sleep, [component](const QVariantMap&) { component->sleep(); });
    at(ProgramPoint::Wake, [component](const QVariantMap&) { component->awake(); });
}

void ProgramRegistry::run(ProgramPoint point, const QVariantMap& info) const
{
    QList<Work> work;
    {
        QMutexLocker lock(&m_mutex);
        // The list is copied under the lock and run after its release. QMutex is not recursive by
        // default, so work calling at() with the lock held would deadlock. The copy also fixes
        // what runs now: with two entries, an entry added by the first makes the list three long,
        // but this pass still ends after two.
        work = m_work.value(int(point));
    }
    for (const Work& w : std::as_const(work))
        w(info);
}

int ProgramRegistry::workCount(ProgramPoint point) const
{
    QMutexLocker lock(&m_mutex);
    // value() gives an empty list for a point without work, so the count is 0 and no entry is
    // created by asking.
    return int(m_work.value(int(point)).size());
}

void ProgramRegistry::clear()
{
    QMutexLocker lock(&m_mutex);
    // A run() already under way finishes from its own copy; only later runs see the empty table.
    m_work.clear();
}

QString programPointName(ProgramPoint point)
{
    // There is no default case, so compilers that check enum switches can warn when a new point
    // has no name here.
    switch (point) {
    case ProgramPoint::SharedPartials: return QStringLiteral("sharedPartials");
    case ProgramPoint::SetupPreferences: return QStringLiteral("setupPreferences");
    case ProgramPoint::PossiblyChangeShortcuts: return QStringLiteral("possiblyChangeShortcuts");
    case ProgramPoint::MyCallDidChange: return QStringLiteral("myCallDidChange");
    case ProgramPoint::ExternalDevices: return QStringLiteral("externalDevices");
    case ProgramPoint::ConfigureSerialPorts: return QStringLiteral("configureSerialPorts");
    case ProgramPoint::UpdateMenuItemTitles: return QStringLiteral("updateMenuItemTitles");
    case ProgramPoint::ObserveOperatingMode: return QStringLiteral("observeOperatingMode");
    case ProgramPoint::SpeechSynthesizer: return QStringLiteral("speechSynthesizer");
    case ProgramPoint::EmitVersionInformation: return QStringLiteral("emitVersionInformation");
    case ProgramPoint::ObserveSleepAndWake: return QStringLiteral("observeSleepAndWake");
    case ProgramPoint::ReenableDevices: return QStringLiteral("reenableDevices");
    case ProgramPoint::PossiblyStartLocationManager: return QStringLiteral("possiblyStartLocationManager");
    case ProgramPoint::ScheduleSelectDefaultAntennas: return QStringLiteral("scheduleSelectDefaultAntennas");
    case ProgramPoint::AddObservers: return QStringLiteral("addObservers");
    case ProgramPoint::EstablishSerialPortObservers: return QStringLiteral("establishSerialPortObservers");
    case ProgramPoint::PostScoreTimer: return QStringLiteral("postScoreTimer");
    case ProgramPoint::PossiblyInstantiateVoiceKeyer: return QStringLiteral("possiblyInstantiateVoiceKeyer");
    case ProgramPoint::GettingStarted: return QStringLiteral("gettingStarted");
    case ProgramPoint::SharedContestInformation: return QStringLiteral("sharedContestInformation");
    case ProgramPoint::ScheduleMakeCurrentLogKey: return QStringLiteral("scheduleMakeCurrentLogKey");
    case ProgramPoint::PrepareCurrentLogToClose: return QStringLiteral("prepareCurrentLogToClose");
    case ProgramPoint::StopAudioRecorder: return QStringLiteral("stopAudioRecorder");
    case ProgramPoint::InvalidatePostScoreTimer: return QStringLiteral("invalidatePostScoreTimer");
    case ProgramPoint::PracticeOff: return QStringLiteral("practiceOff");
    case ProgramPoint::SaveVisibilityStates: return QStringLiteral("saveVisibilityStates");
    case ProgramPoint::BuddiesQuit: return QStringLiteral("buddiesQuit");
    case ProgramPoint::Sleep: return QStringLiteral("sleep");
    case ProgramPoint::Wake: return QStringLiteral("wake");
    case ProgramPoint::DoPostScore: return QStringLiteral("doPostScore");
    case ProgramPoint::SelectDefaultAntennas: return QStringLiteral("selectDefaultAntennas");
    case ProgramPoint::MakeCurrentLogKey: return QStringLiteral("makeCurrentLogKey");
    case ProgramPoint::OperatingModeDidChange: return QStringLiteral("operatingModeDidChange");
    case ProgramPoint::QtcWindowDidBecomeMain: return QStringLiteral("qtcWindowDidBecomeMain");
    case ProgramPoint::QtcWindowDidResignMain: return QStringLiteral("qtcWindowDidResignMain");
    case ProgramPoint::CurrentLogDidChange: return QStringLiteral("currentLogDidChange");
    case ProgramPoint::Cancel: return QStringLiteral("cancel");
    case ProgramPoint::ShowPreferences: return QStringLiteral("showPreferences");
    case ProgramPoint::ShowSentExchangeEditor: return QStringLiteral("showSentExchangeEditor");
    case ProgramPoint::ShowTextDecodePanel: return QStringLiteral("showTextDecodePanel");
    }
    // Reached only by a value outside the enumerators; the result is then a null string.
    return {};
}
