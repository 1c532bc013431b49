/*
 * Holds the state of one contest entry line: the QSO being typed, its field texts, status,
 * information text and colours. An edit of the call field passes through callDidChange, which has
 * the host flag the QSO, fills guesses into the other fields, looks up partial calls, rebuilds the
 * status and posts a notification; other fields write straight into the QSO. Rules, serial numbers
 * and focus come from a replaceable host, so one controller works with or without a log. Views
 * follow through signals such as displayChanged and layoutChanged. Ending an entry depends on
 * order: what was logged is learnt and an unused serial is returned before the QSO is replaced.
 */
#include "entry/QsoEntryController.h"

#include "entry/CallEntryDelegate.h"
#include "entry/EntryHost.h"
#include "entry/EntryServices.h"
#include "entry/ExchangeArchiver.h"
#include "entry/OperatingPosition.h"
#include "entry/TextAdornments.h"
#include "contest/ContestRulesBase.h"
#include "log/Log.h"
#include "model/Bands.h"
#include "model/QLLocation.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

#include <QDebug>
#include <QtMath>

namespace {
UserDefaults& defaults() { return UserDefaults::standard(); }

// A host with no log: no rules, nothing worked, serials start at 1.
class DetachedHost : public EntryHost {
public:
    ContestRulesBase* rules() const override { return nullptr; }
    void updateQsoFlags(TransientQso&) const override {}
    qint64 nextSerialNumber() const override { return m_next; }
    void setNextSerialNumber(qint64 n) override { m_next = n; }
    qint64 keyboardFocus() const override { return 0; }
    qint64 transmitFocus() const override { return 0; }
    // otherRadioNeedsMultiplier looks for a false answer here, so true means that this host never
    // reports a multiplier as still needed.
    bool multiplierWorked(int, const QString&) const override { return true; }

private:
    qint64 m_next = 1;
};

const QColor kSystemRed(255, 59, 48);
const QColor kPlaceholderColor(160, 160, 160);

constexpr double kEarthRadius = 6371008.8;  // metres

// Initial great-circle bearing in degrees clockwise from north, from 0 up to 360. From 0,0 to
// latitude 0, longitude 90, y is 1 and x is 0, which gives 90. Two equal points give 0.
double bearingBetween(const EntryLocation& from, const EntryLocation& to)
{
    const double f1 = qDegreesToRadians(from.latitude), f2 = qDegreesToRadians(to.latitude);
    const double dl = qDegreesToRadians(to.longitude - from.longitude);
    const double y = std::sin(dl) * std::cos(f2);
    const double x = std::cos(f1) * std::sin(f2) - std::sin(f1) * std::cos(f2) * std::cos(dl);
    double b = qRadiansToDegrees(std::atan2(y, x));
    // atan2 answers between -180 and 180, so western bearings come out negative: due west is -90
    // and becomes 270.
    return b < 0 ? b + 360.0 : b;
}

// Great-circle distance in metres by the haversine formula, on a spherical Earth. One degree of
// latitude comes to about 111,195 m.
double distanceBetween(const EntryLocation& a, const EntryLocation& b)
{
    const double f1 = qDegreesToRadians(a.latitude), f2 = qDegreesToRadians(b.latitude);
    const double df = f2 - f1, dl = qDegreesToRadians(b.longitude - a.longitude);
    const double h = std::sin(df / 2) * std::sin(df / 2) + std::cos(f1) * std::cos(f2) * std::sin(dl / 2) * std::sin(dl / 2);
    // For points on opposite sides of the globe rounding can lift the root slightly above 1, where
    // asin would return NaN; the min keeps it in range.
    return 2 * kEarthRadius * std::asin(std::min(1.0, std::sqrt(h)));
}

// Whether the contest has multipliers of the kind (country 0, locator 1, other 2, prefix 3,
// region 4, zone 5).
bool hasMultipliersOfKind(const ContestRulesBase& rules, int kind)
{
    switch (kind) {
    case 0: return rules.hasCountryMultipliers();
    case 1: return rules.hasLocatorMultipliers();
    case 2: return rules.hasOtherMultipliers();
    case 3: return rules.hasPrefixMultipliers();
    case 4: return rules.hasRegionMultipliers();
    case 5: return rules.hasZoneMultipliers();
    default: return false;
    }
}

// Where the rules place the other station, as the map and the rotators take it.
std::optional<EntryLocation> guessedLocation(const ContestRulesBase& rules, const TransientQso& q)
{
    const std::optional<QLLocation> where = rules.guessLocation(q);
    // No guess is passed on as an empty optional, which makes updateInformationForQso drop the map
    // target instead of keeping the last one.
    if (!where)
        return std::nullopt;
    const QLLocation::Coordinate c = where->coordinate();
    return EntryLocation{c.latitude, c.longitude, where->subSquare(), rules.isApproximate(q)};
}
} // namespace

