/*
 * Reads the call field's text as a possible command and carries it out on the radios or the
 * rotator. Enter and space go through performTextCommand first and reach the base class only if
 * the text was no command. The frequency test leaves its findings in the three flags and
 * m_frequencyStringKHz, and changeFrequency works from those, so isFrequency has to run before it.
 * Band, mode and bearing commands read the line's call again and then drop it from the field,
 * which brings up the next stacked call.
 */
#include "entry/CallEntryDelegate.h"

#include "entry/EntryDefaults.h"
#include "entry/EntryHost.h"
#include "entry/EntryServices.h"
#include "entry/QsoEntryController.h"
#include "model/Bands.h"

#include <QStringList>
#include <cmath>

namespace {
// Checks characters, not the number: an empty text and "1.2.3" pass, and the conversion in
// changeFrequency sorts them out.
bool digitsAndPeriods(QStringView s)
{
    for (QChar c : s)
        if (!(c == u'.' || (c.unicode() >= '0' && c.unicode() <= '9')))
            return false;
    return true;
}
} // namespace

bool CallEntryDelegate::isBearing(const QString& call) { return call.endsWith(u'°'); }

bool CallEntryDelegate::isBandName(const QString& call)
{
    return Bands::allBandNames().contains(call.toLower());
}

bool CallEntryDelegate::isModeString(const QString& call)
{
    static const QStringList modes = {QStringLiteral("CW"),  QStringLiteral("SSB"),  QStringLiteral("FSK"),
                                      QStringLiteral("PSK"), QStringLiteral("Data"), QStringLiteral("FM")};
    for (const QString& m : modes)
        if (call.compare(m, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool CallEntryDelegate::isBearing() const { return isBearing(m_line->hisCall()); }
bool CallEntryDelegate::isBandName() const { return isBandName(m_line->hisCall()); }
bool CallEntryDelegate::isModeString() const { return isModeString(m_line->hisCall()); }

// Besides answering, this records what was found: "14025" sets the transceive flag, "*14030" the
// transmit flag and "&14030" the subreceiver flag. What stands before a marker is ignored. A
// bearing or band name returns before the old findings are cleared, so read them only after a true
// answer.
bool CallEntryDelegate::isFrequency()
{
    if (isBearing() || isBandName())
        return false;
    m_frequencyStringKHz.clear();
    m_isTransceiveFrequency = m_isTransmitFrequency = m_isSubreceiverFrequency = false;
    QString text = m_line->hisCall();
    if (text.isEmpty())
        return false;
    text.replace(u'?', u'.');
    for (QChar marker : {QChar(u'&'), QChar(u'*')}) {
        const qsizetype at = text.indexOf(marker);
        if (at < 0)
            continue;
        // True with all three flags off is how performTextCommand recognises an unfinished entry
        // and leaves the text alone.
        if (at == text.size() - 1)
            return true;  // still being typed
        const QString rest = text.mid(at + 1);
        if (!digitsAndPeriods(rest))
            return false;
        m_frequencyStringKHz = rest;
        (marker == u'&' ? m_isSubreceiverFrequency : m_isTransmitFrequency) = true;
        return true;
    }
    if (!digitsAndPeriods(text))
        return false;
    m_frequencyStringKHz = text;
    m_isTransceiveFrequency = true;
    return true;
}

bool CallEntryDelegate::isTextCommand()
{
    return isBearing() || isBandName() || isModeString() || isFrequency();
}

// For "K1A,K2B,K3C" this gives "K2B"; without a comma it gives an empty string.
QString CallEntryDelegate::nextStackedCall() const
{
    if (!m_line)
        return {};
    const QString text = m_line->callFieldContent();
    const qsizetype at = text.indexOf(u',');
    if (at < 0)
        return {};
    return text.mid(at + 1).section(u',', 0, 0);
}

// Drops the text up to and including the first comma, so "K1A,K2B" becomes "K2B"; a single call
// leaves the field empty.
void CallEntryDelegate::wipeActiveCall()
{
    if (!m_line)
        return;
    const QString text = m_line->callFieldContent();
    const qsizetype at = text.indexOf(u',');
    if (at >= 0) {
        const QString rest = text.mid(at + 1);
        m_line->changeCallFieldContent(rest);
    } else {
        m_line->changeCallFieldContent(QString());
    }
}

void CallEntryDelegate::controlTextDidChange(const QString& fieldText)
{
    typingStopsCQ();
    if (m_line)
        m_line->callFieldTextDidChange(fieldText);
}

// ---- Commands -----------------------------------------------------------------------------

int CallEntryDelegate::p_commandRadio() const
{
    // Uses m_line unchecked; performTextCommand has tested it before any command runs.
    if (EntryDefaults::integer(QStringLiteral("RadioConfiguration")) == 0)
        return m_line->host()->keyboardFocus() == 1 ? 1 : 0;
    return 2;
}

bool CallEntryDelegate::performTextCommand()
{
    if (!m_line)
        return false;
    if (isBearing()) {
        changeBearing();
        return true;
    }
    if (isBandName()) {
        changeBand();
        return true;
    }
    if (isFrequency()) {
        // A marker with nothing after it is still being typed: nothing to carry out.
        if (m_isTransceiveFrequency || m_isTransmitFrequency || m_isSubreceiverFrequency)
            changeFrequency();
        return true;
    }
    if (isModeString()) {
        changeMode();
        return true;
    }
    return false;
}

void CallEntryDelegate::changeFrequency()
{
    EntryRadios& radios = *EntryServices::shared().radios;
    const int which = p_commandRadio();
    bool ok = false;
    double hz = m_frequencyStringKHz.toDouble(&ok) * 1000.0;
    // The value has to be finite and not negative before it is rounded into an unsigned number.
    // Text that does not convert, such as "1.2.3", tunes nothing.
    if (ok && std::isfinite(hz) && hz >= 0) {
        // A number under 1000 kHz is an offset from the lower end of the band the radio transmits
        // on: with an edge of 14,000,000 Hz, "25" gives 25,000 + 14,000,000 = 14,025,000 Hz.
        if (hz < 1'000'000.0)
            hz += double(Bands::bandEdgeForBand(Bands::bandForFrequency(radios.radio(which).transmitFrequency)));
        const quint64 f = quint64(std::llround(hz));
        QString mode;
        if (EntryDefaults::boolean(QStringLiteral("ChangeModeWhenSetRadioFrequency")))
            mode = Bands::isInPhoneSubBand(f) ? QStringLiteral("SSB") : QStringLiteral("CW");
        // A transmit-only change hands the present receive frequency back in, so that just the
        // transmit side moves; the transceive case below passes the new one for both.
        if (m_isTransmitFrequency) {
            radios.changeReceiveFrequency(which, radios.radio(which).mainReceiveFrequency, f, mode);
        } else if (m_isSubreceiverFrequency) {
            if (radios.hasSubReceiver(which) && EntryDefaults::integer(QStringLiteral("RadioConfiguration")) == 2 &&
                m_line->host()->transmitFocus() == 0)
                radios.changeSubReceiverFrequency(which, f, mode);
        } else {
            radios.changeReceiveFrequency(which, f, f, mode);
        }
    }
    // Reached also when nothing was tuned, so the typed number leaves the field either way.
    m_line->changeCallFieldContent(QString());
    m_isTransceiveFrequency = m_isTransmitFrequency = m_isSubreceiverFrequency = false;
    m_line->updateEntryStatus();
}

void CallEntryDelegate::changeBand()
{
    // The band has to be read before wipeActiveCall, which takes the name out of the field.
    const int band = int(Bands::bandForBandName(m_line->hisCall().toLower()));
    EntryServices::shared().radios->changeBand(p_commandRadio(), band);
    wipeActiveCall();
}

void CallEntryDelegate::changeMode()
{
    // The test ignored case, but the lookup gets one spelling per mode: "ssb" becomes "SSB" and
    // "DATA" becomes "Data".
    QString word = m_line->hisCall().toUpper();
    if (word == u"DATA")
        word = QStringLiteral("Data");
    // Unlike p_commandRadio, this passes 0 rather than 2 when the configuration is not 0.
    const bool pounce2T2R = EntryDefaults::integer(QStringLiteral("RadioConfiguration")) == 0 &&
                            m_line->host()->keyboardFocus() == 1;
    EntryServices::shared().radios->changeMode(EntryModes::qsoModeFromQsoModeName(word), pounce2T2R ? 1 : 0);
    wipeActiveCall();
}

void CallEntryDelegate::changeBearing()
{
    const QString text = m_line->hisCall();
    // Takes the leading digits and periods, so "270°" gives 270; with no readable number in front,
    // the bearing is 0.
    qsizetype end = 0;
    while (end < text.size() && (text.at(end).isDigit() || text.at(end) == u'.'))
        ++end;
    bool ok = false;
    double degrees = text.left(end).toDouble(&ok);
    if (!ok || !std::isfinite(degrees))
        degrees = 0;
    EntryServices::shared().rotators->setBearing(1, degrees);
    wipeActiveCall();
}

// ---- Keys ---------------------------------------------------------------------------------

bool CallEntryDelegate::doCommandBySelector(EntryCommand command, bool shiftHeld)
{
    if (m_line && command == EntryCommand::InsertNewline && performTextCommand())
        return true;
    return QsoEntryDelegate::doCommandBySelector(command, shiftHeld);
}

void CallEntryDelegate::handleSpecialCharacter(const QString& character, bool controlHeld)
{
    // A space typed with Control held is passed on and does not trigger a command.
    if (m_line && !controlHeld && character == u" " && performTextCommand())
        return;
    QsoEntryDelegate::handleSpecialCharacter(character, controlHeld);
}

// The selection offered by the platform is ignored. An unknown character comes first: "W1?W"
// selects one character at 2, ready to be overtyped. Otherwise the saved selection returns if it
// still starts inside the text, and failing that the cursor goes to the end.
EntrySelection CallEntryDelegate::changeSelection(const QString& text, EntrySelection)
{
    EntrySelection out;
    const qsizetype unknown = text.indexOf(u'?');
    if (unknown >= 0)
        out = {int(unknown), 1};
    else if (m_selectedRange.start < text.size())
        out = m_selectedRange;
    else
        out = {int(text.size()), 0};
    // The text may have become shorter since the selection was saved: start 2 and length 5 in a
    // text of 4 is cut to length 2.
    if (out.start + out.length > text.size())
        out.length = int(text.size()) - out.start;
    if (m_line)
        m_line->prefillReceivedExchange();
    return out;
}

void CallEntryDelegate::controlTextDidEndEditing(const QString&) {}

void CallEntryDelegate::moveToEndOfCall()
{
    if (!m_line)
        return;
    // The position is saved as well as requested, so that an older selection does not come back
    // later.
    m_selectedRange = {int(m_line->callFieldContent().size()), 0};
    m_line->requestSelection(0, m_selectedRange);
}
