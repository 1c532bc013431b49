// What a radio's frequency and mode changes do to the operating position's two entry lines: which line takes
// them in each station configuration, the transmit offset, the status refresh after a band
// change, and the search-and-pounce side effects with the band maps.
#include <QLoggingCategory>

#include "bandmap/BandActivityStore.h"
#include "entry/EntryFields.h"
#include "entry/OperatingPosition.h"
#include "entry/QsoEntryController.h"
#include "log/Log.h"
#include "platform/UserDefaults.h"

Q_LOGGING_CATEGORY(lcLogRadio, "quorvellogger.log.radio")

namespace {
qint64 configuration()
{
    return UserDefaults::standard().integer(QStringLiteral("RadioConfiguration"));
}
bool setting(const char* key)
{
    return UserDefaults::standard().boolean(QLatin1String(key));
}
qint64 tolerance()
{
    return UserDefaults::standard().integer(QStringLiteral("FrequencyMatchingTolerance"));
}
// The values are unsigned, so the smaller is always subtracted from the larger: 14000000 and
// 14000300 are 300 apart in either order, where a plain a - b could wrap to a huge number.
quint64 distance(quint64 a, quint64 b)
{
    return a > b ? a - b : b - a;
}
// The 2T2R role of a radio: 1 while it searches and pounces.
qint64 subModeForRadio(int radio)
{
    return UserDefaults::standard().integer(radio == 0 ? QStringLiteral("Radio1Submode")
                                                       : QStringLiteral("Radio2Submode"));
}
} // namespace

// In configuration 0 each radio has its own line, radio 0 run and radio 1 pounce. Otherwise only
// radio 0 counts, and its frequency goes to the line with the transmit focus.
void OperatingPosition::radioMainReceiveFrequencyDidChange(quint64 hz, int radio)
{
    const qint64 config = configuration();
    if (config == 0) {
        QsoEntryController* line = radio == 0 ? m_run : m_pounce;
        line->qso().mainReceiveFrequency = hz;
        line->updateTransmitFrequencyOffset();
        // Here either line may be the searching one, since the role belongs to the radio. In the
        // other configurations the side effects apply only while the transmit focus is on pounce.
        if (subModeForRadio(radio) == 1)
            handleMainReceiveFrequencyChangeInPounceMode(hz, line);
        return;
    }
    if (radio != 0)
        return;
    QsoEntryController* focused = entryControllerWithTransmitFocus();
    QsoEntryController* other = focused == m_run ? m_pounce : m_run;
    if (!focused)
        return;
    focused->qso().mainReceiveFrequency = hz;
    focused->updateTransmitFrequencyOffset();
    // A line that has no frequency yet starts out with this one; once it has its own, tuning the
    // other line no longer changes it.
    if (other->qso().mainReceiveFrequency == 0) {
        other->qso().mainReceiveFrequency = hz;
        emit other->frequenciesChanged();
    }
    if (m_transmitFocus == 1)
        handleMainReceiveFrequencyChangeInPounceMode(hz, m_pounce);
}

// Acts on at most one of the two settings: creating an activity is tested first and so wins over
// grabbing one. With neither set, the cached frequency is dropped.
void OperatingPosition::handleMainReceiveFrequencyChangeInPounceMode(quint64 hz, QsoEntryController* line)
{
    if (setting("PounceFrequencyChangeSideEffectCreateActivity")) {
        const bool filled = !line->qso().receivedExchange.isWiped();
        if (filled && line->receiveFrequencyCache != 0) {
            // Measured from the cached frequency, which stays put while the station is kept, so
            // many small steps add up. With a tolerance of 100 and 14025000 cached, 14025080 keeps
            // the entry and 14025150 ends it. A negative tolerance counts as 0.
            if (distance(hz, line->receiveFrequencyCache) <= quint64(qMax<qint64>(0, tolerance())))
                return; // still on the station
            const TransientQso left = line->qso();
            BandActivityStore::shared().createActivityWithQso(left);
            line->wipe();
            line->receiveFrequencyCache = 0;
            return;
        }
        // With an empty line, or no cached frequency, the latest frequency becomes the reference
        // for later changes.
        line->receiveFrequencyCache = hz;
        return;
    }
    if (setting("PounceFrequencyChangeSideEffectGrabActivity")) {
        autofillPounceWithNearestActivity(hz, line, true);
        return;
    }
    line->receiveFrequencyCache = 0;
}

// The sub receiver feeds the pounce line only in configuration 2 and while run has the transmit
// focus; at other times its changes are ignored.
void OperatingPosition::radioSubReceiveFrequencyDidChange(quint64 hz, int radio)
{
    if (radio == 1 || configuration() != 2 || m_transmitFocus != 0)
        return;
    QsoEntryController* pounce = m_pounce;
    pounce->qso().mainReceiveFrequency = hz;
    // The transmit frequency is set to the same value, so a split held by the pounce line ends
    // when the sub receiver is tuned.
    pounce->qso().setTransmitFrequency(hz);
    pounce->qso().subReceiveFrequency = hz;
    pounce->updateTransmitFrequencyOffset();
    if (setting("PounceFrequencyChangeSideEffectCreateActivity")) {
        // While the line is empty the reference follows the tuning; once it is filled, the
        // reference stays where the station was entered until the dial leaves the tolerance.
        if (pounce->qso().receivedExchange.isWiped()) {
            pounce->subReceiveFrequencyCache = hz;
        } else if (distance(hz, pounce->subReceiveFrequencyCache) <= quint64(qMax<qint64>(0, tolerance()))) {
            return;
        } else {
            // The station stays where it was heard.
            TransientQso left = pounce->qso();
            // The entry's own frequencies were already overwritten with hz at the top, so the old
            // one has to come from the cache. Heard on 14025000 and tuned away to 14030000, the
            // station is stored at 14025000 and the cache moves to 14030000.
            left.mainReceiveFrequency = pounce->subReceiveFrequencyCache;
            left.setTransmitFrequency(pounce->subReceiveFrequencyCache);
            BandActivityStore::shared().createActivityWithQso(left);
            pounce->wipe();
            pounce->subReceiveFrequencyCache = hz;
        }
        return;
    }
    if (setting("PounceFrequencyChangeSideEffectGrabActivity")) {
        // Passing false fills the pounce line but leaves both focuses alone, so listening on the
        // sub receiver does not take the transmitter from run. The main receiver's path passes
        // true.
        autofillPounceWithNearestActivity(hz, pounce, false);
        return;
    }
    pounce->subReceiveFrequencyCache = hz;
}