// The parent decides which host the line starts with: an OperatingPosition ties it to that log,
// while a null parent or one of another type gives a detached line.
QsoEntryController::QsoEntryController(bool isPounce, QObject* parent)
    : QObject(parent), m_isPounce(isPounce), m_callDelegate(std::make_unique<CallEntryDelegate>(this))
{
    if (auto* position = qobject_cast<OperatingPosition*>(parent)) {
        m_ownedByLog = true;
        m_ownHost = std::make_unique<LogEntryHost>(position);
        connect(this, &QsoEntryController::transmitFocusObserved, this, [this] { adornBoxWithTransmitFocus(); });
    } else {
        m_ownHost = std::make_unique<DetachedHost>();
    }
    // m_host only borrows; m_ownHost keeps the built-in host alive for the life of the controller.
    // This has to be set before the focus is read at the end of the constructor.
    m_host = m_ownHost.get();
    TextAdornments& a = TextAdornments::sharedTextAdornments();
    m_callFont = a.qsoEntryFont();
    m_callTextColor = TextAdornments::textColor();
    m_entryStatusFont = a.monoRegularFont();
    m_entryStatusColor = TextAdornments::textColor();
    m_transmitFrequencyColor = TextAdornments::textColor();
    configureQsoFromTransmitRadio();
    // Either setting changes which fields are shown, so the layout is worked out again when it
    // changes.
    for (const char* key : {"HideSentReportField", "HideReceivedReportField"})
        defaults().observe(QLatin1String(key), this, [this](const QVariant&) { configureEntryFields(); });
    defaults().observe(QStringLiteral("RadioConfiguration"), this, [this](const QVariant&) {
        adornBoxWithTransmitFocus();
    });
    adornBoxWithTransmitFocus();
}

QsoEntryController::~QsoEntryController()
{
    // The log is going away: what the history learnt from it reaches the file now.
    if (!m_isPounce && m_ownedByLog)
        ExchangeArchiver::sharedExchangeArchiver().saveIfDirty();
}

// The line does not own the host it is given, so that host must stay alive until another call
// replaces it. Null returns the line to the host made in the constructor. Layout and border are
// refreshed because both depend on the host's answers.
void QsoEntryController::setHost(EntryHost* host)
{
    m_host = host ? host : m_ownHost.get();
    configureEntryFields();
    adornBoxWithTransmitFocus();
}

ContestRulesBase* QsoEntryController::p_rules() const { return m_host->rules(); }

// A looser test than callIsValid: the call only has to be non-empty and free of question marks, so
// K1A? fails while an odd but complete text passes.
bool QsoEntryController::validateHisCall() const
{
    const QString& c = m_qso.receivedExchange.call();
    return !c.isEmpty() && !c.contains(u'?');
}

QString QsoEntryController::nextStackedCall() const { return m_callDelegate->nextStackedCall(); }

// ---- Layout -------------------------------------------------------------------------------

QList<int> QsoEntryController::activeTags() const
{
    // A line without rules shows the call field alone.
    const ContestRulesBase* rules = p_rules();
    return rules ? rules->activeQsoEntryFieldTags() : QList<int>{EntryTags::Call};
}

// Rebuilds the list of visible fields from the rules and the two hide settings. With active tags
// 4, 10 and 11 and the sent report hidden, the layout becomes 4, 11. Tags outside 0 to 13 are
// dropped.
void QsoEntryController::configureEntryFields()
{
    const ContestRulesBase* rules = p_rules();
    const bool hideSent = defaults().boolean(QStringLiteral("HideSentReportField"));
    const bool hideReceived = defaults().boolean(QStringLiteral("HideReceivedReportField"));
    QList<int> layout;
    for (int tag : activeTags()) {
        if (tag < 0 || tag > 13 || (tag == 10 && hideSent) || (tag == 11 && hideReceived))
            continue;
        layout.append(tag);
    }
    const bool serial = rules && rules->hasSentSerial();
    // clear() comes through here after every entry, so layoutChanged is held back unless something
    // differs. The sent serial has a flag of its own because it is not part of the tag list.
    if (layout == m_layout && serial == m_showsSentSerial)
        return;
    m_layout = layout;
    m_showsSentSerial = serial;
    emit layoutChanged();
}

// ---- Fields -------------------------------------------------------------------------------

void QsoEntryController::setKeyFieldTag(qint64 tag)
{
    // Only the step from tag 0 to another field counts as leaving the call field; moving between
    // two other fields changes nothing. The flag then stays up until resetMagicMessagePhase.
    if (tag != 0 && m_keyFieldTag == 0)
        magicMessageExitedCallField = true;
    m_keyFieldTag = tag;
}

int QsoEntryController::focusedEntryFieldTag() const
{
    // The tag being edited counts only while the rules still list it, so a field that went away
    // with a change of rules reads as no focus.
    for (int tag : activeTags())
        if (tag == m_editingTag)
            return tag;
    return EntryTags::None;
}

