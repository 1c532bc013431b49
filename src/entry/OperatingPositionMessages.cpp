// The values message texts take from the operating position: his call, report, serial, QSY
// frequency, fields of the entry or the last QSO, and the stacked calls.
#include "entry/OperatingPosition.h"

#include "entry/QsoEntryController.h"
#include "log/Log.h"
#include "platform/Error.h"
#include "platform/UserDefaults.h"

namespace {
UserDefaults& settings()
{
    return UserDefaults::standard();
}
} // namespace

// Falls back to the previous QSO for the transmit focus when the line has no call, so a message
// can still name the station after its entry has been wiped. Without such a QSO the result is
// empty.
QString OperatingPosition::hisCallToSend() const
{
    if (QsoEntryController* e = entryControllerWithTransmitFocus(); e && !e->hisCall().isEmpty())
        return e->hisCall();
    if (const PersistentQso* q = m_log.previousQso(m_transmitFocus))
        return q->receivedExchange.call();
    return {};
}

QString OperatingPosition::reportToSend() const
{
    QsoEntryController* e = entryControllerWithTransmitFocus();
    return e ? e->sentReportString() : QString();
}

// Only looks the number up and reserves nothing; defineSentSerial does that. With 58 as the next
// number and 57 sent in the previous QSO, a wiped entry yields 57, so the number just given can be
// repeated, while an entry in progress without a serial yields 58.
QString OperatingPosition::serialNumberToSend() const
{
    QString serial;
    if (QsoEntryController* e = entryControllerWithTransmitFocus()) {
        serial = e->qso().sentExchange.serial();
        if (e->qso().receivedExchange.isWiped())
            if (const PersistentQso* q = m_log.previousQso(m_transmitFocus))
                serial = q->sentExchange.serial();
    }
    return serial.isEmpty() ? QString::number(m_log.summary().nextSerialNumber) : serial;
}

// Fixes the next number in the transmitting line's entry and counts the log's counter up: with 58
// next, the entry gets "58" and the summary 59. An entry that already has a serial is left alone,
// so sending again uses up no further number.
void OperatingPosition::defineSentSerial()
{
    QsoEntryController* e = entryControllerWithTransmitFocus();
    if (!e || !e->qso().sentExchange.serial().isEmpty())
        return;
    // A local copy; the raised counter reaches the log only through setSummary.
    Summary s = m_log.summary();
    e->qso().sentExchange.setSerial(QString::number(s.nextSerialNumber));
    s.nextSerialNumber += 1;
    QLError error;
    if (!m_log.setSummary(s, &error))
        qWarning("%s", qPrintable(error.description));
    // The serial was written directly into the QSO, so the display has to be told.
    emit e->displayChanged();
}

QString OperatingPosition::qsyFrequency() const
{
    const qint64 config = settings().integer(QStringLiteral("RadioConfiguration"));
    quint64 hz = 0;
    if (config == 1 || config == 2) {
        // The multi-operator network offers no passing frequency yet; the entry line's own is used.
        if (QsoEntryController* e = entryControllerWithTransmitFocus())
            hz = e->qso().transmitFrequency();
    } else if (config == 0) {
        // In two-transmitter operation the log's transmit focus follows the transmit radio:
        // the frequency offered is always the other radio's.
        QsoEntryController* other =
            m_transmitFocus == 1 ? m_run : m_pounce;
        if (other)
            hz = other->qso().transmitFrequency();
    }
    if (hz < 1)
        return {};
    // Adding 500 rounds Hz to the nearest whole kHz: 14025499 gives "14025" and 14025500 gives
    // "14026".
    return QString::number((hz + 500) / 1000);
}

QString OperatingPosition::qsoFieldValue(int tag, bool forSentExchange) const
{
    QsoEntryController* e = entryControllerWithKeyboardFocus();
    if (!e)
        return {};
    // A copy, because a wiped entry is replaced below by the previous QSO without changing the
    // line. If there is no previous QSO either, each field comes back empty.
    TransientQso q = e->qso();
    if (q.receivedExchange.isWiped()) {
        const PersistentQso* previous = m_log.previousQso(m_transmitFocus);
        if (!previous)
            return {};
        q = *previous;
    }
    // Picks the side for the tags that read from x. Tags 10 and 11 name their side themselves, and
    // 13 reads the notes of the QSO, so the flag makes no difference to those three.
    const Exchange& x = forSentExchange ? q.sentExchange : q.receivedExchange;
    switch (tag) {
    case 0:
        return x.call();
    case 1:
        return x.zone();
    case 2:
        return x.info();
    case 3:
        return x.serial();
    case 4:
        return x.precedence();
    case 5:
        return x.check();
    case 6:
        return x.name();
    case 7:
        return x.power();
    case 8:
        return x.clubStatus();
    case 9:
        return x.clubName();
    case 10:
        return q.sentExchange.report();
    case 11:
        return q.receivedExchange.report();
    case 12:
        return x.grid();
    case 13:
        return q.notes;
    default:
        return {};
    }
}

void OperatingPosition::logQsoForTransmitFocus()
{
    if (QsoEntryController* e = entryControllerWithTransmitFocus())
        logQsoForController(e);
}

bool OperatingPosition::hasStackedCall() const
{
    QsoEntryController* e = entryControllerWithKeyboardFocus();
    return e && e->hasStackedCall();
}

QString OperatingPosition::nextStackedCall() const
{
    QsoEntryController* e = entryControllerWithTransmitFocus();
    return e ? e->nextStackedCall() : QString();
}
