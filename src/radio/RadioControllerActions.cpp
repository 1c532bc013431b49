// Operator actions of the radio hub and the capability flags the Radios window and the
// Radio menu follow.
#include "platform/UserDefaults.h"
#include "radio/RadioBands.h"
#include "radio/RadioController.h"
#include "radio/RadioTypes.h"

namespace {
UserDefaults& settings() { return UserDefaults::standard(); }
} // namespace

// Turns a sender's tag into a radio number. No tag gives -1, which radioForSender reads as "the
// transmit radio"; tag 1 gives the second radio, and any other value falls to the first, so a tag
// of 7 gives 0.
int RadioController::radioForTag(std::optional<int> tag)
{
    if (!tag)
        return -1;
    return *tag == 1 ? 1 : 0;
}

Radio* RadioController::radioForSender(std::optional<int> tag) const
{
    // The number 2 asks radio() for the transmit radio, so a sender without a tag follows
    // whichever radio transmits at the time of the call. The result can be null when that radio
    // has no driver, and callers check for it.
    const int n = radioForTag(tag);
    return radio(n < 0 ? 2 : n);
}

// Looks the QSO mode up in a table and lets performOp do the work, so a driver without that mode
// ignores the request.
void RadioController::changeMode(int qsoMode, int n)
{
    // The QSO mode number is the index here: 0 picks CW, 1 SSB, 2 FSK, 3 PSK, 5 data and 6 FM.
    // Slot 4 only keeps the later entries in their places, and the range check below refuses it
    // before the table is read.
    static const RadioOp ops[] = {RadioOp::ChangeModeToCW, RadioOp::ChangeModeToSSB, RadioOp::ChangeModeToFSK,
                                  RadioOp::ChangeModeToPSK, RadioOp::ChangeModeToCW /* NS: unused */,
                                  RadioOp::ChangeModeToData, RadioOp::ChangeModeToFM};
    if (qsoMode < 0 || qsoMode > 6 || qsoMode == 4)
        return;
    performOp(ops[qsoMode], n);
}

// Rebuilds the mode marks of one radio from the driver's mode number. At most one mode ends up at
// 1, and the signal goes out last so that its receivers read the finished set through modeState().
void RadioController::changeModeState(quint64 radioMode, int n)
{
    if (n != 0 && n != 1)
        return;
    auto& states = m_modeStates[n];
    for (const char* m : {"CW", "SSB", "FSK", "PSK", "Data", "FM"})
        states.insert(QLatin1String(m), 0);
    // A driver mode that maps to QSO mode 4 marks nothing, so all six entries stay at 0.
    const int qso = RadioModes::qsoModeFromRadioMode(radioMode);
    if (qso != 4)
        states.insert(RadioModes::qsoModeName(qso), 1);
    emit radioStateChanged(n);
}

void RadioController::changeBandTo(int band, std::optional<int> tag)
{
    // Messages are stopped before the driver is told to change band, and also when the radio turns
    // out to have no driver or no band control.
    if (m_links.messages)
        m_links.messages->stopTransmitting();
    Radio* r = radioForSender(tag);
    if (r && r->respondsTo(RadioOp::ChangeBand))
        r->changeBand(band);
}