QString QsoEntryController::fieldText(int tag) const
{
    // The call field may hold more than the call: with K1ABC,W1AW typed, the field shows the whole
    // text while the QSO holds only K1ABC.
    if (tag == EntryTags::Call)
        return m_callFieldText;
    return EntryTags::valueForTag(m_qso, tag);
}

void QsoEntryController::userEditedField(int tag, const QString& text)
{
    if (tag == EntryTags::Call) {
        callFieldTextDidChange(text);
        return;
    }
    // A false answer ends the edit here, leaving the highlight and any refusal as they were.
    if (!EntryTags::setValueForTag(m_qso, tag, text))
        return;
    // What the user typed is the user's: the next guess leaves it alone.
    m_highlighted.remove(tag);
    // A refusal covers the normal status until the user edits something; then the status is worked
    // out afresh.
    if (!m_refusal.isEmpty()) {
        m_refusal.clear();
        updateEntryStatus();
    }
    emit displayChanged();
}

void QsoEntryController::callFieldTextDidChange(const QString& text)
{
    m_callFieldText = text;
    const QString first = text.section(u',', 0, 0);
    // Only the part before the first comma is the call. Going from K1ABC to K1ABC,W1 leaves it the
    // same, so flags, guesses and partials are not worked out again.
    if (first != m_qso.receivedExchange.call()) {
        m_qso.receivedExchange.setCall(first);
        callDidChange();
    } else {
        if (!m_refusal.isEmpty()) {
            m_refusal.clear();
            updateEntryStatus();
        }
        emit displayChanged();
    }
}

// Sets the field text and the QSO's call together but triggers no checks; a caller that wants them
// follows with callDidChange, as changeCallFieldContent does.
void QsoEntryController::p_setCallFieldText(const QString& text)
{
    m_callFieldText = text;
    m_qso.receivedExchange.setCall(text.section(u',', 0, 0));
}

// ---- Content ------------------------------------------------------------------------------

void QsoEntryController::callDidChange()
{
    // The refusal belonged to the previous call. It must go before updateEntryStatus runs, which
    // would otherwise show it again in place of the new status.
    m_refusal.clear();
    const QString call = m_qso.receivedExchange.call();
    m_host->updateQsoFlags(m_qso);
    prefillReceivedExchange();
    // Commands typed into the call field are not calls, so they are not looked up.
    if (!m_callDelegate->isTextCommand())
        EntryServices::shared().partials->doCheckPartials(call, this);
    updateEntryStatus();
    // Posted without a sender, with the call and the focus values in the payload. wipe() posts the
    // same name with the line as sender and no payload, so observers have to cope with both forms.
    NotificationCenter::defaultCenter().post(
        QStringLiteral("CallFieldDidChangeNotification"), nullptr,
        {{QStringLiteral("hisCall"), m_qso.receivedExchange.call()},
         {QStringLiteral("keyboardFocus"), m_host->keyboardFocus()},
         {QStringLiteral("transmitFocus"), m_host->transmitFocus()},
         {QStringLiteral("callIsValid"), EntryServices::shared().callIsValid(call)}});
    emit displayChanged();
}

void QsoEntryController::changeCallFieldContent(const QString& text)
{
    p_setCallFieldText(text);
    callDidChange();
}

// Loads another QSO into the line, replacing what was being entered, and then runs the same checks
// as a typed call.
void QsoEntryController::changeToQso(const TransientQso& q)
{
    // This reads the serial in m_qso, so it has to come before the QSO is overwritten.
    p_giveBackSerial();
    m_qso = q;
    // The copied serial was not taken by this line. If it stayed, a later p_giveBackSerial could
    // set the host's counter back to it.
    m_qso.sentExchange.setSerial(QString());
    if (m_qso.receivedExchange.call().contains(u'<'))
        m_qso.receivedExchange.setCall(QString());
    m_qsoMode = EntryModes::qsoModeFromQsoModeName(m_qso.mode());
    updateTransmitFrequencyOffset();
    // Highlights mark guesses of the previous QSO. Left in place, they would let the prefill below
    // overwrite values that came with the new one.
    m_highlighted.clear();
    changeCallFieldContent(m_qso.receivedExchange.call());
    prefillReceivedExchange();
    updateEntryStatus();
    updatePartials();
    emit displayChanged();
}

// Writes one value into the QSO, for tags 0 to 12 that carry a value. Without overwrite, a field
// that already has text keeps it. Setting the call this way runs none of the call checks.
void QsoEntryController::changeEntryWithTag(int tag, const QString& value, bool overwrite)
{
    if (tag < 0 || tag >= 13 || !EntryTags::hasValueForTag(tag)) {
        qWarning("Unhandled viewTag in QsoEntryController changeEntryWithTag:value:overwrite");
        return;
    }
    if (!overwrite && !EntryTags::valueForTag(m_qso, tag).isEmpty())
        return;
    EntryTags::setValueForTag(m_qso, tag, value);
    if (tag == EntryTags::Call)
        m_callFieldText = value;
    emit displayChanged();
}