void OperatingPosition::autofillPounceWithNearestActivity(quint64 hz, QsoEntryController* line, bool grab)
{
    const QList<Activity> near = BandActivityStore::shared().activitiesNearFrequency(hz, tolerance());
    // With no activity within the tolerance, a line that holds a call is wiped; one without a call
    // is left as it is.
    if (near.isEmpty()) {
        if (!line->qso().receivedExchange.call().isEmpty())
            line->wipe();
        return;
    }
    if (!line->qso().receivedExchange.isWiped())
        return; // the operator's own entry is left alone
    const TransientQso entry = near.first(); // the entry's QSO
    definePounceQso(entry, grab);
    m_log.window().updatePassInformation(entry);
}

// Puts an activity's QSO into the pounce line and, if grab is set, gives that line both focuses.
// In configuration 0 only the cached frequency is set.
void OperatingPosition::definePounceQso(const TransientQso& entry, bool grab)
{
    m_pounce->receiveFrequencyCache = entry.mainReceiveFrequency;
    const qint64 config = configuration();
    if (config == 0)
        return;
    // Starts from the line's present QSO, so everything apart from the received exchange and the
    // two frequencies is kept.
    TransientQso q = m_pounce->qso();
    q.receivedExchange = entry.receivedExchange;
    q.mainReceiveFrequency = entry.mainReceiveFrequency;
    // An activity without a transmit frequency counts as simplex: receiving on 14025000 with 0 for
    // transmit gives 14025000 for both.
    q.setTransmitFrequency(entry.transmitFrequency() ? entry.transmitFrequency() : entry.mainReceiveFrequency);
    m_pounce->changeToQso(q);
    if (!grab)
        return;
    // In configuration 2 the focus change is enclosed by two notifications, true before and false
    // after. The focus is set directly and not through p_transmitSide, so no retune is ordered.
    if (config == 2)
        post1T2RSwapNotification(1, true);
    setTransmitFocus(1);
    setKeyboardFocus(1);
    if (config == 2)
        post1T2RSwapNotification(1, false);
}

// Routes the frequency like the receive side: by radio in configuration 0, otherwise from radio 0
// to the line with the transmit focus. The other line takes it only if its own transmit frequency
// is still 0.
void OperatingPosition::radioTransmitFrequencyDidChange(quint64 hz, int oldBand, int newBand, int radio)
{
    const qint64 config = configuration();
    if (config == 0) {
        if (radio == 0 || radio == 1) {
            QsoEntryController* line = radio == 0 ? m_run : m_pounce;
            line->qso().setTransmitFrequency(hz);
            line->updateTransmitFrequencyOffset();
        } else {
            qCWarning(lcLogRadio, "%s Unknown whichRadio: %ld", Q_FUNC_INFO, long(radio));
        }
    } else if (radio == 0) {
        QsoEntryController* focused = entryControllerWithTransmitFocus();
        QsoEntryController* other = focused == m_run ? m_pounce : m_run;
        if (focused) {
            focused->qso().setTransmitFrequency(hz);
            focused->updateTransmitFrequencyOffset();
            if (other->qso().transmitFrequency() == 0) {
                other->qso().setTransmitFrequency(hz);
                emit other->frequenciesChanged();
            }
        }
    }
    // Dupe and multiplier status depend on the band.
    if (oldBand != newBand) {
        m_run->updateEntryStatus();
        m_pounce->updateEntryStatus();
    }
}

void OperatingPosition::radioModeDidChange(int radioMode, int radio)
{
    const int mode = EntryModes::qsoModeFromRadioMode(radioMode);
    const qint64 config = configuration();
    if (config == 0) {
        if (radio != 0 && radio != 1) {
            qCWarning(lcLogRadio, "%s Unknown whichRadio: %ld", Q_FUNC_INFO, long(radio));
            return;
        }
        (radio == 0 ? m_run : m_pounce)->changeRadioMode(mode);
        return;
    }
    // Configurations 1 and 2 have one transmitting radio, so mode changes from any radio but 0 are
    // dropped.
    if ((config != 1 && config != 2) || radio != 0)
        return;
    QsoEntryController* focused = entryControllerWithTransmitFocus();
    if (!focused)
        return;
    // Must come first, because the other line below may take its mode from this one's QSO.
    focused->changeRadioMode(mode);
    QsoEntryController* other = focused == m_run ? m_pounce : m_run;
    // Only a line whose mode still reads "NS" takes over the focused line's mode; with any other
    // value it keeps its own. The mode name is set first and then converted back, so that the
    // change also passes through changeRadioMode.
    if (other->qso().mode() == u"NS") {
        other->qso().setModeKeepingReports(focused->qso().mode());
        other->changeRadioMode(EntryModes::qsoModeFromQsoModeName(focused->qso().mode()));
    }
}