// The common path for radio actions that need no argument: find the radio, tell the practice link
// about RIT/XIT steps, then call the driver method that belongs to the operation. A new operation
// of this kind needs a case in the switch as well as a driver that answers respondsTo for it.
void RadioController::performOp(RadioOp op, std::optional<int> tag)
{
    Radio* r = radioForSender(tag);
    // Without a tag the practice link gets the transmit radio's own number, 0 or 1, and not the 2
    // that radio() accepts for it.
    const int simRadio = tag ? *tag : m_transmitRadio;
    // Null unless a practice link is set and switched on, so the single test below covers both
    // conditions.
    RadioPracticeLink* sim = m_links.practice && m_links.practice->enabled() ? m_links.practice : nullptr;
    if (sim) {
        if (op == RadioOp::RitXitClear)
            sim->offsetClear(simRadio);
        else if (op == RadioOp::RitXitUp)
            sim->offsetDown(simRadio);
        else if (op == RadioOp::RitXitDown)
            sim->offsetUp(simRadio);
    }
    // This check has to stay below the practice step: the practice link then hears the RIT/XIT
    // operations even when the radio has no driver or the driver lacks them.
    if (!r || !r->respondsTo(op))
        return;
    switch (op) {
    case RadioOp::ChangeModeToCW: r->changeModeToCW(); break;
    case RadioOp::ChangeModeToSSB: r->changeModeToSSB(); break;
    case RadioOp::ChangeModeToFSK: r->changeModeToFSK(); break;
    case RadioOp::ChangeModeToPSK: r->changeModeToPSK(); break;
    case RadioOp::ChangeModeToData: r->changeModeToData(); break;
    case RadioOp::ChangeModeToFM: r->changeModeToFM(); break;
    case RadioOp::RitXitClear: r->ritXitClear(); break;
    case RadioOp::RitXitUp: r->ritXitUp(); break;
    case RadioOp::RitXitDown: r->ritXitDown(); break;
    case RadioOp::RitXitReverse: r->ritXitReverse(); break;
    case RadioOp::ToggleRIT: r->toggleRIT(); break;
    case RadioOp::ToggleXIT: r->toggleXIT(); break;
    case RadioOp::TurnRitOff: r->turnRitOff(); break;
    case RadioOp::VfoBToA: r->vfoBToA(); break;
    case RadioOp::VfoAToB: r->vfoAToB(); break;
    case RadioOp::ToggleSplit: r->toggleSplit(); break;
    case RadioOp::VfoAUp: r->vfoAUp(); break;
    case RadioOp::VfoBUp: r->vfoBUp(); break;
    case RadioOp::VfoADown: r->vfoADown(); break;
    case RadioOp::VfoBDown: r->vfoBDown(); break;
    case RadioOp::VfoReverse: r->vfoReverse(); break;
    case RadioOp::SubRxOn: r->subRxOn(); break;
    case RadioOp::SubRxOff: r->subRxOff(); break;
    case RadioOp::ToggleSubReceiver: r->toggleSubReceiver(); break;
    case RadioOp::ToggleSpotTone: r->toggleSpotTone(); break;
    case RadioOp::ToggleMainRXAntenna: r->toggleMainRXAntenna(); break;
    case RadioOp::ToggleSubRXAntenna: r->toggleSubRXAntenna(); break;
    case RadioOp::NarrowRXFilter: r->narrowRXFilter(); break;
    case RadioOp::WidenRXFilter: r->widenRXFilter(); break;
    case RadioOp::ToggleRXInput: r->toggleRXInput(); break;
    case RadioOp::ToggleRXOutput: r->toggleRXOutput(); break;
    case RadioOp::StepMainGainUp: r->stepMainGainUp(); break;
    case RadioOp::StepMainGainDown: r->stepMainGainDown(); break;
    case RadioOp::StepBandwidthUp: r->stepBandwidthUp(); break;
    case RadioOp::StepBandwidthDown: r->stepBandwidthDown(); break;
    case RadioOp::DiversityOn: r->diversityOn(); break;
    case RadioOp::DiversityOff: r->diversityOff(); break;
    case RadioOp::ToggleDiversity: r->toggleDiversity(); break;
    // Operations that carry a value, such as ChangeBand or ChangeSetPower, have no case here and
    // do nothing; changeBandTo and changeTransmitPower call the driver for those.
    default: break;
    }
}

// One tag holds both the radio and the mode: 0 to 9 address the first radio, and from 10 on the
// second radio with 10 taken off. Tag 3 sends mode 3 to radio 0, tag 12 sends mode 2 to radio 1.
void RadioController::changeP3TrackingMode(int tag)
{
    Radio* r = radio(tag > 9 ? 1 : 0);
    if (r && r->respondsTo(RadioOp::ChangeP3TrackingMode))
        r->changeP3TrackingMode(tag > 9 ? tag - 10 : tag);
}