void QsoEntryController::fillCallFieldWithString(const QString& text)
{
    changeEntryWithTag(EntryTags::Call, text, true);
    // Runs the flags, guesses and lookups that changeEntryWithTag leaves out.
    changeCallFieldContent(text);
    select();
}

void QsoEntryController::fillFocusedEntryFieldWithString(const QString& text)
{
    // The call needs the full round of checks; another field is just stored and loses its
    // highlight, as if the user had typed the value.
    if (m_keyFieldTag == EntryTags::Call) {
        changeCallFieldContent(text);
    } else if (EntryTags::setValueForTag(m_qso, int(m_keyFieldTag), text)) {
        m_highlighted.remove(int(m_keyFieldTag));
    }
    select();
    emit displayChanged();
}

// Asks the rules for likely values of the other fields once the call is valid, and offers each to
// prefillEntryFieldWithTag, which decides whether it may be written.
void QsoEntryController::prefillReceivedExchange()
{
    const QList<int> tags = activeTags();
    if (!EntryServices::shared().callIsValid(m_qso.receivedExchange.call())) {
        // Without a valid call the earlier guesses no longer stand. Only highlighted fields are
        // cleared, so what the user typed survives while the call is being corrected.
        for (int tag : tags)
            if (tag != EntryTags::Call && m_highlighted.contains(tag))
                clearEntryFieldWithTag(tag);
        return;
    }
    const ContestRulesBase* rules = p_rules();
    if (!rules)
        return;
    const QHash<int, QString> guesses = rules->guessesForQso(m_qso);
    for (auto it = guesses.constBegin(); it != guesses.constEnd(); ++it) {
        if (it.value().isEmpty())
            continue;  // no guess for the field
        prefillEntryFieldWithTag(it.key(), it.value());
        // Where rovers take part, the lookup is repeated once the guessed info is in the QSO.
        if (rules->hasRovers() && it.key() == EntryTags::Info)
            EntryServices::shared().partials->doCheckPartials(m_qso.receivedExchange.call(), this);
    }
}

// A highlight means the text is a guess and not the user's. An empty or highlighted field takes
// the new guess; text without a highlight is kept. So a guessed zone follows the call as it
// changes, until the user types a zone.
void QsoEntryController::prefillEntryFieldWithTag(int tag, const QString& value)
{
    // Tags outside this set get a warning and are left untouched, before any highlight or value is
    // set.
    static const QSet<int> fillable = {1, 2, 4, 5, 6, 7, 8, 9, 12};
    const bool shownGuess = m_highlighted.contains(tag);
    if (fieldText(tag).isEmpty() || shownGuess) {
        if (!fillable.contains(tag)) {
            qWarning("%s unhandled tag = %d", "prefillEntryFieldWithTag:value:", tag);
            return;
        }
        m_highlighted.insert(tag);
        EntryTags::setValueForTag(m_qso, tag, value);
    } else {
        m_highlighted.remove(tag);
    }
    emit displayChanged();
}

void QsoEntryController::clearEntryFieldWithTag(int tag)
{
    m_highlighted.remove(tag);
    // A report loses its highlight but keeps its text, unlike the other fields.
    if (tag == EntryTags::SentReport || tag == EntryTags::ReceivedReport) {
        emit displayChanged();
        return;
    }
    if (tag == EntryTags::Call)
        m_callFieldText.clear();
    EntryTags::setValueForTag(m_qso, tag, QString());
    emit displayChanged();
}

// The guessed values stay, but without their highlight they count as the user's own, so later
// guesses leave them alone.
void QsoEntryController::clearPrefillBackgroundColors()
{
    m_highlighted.clear();
    emit displayChanged();
}

// The initialiser saves the flags before the host rewrites them in place, and the destructor puts
// them back on leaving the scope. Only the flags are restored, and the QSO must outlive this
// object because it is held by reference.
QsoEntryController::FlagsJudged::FlagsJudged(TransientQso& q, const EntryHost& host) : m_qso(q), m_flags(q.flags)
{
    host.updateQsoFlags(q);
}

QsoEntryController::FlagsJudged::~FlagsJudged()
{
    m_qso.flags = m_flags;
}

// Works out status text, fonts, colours and information from the current call. A valid call is
// judged by the log's flags; anything else is tested as a command such as a bearing, band, mode or
// frequency.
void QsoEntryController::updateEntryStatus()
{
    TextAdornments& a = TextAdornments::sharedTextAdornments();
    EntryServices& services = EntryServices::shared();
    // Unset and empty differ here: a plain QSO sets an empty text, to which the other radio's
    // notice can still be added, while an unset text gets no notice.
    std::optional<QString> text;
    const QString call = m_qso.receivedExchange.call();
    m_statusRed = false;
    if (services.callIsValid(call)) {
        // The line's QSO as the log would flag it, judged in place (the line keeps its own flags).
        const FlagsJudged judged(m_qso, *m_host);
        // This is a reference to the line's own QSO, so the flags read through it are the host's
        // judgement until the block ends.
        const TransientQso& copy = m_qso;
        m_entryStatusColor = a.colorForQso(copy);
        m_callFont = a.fontForQso(copy, 2);
        m_callTextColor = a.colorForQso(copy);
        const int state = TextAdornments::neededStateForQso(copy);
        switch (state) {
        case TextAdornments::BuddyDuplicate:
        case TextAdornments::WorkedBefore:
            text = QStringLiteral("✦ Duplicate QSO ✦");
            if (defaults().boolean(QStringLiteral("BeepOnDuplicate")) && services.beep)
                services.beep();
            break;
        case TextAdornments::NeededMultiplier: {
            // Each multiplier kind has its own flag bit, so the number of set bits picks the
            // wording: two bits read as a double multiplier.
            const int n = qPopulationCount(copy.flags & QsoFlag::AnyMultiplier);
            if (n == 1)
                text = QStringLiteral("✦ Multiplier ✦");
            else if (n == 2)
                text = QStringLiteral("✦ Double Multiplier ✦");
            else if (n == 3)
                text = QStringLiteral("✦ Triple Multiplier ✦");
            else if (n >= 4)
                text = QStringLiteral("✦ Multiple Multipler ✦");
            break;
        }
        case TextAdornments::PossibleMultiplier: text = QStringLiteral("✦ Might be Multiplier ✦"); break;
        case TextAdornments::NeededQso: text = QStringLiteral("✦ Needed QSO ✦"); break;
        case TextAdornments::ZeroPointQso: text = QStringLiteral("✦ Zero Point QSO ✦"); break;
        case TextAdornments::Plain: text = QString(); break;
        default: break;
        }
        if (defaults().integer(QStringLiteral("RadioConfiguration")) == 0 && state != TextAdornments::PossibleMultiplier
            && text && otherRadioNeedsMultiplier(copy))
            *text += QStringLiteral("✦ Other radio needs multiplier ✦");
        // isCallMatched is set by changeCallFieldTextColor. For such a call white replaces the
        // colour chosen above, so this must come after it.
        if (isCallMatched && (state == TextAdornments::WorkedBefore || state == TextAdornments::ZeroPointQso)
            && defaults().boolean(QStringLiteral("ForceZeroPointAndHighlightBackgroundCallColorToWhite")))
            m_callTextColor = QColor(Qt::white);
        // Host and information text are served inside this block because they should see the
        // judged flags, which are gone once it ends.
        m_host->updatePassInformation(&copy);
        updateInformationForQso(copy);
    } else {
        m_callFont = a.qsoEntryFont();
        m_callTextColor = TextAdornments::textColor();
        m_entryStatusFont = a.monoRegularFont();
        m_entryStatusColor = TextAdornments::textColor();
        if (m_callDelegate->isBearing())
            text = QStringLiteral("✦ Bearing ✦");
        else if (m_callDelegate->isBandName())
            text = QStringLiteral("✦ Band Name ✦");
        else if (m_callDelegate->isModeString())
            text = QStringLiteral("✦ Mode ✦");
        else if (m_callDelegate->isFrequency()) {
            if (m_callDelegate->isTransceiveFrequency())
                text = QStringLiteral("✦ Transceive Frequency ✦");
            else if (m_callDelegate->isTransmitFrequency())
                text = QStringLiteral("✦ Transmit Frequency ✦");
            else if (m_callDelegate->isSubreceiverFrequency())
                text = QStringLiteral("✦ Subreceiver Frequency ✦");
        } else if (call.size() >= 3) {
            text = QStringLiteral("✦ Invalid Call ✦");
        }
        // The host, the information text and the map target still describe the last valid call, so
        // all three are reset.
        m_host->updatePassInformation(nullptr);
        m_information.clear();
        if (services.setTargetLocation)
            services.setTargetLocation(nullptr);
    }
    // A pending refusal outranks whatever was worked out above.
    m_entryStatus = m_refusal.isEmpty() ? text.value_or(QString()) : m_refusal;
    emit displayChanged();
}