// Uses the same tag coding as changeP3TrackingMode, so tag 10 means value 0 on the second radio.
// The driver is asked for ChangeSpanMode, and the value goes to changeSpanMode.
void RadioController::changeP3Preset(int tag)
{
    Radio* r = radio(tag > 9 ? 1 : 0);
    if (r && r->respondsTo(RadioOp::ChangeSpanMode))
        r->changeSpanMode(tag > 9 ? tag - 10 : tag);
}

// Stores the type name without checking it against the known types. The menu title is not touched
// here: enableRadioMenuItems copies it from this setting when it next runs.
void RadioController::changeRadioType(int n, const QString& name)
{
    if (n != 0 && n != 1)
        return;
    // Takes effect at the next enable; the running driver is left alone.
    settings().setString(radioTypeNameKey(n), name);
    emit radioStateChanged(n);
}

// Works on the digits as text and never goes through floating point, so no rounding can shift the
// frequency. Signs, exponents, commas and inner spaces make the text invalid; blanks around it are
// trimmed.
std::optional<quint64> RadioController::parseKHz(const QString& input)
{
    const QString text = input.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // Only the first dot splits the text. A second one lands in the fraction and fails the digit
    // check, so "14.025.1" is refused.
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? text : text.left(dot);
    QString frac = dot < 0 ? QString() : text.mid(dot + 1);
    // A dot alone is refused, but one side may be missing: ".5" gives 500 Hz and "14025." gives
    // 14025000 Hz.
    if (whole.isEmpty() && frac.isEmpty())
        return std::nullopt;
    for (QChar c : whole + frac)
        if (!c.isDigit() || c.unicode() > 0x7f)
            return std::nullopt;
    // Ten digits of kHz times 1000 stay far below the limit of quint64, so the result cannot
    // overflow.
    if (whole.size() > 10)
        return std::nullopt;
    // kHz with up to three decimals is exact in hertz; finer digits are below one hertz.
    frac = frac.left(3).leftJustified(3, QLatin1Char('0'));
    // For "14025.1" the fraction has been padded to "100", which gives 14025 * 1000 + 100 =
    // 14025100.
    return whole.toULongLong() * 1000ULL + frac.toULongLong();
}

// Parses both texts completely before the driver is called, so a false result means that nothing
// was tuned. False also comes back when the chosen radio has no driver. Any n other than 1 means
// the first radio.
bool RadioController::changeRadioFrequencies(int n, const QString& rxKHz, const QString& txKHz)
{
    Radio* target = radio(n == 1 ? 1 : 0);
    Radio* tr = radio(2);
    const std::optional<quint64> rxParsed = parseKHz(rxKHz);
    if (!target || !rxParsed)
        return false;
    quint64 rx = *rxParsed;
    // An entry below 1000 kHz counts as an offset into the band the transmit radio is receiving
    // on. With a band edge of 14000000, "25.1" becomes 25100 and then 14025100. Without a transmit
    // radio the number is used as it is.
    if (rx < 1'000'000 && tr)
        rx += RadioBands::bandEdgeForBand(RadioBands::bandForFrequency(tr->mainReceiveFrequency()));
    quint64 tx = 0;
    if (!txKHz.trimmed().isEmpty()) {
        const std::optional<quint64> txParsed = parseKHz(txKHz);
        if (!txParsed)
            return false;
        tx = *txParsed;
    }
    // A blank or zero transmit text means transmitting on the receive frequency. This runs after
    // rx has been completed with its band edge, so tx takes over the full frequency.
    if (tx == 0)
        tx = rx;
    else if (tx < 1'000'000 && tr)
        tx += RadioBands::bandEdgeForBand(RadioBands::bandForFrequency(tr->transmitFrequency()));
    QString mode;
    // The mode follows the transmit frequency, not the receive frequency. With the setting off,
    // the driver gets an empty mode string.
    if (settings().boolean(QStringLiteral("ChangeModeWhenSetRadioFrequency")))
        mode = RadioBands::isInPhoneSubBand(tx) ? QStringLiteral("SSB") : QStringLiteral("CW");
    target->changeReceiveFrequency(rx, tx, mode);
    return true;
}