// Tells whether the station would give a multiplier on the band and mode of the other radio,
// though perhaps not on this one. Where multipliers count per band, a country worked on 20 m but
// not on 40 m gives true while the other radio is on 40 m.
bool QsoEntryController::otherRadioNeedsMultiplier(const TransientQso& q) const
{
    // The pounce line looks at radio 0 and the other line at radio 1.
    const EntryRadioState other = EntryServices::shared().radios->radio(m_isPounce ? 0 : 1);
    const uint band = Bands::bandForFrequency(other.transmitFrequency);
    // A frequency outside the known bands gives band 0, for which no multiplier can be looked up.
    if (band == 0)
        return false;
    const QString mode = EntryModes::qsoModeNameFromQsoMode(EntryModes::qsoModeFromRadioMode(other.radioMode));
    const ContestRulesBase* rules = p_rules();
    if (!rules)
        return false;
    // country, zone, region, locator, prefix, other (kinds in flag order: country 0,
    // locator 1, other 2, prefix 3, region 4, zone 5).
    for (int kind : {0, 5, 4, 1, 3, 2}) {
        if (!hasMultipliersOfKind(*rules, kind))
            continue;
        const QString key = rules->multiplierHash(kind, q, band, mode);
        // An empty key means that the QSO has no multiplier of this kind; the first key not yet
        // worked settles the answer.
        if (!key.isEmpty() && !m_host->multiplierWorked(kind, key))
            return true;
    }
    return false;
}

// Builds the information text from left to right: name from the history, place and zones, bearing
// and distance, sub-square, points, and the place name last. Parts that are unknown are left out.
// It also sets the map target and may turn the rotators.
void QsoEntryController::updateInformationForQso(const TransientQso& q)
{
    const ContestRulesBase* rules = p_rules();
    EntryServices& services = EntryServices::shared();
    ExchangeArchiver& history = ExchangeArchiver::sharedExchangeArchiver();
    const QString call = q.receivedExchange.call();
    QString text;
    const QString name = history.name(call);
    if (!name.isEmpty())
        text += QStringLiteral("(%1) ").arg(name);
    const MultiplierInfoPtr place = rules ? rules->infoForQso(q) : MultiplierInfoPtr();
    if (place) {
        text += place->code + u' ';
        const QString state = history.info(call).value(QStringLiteral("InfoKindState")).toString();
        if (!state.isEmpty())
            text += state + u' ';
        text += place->continent + u' ';
        text += QStringLiteral("%1 %2 ").arg(place->cqZone).arg(place->ituZone);
    }
    std::optional<EntryLocation> where = rules ? guessedLocation(*rules, q) : std::nullopt;
    if (where) {
        // The pointer refers to a local and is valid only during the call.
        if (services.setTargetLocation)
            services.setTargetLocation(&*where);
        EntryLocation mine;
        // Bearing and distance need the own position too; without it the target is still set, but
        // no rotator turns.
        if (services.myLocation && services.myLocation(&mine)) {
            const double bearing = bearingBetween(mine, *where);
            const double distance = distanceBetween(mine, *where);
            // Each of the three rotators has its own setting, so any number of them may turn to
            // the same bearing.
            for (int r = 1; r <= 3; ++r)
                if (defaults().boolean(QStringLiteral("AutomaticallyTurnRotator%1").arg(r)))
                    services.rotators->setBearing(r, bearing);
            // Both figures are rounded to whole numbers: 52.4 degrees and 5,570,222 m read as 52°
            // 5570km.
            text += QStringLiteral("%1° ").arg(bearing, 0, 'f', 0);
            text += QStringLiteral("%1km ").arg(distance / 1000.0, 0, 'f', 0);
        }
        if (!where->subSquare.isEmpty())
            text += where->subSquare + u' ';
    } else if (services.setTargetLocation) {
        services.setTargetLocation(nullptr);
    }
    const qint64 points = rules ? rules->qsoPoints(q) : -1;
    // -1 stands for no points to show, which is also used without rules; a QSO worth 0 points
    // still shows its 0.
    if (points != -1)
        text += QStringLiteral("%1 ").arg(points);
    if (place)
        text += place->name;
    m_information = text;
}

void QsoEntryController::updatePartials()
{
    EntryServices::shared().partials->doCheckPartials(m_qso.receivedExchange.call(), this);
}

void QsoEntryController::changeCallFieldBackgroundColor(const QColor& color, bool callModified)
{
    m_callBackground = color;
    if (callModified) {
        // Must be reset before the status is rebuilt, or a changed call could still get the white
        // text meant for a matched one.
        isCallMatched = false;
        updateEntryStatus();
    }
    emit displayChanged();
}

void QsoEntryController::changeCallFieldTextColor(const QColor& color)
{
    // This colour holds until the next updateEntryStatus, which chooses the text colour anew.
    m_callTextColor = color;
    isCallMatched = true;
    emit displayChanged();
}

// ---- Frequencies, mode and reports --------------------------------------------------------

void QsoEntryController::configureQsoFromTransmitRadio()
{
    const EntryRadioState r = EntryServices::shared().radios->radio(2);
    const int mode = EntryModes::qsoModeFromRadioMode(r.radioMode);
    m_qsoMode = mode;
    m_qso.setModeKeepingReports(EntryModes::qsoModeNameFromQsoMode(mode));
    m_qso.sentExchange.setReport(defaultReportForQsoMode(mode));
    m_qso.receivedExchange.setReport(m_qso.sentExchange.report());
    m_qso.mainReceiveFrequency = r.mainReceiveFrequency;
    m_qso.subReceiveFrequency = r.subReceiveFrequency;
    m_qso.setTransmitFrequency(r.transmitFrequency);
    updateTransmitFrequencyOffset();
}