// The position of each name is its index in m_caps and m_capsWritten, and enum Flag below must
// list the same flags in the same order. A new flag therefore needs an entry in both lists and a
// higher kFlagCount.
const QStringList& RadioController::capabilityFlagNames()
{
    static const QStringList names{
        "HasPanadapter", "HasMainPan", "HasSubPan", "HasMainMiniPan", "HasSubMiniPan", "CanControlPanadapter",
        "HasCWMode", "HasSSBMode", "HasFSKMode", "HasPSKMode", "HasDataMode", "HasFMMode", "HasOffsetStep",
        "HasOffsetClear", "HasRitXitSwap", "HasToggleRIT", "HasToggleXIT", "HasRITXITControls", "HasVfoSwap",
        "HasVfoAStep", "HasVfoBStep", "HasVfoBToA", "HasVfoAToB", "HasVfoControls", "HasToggleSplit",
        "HasSpotToneToggle", "HasSubReceiver", "HasSubRxOff", "HasSubRxOn", "HasToggleSubReceiver", "HasDiversity",
        "HasDiversityOn", "HasDiversityOff", "HasDiversityAndSubRxToggle", "HasPlayDVRMessage",
        "HasRecordDVRMessage", "HasChangeBand", "HasChangeSetPower", "HasToggleRXInput", "HasToggleRXOutput",
        "HasNarrowRXFilter", "HasWidenRXFilter", "Has160", "Has80", "Has40", "Has20", "Has15", "Has10", "Has6",
        "Has4", "Has2", "Has125", "Has70", "Has33", "Has23", "Has13", "Has9", "Has6cm", "HasTextDecode",
        "HasTRDetection", "HasGainStepping", "HasBandwidthStepping", "HasToggleMainRXAntenna",
        "HasToggleSubRXAntenna", "HasCWSplitPileupMode", "HasPTT", "HasP3", "HasTurnRitOff",
    };
    return names;
}

namespace {
// Index of each flag in capabilityFlagNames().
enum Flag {
    HasPanadapter, HasMainPan, HasSubPan, HasMainMiniPan, HasSubMiniPan, CanControlPanadapter, HasCWMode, HasSSBMode,
    HasFSKMode, HasPSKMode, HasDataMode, HasFMMode, HasOffsetStep, HasOffsetClear, HasRitXitSwap, HasToggleRIT,
    HasToggleXIT, HasRITXITControls, HasVfoSwap, HasVfoAStep, HasVfoBStep, HasVfoBToA, HasVfoAToB, HasVfoControls,
    HasToggleSplit, HasSpotToneToggle, HasSubReceiver, HasSubRxOff, HasSubRxOn, HasToggleSubReceiver, HasDiversity,
    HasDiversityOn, HasDiversityOff, HasDiversityAndSubRxToggle, HasPlayDVRMessage, HasRecordDVRMessage, HasChangeBand,
    HasChangeSetPower, HasToggleRXInput, HasToggleRXOutput, HasNarrowRXFilter, HasWidenRXFilter, Has160, Has80, Has40,
    Has20, Has15, Has10, Has6, Has4, Has2, Has125, Has70, Has33, Has23, Has13, Has9, Has6cm, HasTextDecode,
    HasTRDetection, HasGainStepping, HasBandwidthStepping, HasToggleMainRXAntenna, HasToggleSubRXAntenna,
    // As the last enumerator, FlagCount equals the number of flags before it. The static_assert in
    // enableRadioMenuItems compares it with kFlagCount; the length of the name list is not checked
    // there.
    HasCWSplitPileupMode, HasPTT, HasP3, HasTurnRitOff, FlagCount
};

// Maps a flag name to its position, built once on first use from capabilityFlagNames().
const QHash<QString, int>& flagIndex()
{
    static const QHash<QString, int> index = [] {
        QHash<QString, int> h;
        const QStringList& names = RadioController::capabilityFlagNames();
        for (int i = 0; i < names.size(); ++i)
            h.insert(names[i], i);
        return h;
    }();
    return index;
}
} // namespace

// Gives false for an unknown name, a wrong radio number and a flag not computed yet alike. Use
// capabilities() where "no" and "not computed" must be told apart.
bool RadioController::capability(int n, const QString& flag) const
{
    const int i = flagIndex().value(flag, -1);
    // The two checks stand before the array access, because an unknown name gives -1 as index.
    return (n == 0 || n == 1) && i >= 0 && m_caps[n][i];
}

QHash<QString, bool> RadioController::capabilities(int n) const
{
    QHash<QString, bool> out;
    if (n != 0 && n != 1)
        return out;
    const QStringList& names = capabilityFlagNames();
    for (int i = 0; i < names.size(); ++i)
        if (m_capsWritten[n][i])
            out.insert(names[i], m_caps[n][i]);
    return out;
}

// Asks the driver of radio n what it can do and stores the answers as flags. It has to run again
// after a driver or type change, since capability() and capabilities() read only the stored
// values.
void RadioController::enableRadioMenuItems(int n)
{
    static_assert(FlagCount == kFlagCount);
    if (n != 0 && n != 1)
        return;
    Radio* r = m_radios[n];
    m_menuTitle[n] = settings().string(radioTypeNameKey(n));
    // Without a driver the earlier flags stay as they are; only the title is refreshed and the
    // change announced.
    if (!r) {
        emit radioStateChanged(n);
        return;
    }
    auto& c = m_caps[n];
    auto& w = m_capsWritten[n];
    // Writes the value and its "has been computed" mark together. Writing to m_caps directly would
    // leave the flag out of capabilities().
    auto set = [&](Flag f, bool v) {
        c[f] = v;
        w[f] = true;
    };
    auto has = [r](RadioOp op) { return r->respondsTo(op); };
    PanadapterProtocol* pan = r->panadapter();
    set(HasPanadapter, pan != nullptr);
    if (pan) {
        // Without a panadapter these keep what they were.
        set(HasMainPan, pan->hasMainPan());
        set(HasSubPan, pan->hasSubPan());
        set(HasMainMiniPan, pan->hasMainMiniPan());
        set(HasSubMiniPan, pan->hasSubMiniPan());
        set(CanControlPanadapter, pan->canControlPanadapter());
    }
    set(HasCWMode, has(RadioOp::ChangeModeToCW));
    set(HasSSBMode, has(RadioOp::ChangeModeToSSB));
    set(HasFSKMode, has(RadioOp::ChangeModeToFSK));
    set(HasPSKMode, has(RadioOp::ChangeModeToPSK));
    set(HasDataMode, has(RadioOp::ChangeModeToData));
    set(HasFMMode, has(RadioOp::ChangeModeToFM));
    set(HasOffsetStep, has(RadioOp::RitXitUp) && has(RadioOp::RitXitDown));
    set(HasOffsetClear, has(RadioOp::RitXitClear));
    set(HasRitXitSwap, has(RadioOp::RitXitReverse));
    set(HasToggleRIT, has(RadioOp::ToggleRIT));
    set(HasToggleXIT, has(RadioOp::ToggleXIT));
    set(HasVfoSwap, has(RadioOp::VfoReverse));
    set(HasVfoAStep, has(RadioOp::VfoAUp) && has(RadioOp::VfoADown));
    set(HasVfoBStep, has(RadioOp::VfoBUp) && has(RadioOp::VfoBDown));
    set(HasVfoBToA, has(RadioOp::VfoBToA));
    set(HasVfoAToB, has(RadioOp::VfoAToB));
    set(HasToggleSplit, has(RadioOp::ToggleSplit));
    set(HasSpotToneToggle, has(RadioOp::ToggleSpotTone));
    set(HasSubReceiver, true);  // every driver answers hasSubReceiver
    set(HasSubRxOff, has(RadioOp::SubRxOff));
    set(HasSubRxOn, has(RadioOp::SubRxOn));
    set(HasToggleSubReceiver, has(RadioOp::ToggleSubReceiver));
    set(HasDiversity, true);  // every driver answers hasDiversity
    set(HasDiversityOn, has(RadioOp::DiversityOn));
    set(HasDiversityOff, has(RadioOp::DiversityOff));
    set(HasDiversityAndSubRxToggle, has(RadioOp::ToggleDiversity));
    set(HasPlayDVRMessage, r->hasDVR() && has(RadioOp::PlayDVRMessage));
    set(HasRecordDVRMessage, r->hasDVR() && has(RadioOp::RecordDVRMessage));
    set(HasChangeBand, has(RadioOp::ChangeBand));
    set(HasChangeSetPower, has(RadioOp::ChangeSetPower));
    set(HasToggleRXInput, has(RadioOp::ToggleRXInput));
    set(HasToggleRXOutput, has(RadioOp::ToggleRXOutput));
    set(HasNarrowRXFilter, has(RadioOp::NarrowRXFilter));
    set(HasWidenRXFilter, has(RadioOp::WidenRXFilter));
    // Pairs each band flag with the number hasBand() is asked for. The number does not always
    // follow the flag's name: Has125 asks for 222 and Has6cm for 5650.
    static constexpr std::pair<Flag, int> bands[] = {
        {Has160, 160}, {Has80, 80},   {Has40, 40},     {Has20, 20},     {Has15, 15},     {Has10, 10},
        {Has6, 6},     {Has4, 4},     {Has2, 2},       {Has125, 222},   {Has70, 70},     {Has33, 902},
        {Has23, 1200}, {Has13, 2300}, {Has9, 3300},    {Has6cm, 5650},
    };
    // hasBand() is called only on a driver that answers for HasBand; for other drivers all band
    // flags become false.
    const bool bandQuery = has(RadioOp::HasBand);
    for (const auto& [flag, band] : bands)
        set(flag, bandQuery && r->hasBand(band));
    set(HasTRDetection, r->hasTRDetection());
    set(HasGainStepping, has(RadioOp::StepMainGainUp));
    set(HasToggleMainRXAntenna, has(RadioOp::ToggleMainRXAntenna));
    set(HasToggleSubRXAntenna, has(RadioOp::ToggleSubRXAntenna));
    set(HasPTT, has(RadioOp::TransmitMode) && has(RadioOp::ReceiveMode));
    set(HasP3, r->radioTypeName() == QLatin1String("K3 + P3"));
    set(HasTurnRitOff, has(RadioOp::TurnRitOff));
    // This block must stay after the settings above, because the two combined flags read c[]
    // values computed there. For the second radio none of these five are written here.
    if (n == 0) {
        // Flags the first radio's menus alone carry.
        set(HasRITXITControls, c[HasOffsetStep] || c[HasOffsetClear] || c[HasRitXitSwap] || c[HasToggleRIT] ||
                                   c[HasToggleXIT]);
        set(HasVfoControls, c[HasVfoSwap] || c[HasVfoAStep] || c[HasVfoBStep] || c[HasVfoAToB] || c[HasVfoBToA]);
        set(HasTextDecode, r->hasTextDecode());
        set(HasBandwidthStepping, has(RadioOp::StepBandwidthUp));
        set(HasCWSplitPileupMode, false);
    }
    emit radioStateChanged(n);
}