void QsoEntryController::copyRadio(const TransientQso& q)
{
    m_qso.mainReceiveFrequency = q.mainReceiveFrequency;
    m_qso.subReceiveFrequency = q.subReceiveFrequency;
    m_qso.setTransmitFrequency(q.transmitFrequency());
    updateTransmitFrequencyOffset();
    // Goes through changeRadioMode, so the reports already in the line stay even when the mode
    // changes.
    changeRadioMode(EntryModes::qsoModeFromQsoModeName(q.mode()));
}

void QsoEntryController::changeRadioMode(int mode)
{
    if (mode == m_qsoMode)
        return;
    m_qso.setModeKeepingReports(EntryModes::qsoModeNameFromQsoMode(mode));
    m_qsoMode = mode;
    emit displayChanged();
}

void QsoEntryController::updateTransmitFrequencyOffset()
{
    // The casts keep a transmit frequency below the receive frequency from wrapping around:
    // 14,200,000 minus 14,205,000 gives -5,000.
    const qint64 offset = qint64(m_qso.transmitFrequency()) - qint64(m_qso.mainReceiveFrequency);
    if (offset != m_transmitFrequencyOffset) {
        m_transmitFrequencyOffset = offset;
        m_transmitFrequencyColor = offset != 0 ? kSystemRed : TextAdornments::textColor();
        emit displayChanged();
    }
    // Sent even when the offset is unchanged, since both frequencies may have moved by the same
    // amount.
    emit frequenciesChanged();
}

namespace {
// Hertz as kHz with three decimals, without a sign.
QString kiloHertz(quint64 hz)
{
    // The remainder is padded to three digits: 14,025,050 Hz becomes 14025.050, where without
    // padding it would read 14025.50.
    return QStringLiteral("%1.%2").arg(hz / 1000).arg(hz % 1000, 3, 10, QLatin1Char('0'));
}
} // namespace

QString QsoEntryController::receiveFrequencyText() const
{
    // A frequency of 0 counts as none and shows an empty text.
    return m_qso.mainReceiveFrequency ? kiloHertz(m_qso.mainReceiveFrequency) : QString();
}

QString QsoEntryController::receiveBandText() const
{
    const quint64 hz = m_qso.mainReceiveFrequency;
    return hz ? Bands::bandNameForBand(Bands::bandForFrequency(hz)) : QString();
}

QString QsoEntryController::transmitOffsetText() const
{
    const qint64 offset = m_transmitFrequencyOffset;
    if (offset == 0)
        return {};
    // kiloHertz takes an unsigned value, so the sign is split off first: -5,000 Hz reads -5.000.
    return (offset > 0 ? u'+' : u'-') + kiloHertz(quint64(offset > 0 ? offset : -offset));
}

QString QsoEntryController::defaultReportForQsoMode(int mode) { return EntryModes::defaultReportForQsoMode(mode); }

QString QsoEntryController::defaultReportForQsoModeName(const QString& name)
{
    return defaultReportForQsoMode(EntryModes::qsoModeFromQsoModeName(name));
}

// Fills only empty reports, so one that was typed or received with the QSO is kept.
void QsoEntryController::validateReportFields()
{
    const QString report = defaultReportForQsoModeName(m_qso.mode());
    if (m_qso.sentExchange.report().isEmpty())
        m_qso.sentExchange.setReport(report);
    if (m_qso.receivedExchange.report().isEmpty())
        m_qso.receivedExchange.setReport(report);
}

// ---- Ending an entry ----------------------------------------------------------------------

void QsoEntryController::p_giveBackSerial()
{
    const QString serial = m_qso.sentExchange.serial();
    if (serial.isEmpty())
        return;
    bool ok = false;
    const qint64 n = serial.toLongLong(&ok);
    if (ok && n + 1 == m_host->nextSerialNumber())
        m_host->setNextSerialNumber(n);
}

void QsoEntryController::p_learnLoggedQso()
{
    // Works on a copy so that the time filled in for the history does not end up in the line's own
    // QSO.
    TransientQso q = m_qso;
    if (!q.timeStamp.isValid())
        q.timeStamp = Clock::shared().now();
    ExchangeArchiver::sharedExchangeArchiver().update(q, p_rules());
}

// Starts a new entry on the same radio settings: frequencies, mode and the sent exchange carry
// over, while reports return to the mode's default and the rest of the received exchange starts
// empty.
void QsoEntryController::clear()
{
    // Views are asked to finish their edit before the QSO is read and replaced.
    emit endEditingRequested();
    // The log logged this QSO just now: the history learns it.
    if (m_host->isCommitingQso() && !m_qso.receivedExchange.call().isEmpty())
        p_learnLoggedQso();
    p_giveBackSerial();
    TransientQso fresh;
    fresh.mainReceiveFrequency = m_qso.mainReceiveFrequency;
    fresh.subReceiveFrequency = m_qso.subReceiveFrequency;
    fresh.setTransmitFrequency(m_qso.transmitFrequency());
    fresh.setModeKeepingReports(m_qso.mode());
    fresh.sentExchange = m_qso.sentExchange;  // the log's sent exchange stays with the line
    fresh.sentExchange.setReport(defaultReportForQsoModeName(fresh.mode()));
    fresh.receivedExchange.setReport(fresh.sentExchange.report());
    // The line starts without a serial; the one in the carried-over exchange belongs to the
    // previous entry.
    fresh.sentExchange.setSerial(QString());
    m_qso = fresh;
    m_keyFieldTag = 0;
    m_callFont = TextAdornments::sharedTextAdornments().monoRegularFont();
    m_callTextColor = TextAdornments::textColor();
    // A field with text is left to the call delegate, which knows about stacked calls, instead of
    // being emptied here.
    if (!m_callFieldText.isEmpty())
        m_callDelegate->wipeActiveCall();
    else
        m_qso.receivedExchange.setCall(QString());
    EntryServices::shared().partials->doCheckPartials(QString(), this);
    m_highlighted.clear();
    didFocusFromCallToSSSerialNumber = false;
    isCallMatched = false;
    m_entryStatus.clear();
    m_statusRed = false;
    m_refusal.clear();
    m_information.clear();
    resetMagicMessagePhase();
    configureEntryFields();
    emit displayChanged();
}

// Does what clear() does, and also moves the focus to the call field and tells observers about it.
void QsoEntryController::wipe()
{
    clear();
    selectCallField();
    ++m_wipeCount;
    NotificationCenter::defaultCenter().post(QStringLiteral("CallFieldDidChangeNotification"), this);
    emit wiped();
}

// Brings the QSO into the form the log gets. The order matters: open edits end first, then call
// and reports are completed, so the contest's hook sees finished values.
void QsoEntryController::prepareToCommitQso()
{
    emit endEditingRequested();
    emit focusFieldRequested(EntryTags::Call);
    resetMagicMessagePhase();
    // Only the QSO's call is tidied, so that " k1abc " becomes K1ABC; the text in the call field
    // stays as typed.
    m_qso.receivedExchange.setCall(m_qso.receivedExchange.call().trimmed().toUpper());
    validateReportFields();
    // The contest's hook rewrites the received info in place (an IOTA reference tidied).
    if (ContestRulesBase* rules = p_rules())
        rules->reformatInfo(m_qso);
}

void QsoEntryController::select()
{
    emit endEditingRequested();
    emit focusFieldRequested(int(m_keyFieldTag));
    // Below protocol version 2, selecting the call field starts the message sequence over; from
    // version 2 on, selecting leaves it alone.
    if (defaults().integer(QStringLiteral("MagicMessageProtocolVersion")) < 2 && m_keyFieldTag == 0)
        resetMagicMessagePhase();
}

void QsoEntryController::selectCallField()
{
    emit endEditingRequested();
    emit focusFieldRequested(EntryTags::Call);
}

void QsoEntryController::handleMouseUp() { m_host->focusLine(m_isPounce); }

void QsoEntryController::resetMagicMessagePhase()
{
    didSendExchange = false;
    magicMessageExitedCallField = false;
    magicMessageSentMyCall = false;
}

void QsoEntryController::adornBoxWithTransmitFocus()
{
    const qint64 focus = m_host ? m_host->transmitFocus() : 0;
    // Focus 1 belongs to the pounce line and 0 to the other, so at most one of the two shows the
    // red border. With RadioConfiguration 0 neither does.
    const bool hasFocus = (m_isPounce ? 1 : 0) == focus;
    const bool red = hasFocus && defaults().integer(QStringLiteral("RadioConfiguration")) != 0;
    if (red == m_redBorder)
        return;
    m_redBorder = red;
    emit displayChanged();
}

// Shows a text directly, dropping any refusal. It lasts only until the next updateEntryStatus,
// which works out its own.
void QsoEntryController::setStatus(const QString& text, bool red)
{
    m_entryStatus = text;
    m_statusRed = red;
    m_refusal.clear();
    m_entryStatusColor = red ? kSystemRed : TextAdornments::textColor();
    emit displayChanged();
}

void QsoEntryController::showRefusal(const QString& description)
{
    setStatus(QStringLiteral("✦ %1 ✦").arg(description), false);
    // Has to follow setStatus, which clears m_refusal. Once stored, the text survives status
    // updates until an edit, a new call or clear() removes it.
    m_refusal = m_entryStatus;
}

void QsoEntryController::setSerialIsRed(bool red)
{
    m_serialRed = red;
    emit displayChanged();
}
