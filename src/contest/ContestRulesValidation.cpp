/*
 * Judges a QSO against a contest's rules: its call, mode, band and time, the form of the exchanged
 * fields, and its zone, county and multiplier codes. The field checks pass through small helpers
 * that return true for an accepted text and otherwise fill a title and a detail into an error that
 * may be null. isExchangeComplete picks the field checks by the contest's active entry fields and
 * stops at the first refusal. While a judging pass is open for these rules, viability, multiplier,
 * zone and time checks take settings and earlier answers from it instead of asking the log or the
 * user defaults again.
 */
#include <algorithm>

#include <QtDebug>

#include "contest/CallCheck.h"
#include "contest/ContestRulesBase.h"
#include "contest/RulesJudgingPass.h"
#include "contest/RulesLogContext.h"
#include "contest/RulesText.h"
#include "model/Bands.h"
#include "model/TransientQso.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"

namespace {
// Returns true when the text is accepted, that is, when it is not empty; despite the name, false
// is the failure. The field checks return this value directly as their own answer.
bool emptyFails(const QString& text, QLError* error, const QString& title)
{
    if (!text.isEmpty())
        return true;
    // populateError returns true in all cases, so "&& false" turns the write and the refusal into
    // one expression.
    return ContestRulesBase::populateError(error, title, QStringLiteral("Empty value")) && false;
}

// A text that is not empty, refused with the detail when `formed` says its form is one the
// field never holds (what the field's keystroke filter would not have let through). The detail
// is written only for a refusal that has an error to fill: judging a log asks about every QSO.
template <typename Detail>
bool formFails(const QString& text, QLError* error, const QString& title, bool formed, Detail detail)
{
    // An empty text gets the "Empty value" detail here, before the form is considered. Callers
    // have already computed `formed` by then, so their form tests must themselves cope with an
    // empty text.
    if (!emptyFails(text, error, title))
        return false;
    if (formed)
        return true;
    // The detail is a callable so that its string is built here alone, after a refusal and with an
    // error to hold it.
    if (error)
        ContestRulesBase::populateError(error, title, detail());
    return false;
}

// Each character of the text is one of the set's.
bool onlyFrom(QStringView text, QLatin1StringView set)
{
    // An empty text passes, because no character contradicts the set. The locator and club status
    // checks rely on this for parts that are absent; callers that need a character must test the
    // length or emptiness themselves.
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // The ASCII limit has to come before the cast to char, which would drop the high byte:
        // U+0141 would become 0x41 and pass as "A".
        if (u > 0x7f || std::find(set.begin(), set.end(), char(u)) == set.end())
            return false;
    }
    return true;
}

// A signal report: readability 1 to 5, then strength (and tone) 1 to 9.
bool isReport(QStringView text)
{
    // The size test must stay first, since first(1) and sliced(1) require a text that long. "599"
    // splits into "5" and "99" and passes; "609" fails on its first character, and "5" alone fails
    // on size.
    return (text.size() == 2 || text.size() == 3) && onlyFrom(text.first(1), QLatin1StringView("12345")) &&
           onlyFrom(text.sliced(1), QLatin1StringView("123456789"));
}

// A Maidenhead locator of any length: field letters A-R, square digits, subsquare letters A-X,
// extended-square digits, either case.
bool isLocatorForm(const QString& grid)
{
    static const QLatin1StringView field("ABCDEFGHIJKLMNOPQR"), subsquare("ABCDEFGHIJKLMNOPQRSTUVWX"),
        digits("0123456789");
    // The sizes admitted are 4, 6 and 8, so a pair of characters is never cut in half below.
    if (grid.size() != 4 && grid.size() != 6 && grid.size() != 8)
        return false;
    const QString upper = grid.toUpper();
    const QStringView view(upper);
    // mid() past the end gives an empty view, which onlyFrom accepts, so one expression serves all
    // three sizes. "fn31" is judged as "FN" and "31" with two empty parts; "FN31PZ" fails because
    // Z lies beyond X.
    return onlyFrom(view.mid(0, 2), field) && onlyFrom(view.mid(2, 2), digits) &&
           onlyFrom(view.mid(4, 2), subsquare) && onlyFrom(view.mid(6, 2), digits);
}
} // namespace

QString ContestRulesBase::zoneRangeText() const
{
    // The texts for kinds 0 and 1 carry fixed limits, while zoneNumber judges by maxZones(). If a
    // limit changes, both must change together or the error text will contradict the judgement.
    switch (m_zoneKind) {
    case 0:
        return QStringLiteral("a CQ zone (1 to 40)");
    case 1:
        return QStringLiteral("an ITU zone (1 to 90)");
    default:
        return QStringLiteral("a zone (1 to %1)").arg(maxZones());
    }
}

// Returns the zone's number, or -1 for a text that is not all digits or lies outside 1 to
// maxZones(). With 40 zones, " 14 " gives 14, while "0" and "55" both give -1. isValidZone counts
// on valid results being above 0.
qint64 ContestRulesBase::zoneNumber(const QString& text) const
{
    const QStringView zone = QStringView(text).trimmed();
    if (!isAllDigits(zone))
        return -1;
    const qint64 value = RulesText::intValue(zone);
    // The lower bound is tested before the cast to quint64, as a negative value would turn into a
    // huge unsigned one.
    return value >= 1 && quint64(value) <= maxZones() ? value : -1;
}

// The return value says nothing about whether an error was written: it is true for a null error
// too. Callers that refuse must return false themselves.
bool ContestRulesBase::populateError(QLError* error, const QString& description, const QString& detail)
{
    if (error)
        *error = QLError::make(description, detail, 0);
    return true;
}

namespace {
// The base rules' viability of a QSO; the pass, when one is open, gives what it read of the log.
// Kept inside maybeViable, its one caller: asked about every QSO of a log, a call costs.
Q_ALWAYS_INLINE bool viableBy(const ContestRulesBase& rules, const TransientQso& qso, QLError* error,
                              const RulesJudgingPass::Values* pass)
{
    // The tests run in a fixed order: call, mode, excluded country, contest band, category band.
    // The first refusal ends the judgement, so the error describes that one alone.
    if (!CallCheck::isValidCall(qso.receivedExchange.call(), error))
        return false;
    const RulesLogContext* log = rules.log();
    // Filled only without a pass: from the log when the rules have one, otherwise from the
    // contest's own modes. With a pass this list stays empty and the pass's modes are used.
    QStringList read;
    if (!pass)
        read = log ? log->logsQsoModeNames() : rules.contestQsoModeNames();
    if (!(pass ? pass->modes : read).contains(qso.mode())) {
        ContestRulesBase::populateError(
            error, QStringLiteral("Wrong QSO mode:"),
            QStringLiteral("The log's mode category does not include %1.").arg(qso.mode()));
        return false;
    }
    // A null table means that no country is excluded, and the country lookup is then skipped
    // altogether. A QSO whose country cannot be found is not refused here.
    if (const auto excluded = pass ? pass->excludedCountries : rules.excludedQsoCountryCodes()) {
        const MultiplierInfoPtr info = rules.infoForQso(qso);
        if (info && excluded->contains(info->code)) {
            ContestRulesBase::populateError(
                error, QStringLiteral("Invalid QSO:"),
                QStringLiteral("QSOs with country code %1 have no value.").arg(info->code));
            return false;
        }
    }
    if (!(pass ? pass->bands.contains(qso.band()) : rules.contestBands().contains(qso.band()))) {
        ContestRulesBase::populateError(
            error, QStringLiteral("Wrong band:"),
            QStringLiteral("The band for the QSO is not one of the bands for %1.").arg(rules.contestName()));
        return false;
    }
    // The pass has already settled that the category band refuses nothing, so the band name need
    // not be built and compared for this QSO.
    if (pass && pass->everyCategoryBand)
        return true;
    const QString categoryBand = pass ? pass->categoryBand : log ? log->categoryBand() : QStringLiteral("All");
    // Without a log the category counts as "All". "All" and "Three Bands" name no single band to
    // compare with, so both skip this test; a category such as "20m" must equal the QSO's band
    // name exactly.
    if (categoryBand != QLatin1String("All") && categoryBand != QLatin1String("Three Bands")) {
        const QString bandName = Bands::bandNameForBand(qso.band());
        if (categoryBand != bandName) {
            ContestRulesBase::populateError(error, QStringLiteral("Wrong band:"),
                                            QStringLiteral("The category band is %1 and the QSO band is %2.")
                                                .arg(categoryBand, bandName));
            return false;
        }
    }
    return true;
}
} // namespace

bool ContestRulesBase::maybeViable(const TransientQso& qso, QLError* error) const
{
    RulesJudgingPass::Values* pass = RulesJudgingPass::openFor(this);
    // The remembered answer is a bare true or false, so a caller that wants an error needs the
    // full judgement to get its text. Such a call neither reads nor updates the memory.
    if (!pass || error)
        return viableBy(*this, qso, error, pass);
    // Within a pass the answer follows from the call, the mode and the band alone: the rules ask
    // it several times about each QSO (its flags, its points, the score's projection).
    RulesJudgingPass::Values::CallFacts& facts = pass->factsFor(qso.receivedExchange.call());
    const quint64 band = qso.band();
    const QString& mode = qso.mode();
    // One answer is held per call, for the last band and mode judged. If the same station is asked
    // about on another band, the comparison fails and the new answer replaces the old one.
    if (facts.viableTaken && facts.viableBand == band && facts.viableMode == mode)
        return facts.viable;
    const bool viable = viableBy(*this, qso, nullptr, pass);
    // Taken again: judging the call may have asked about it (its country), never about another.
    RulesJudgingPass::Values::CallFacts& now = pass->factsFor(qso.receivedExchange.call());
    now.viable = viable;
    if (now.viableMode != mode) // one mode for most QSOs of a log
        now.viableMode = mode;
    now.viableBand = band;
    // Marks the stored band, mode and answer as usable; the lookup above ignores them until this
    // is set.
    now.viableTaken = true;
    return viable;
}

// The base rules accept whatever the QSO holds and leave the error untouched.
bool ContestRulesBase::infoIsValid(const TransientQso&, QLError*) const
{
    return true;
}

bool ContestRulesBase::isValidCall(const TransientQso& qso, QLError* error) const
{
    return CallCheck::isValidCall(qso.receivedExchange.call(), error);
}

bool ContestRulesBase::isValidCheck(const TransientQso& qso, QLError* error) const
{
    // When the contest's check is not numeric, any text that is not empty is accepted.
    const QString& check = qso.receivedExchange.check();
    // A numeric check (a year, an age) holds digits only.
    return formFails(check, error, QStringLiteral("Invalid Check: "), !checkIsNumeric() || isAllDigits(check),
                     [&] { return QStringLiteral("%1 is not a number").arg(check); });
}

bool ContestRulesBase::isValidClubName(const TransientQso& qso, QLError* error) const
{
    const Exchange& r = qso.receivedExchange;
    // Only a non-member ("N") may leave the club name empty.
    if (!r.clubName().isEmpty() || r.clubStatus() == QLatin1String("N"))
        return true;
    populateError(error, QStringLiteral("Invalid ClubName: "),
                  QStringLiteral("Empty value without non-member status"));
    return false;
}

bool ContestRulesBase::isValidClubStatus(const TransientQso& qso, QLError* error) const
{
    // C, H or N first, then M, Q or C; two characters at most.
    const QString status = qso.receivedExchange.clubStatus().toUpper();
    // left(1) and mid(1) give empty views for missing characters, so "N" passes alone, "CM" passes
    // as a pair and "MC" fails on its first letter. An empty status also counts as formed here and
    // is refused by formFails.
    const bool formed = status.size() <= 2 && onlyFrom(QStringView(status).left(1), QLatin1StringView("CHN")) &&
                        onlyFrom(QStringView(status).mid(1), QLatin1StringView("MQC"));
    return formFails(status, error, QStringLiteral("Invalid ClubStatus: "), formed, [&] {
        // The message quotes the status as it was logged, not the upper-case copy used for
        // judging.
        return QStringLiteral("%1 is not a club status").arg(qso.receivedExchange.clubStatus());
    });
}

bool ContestRulesBase::isValidGrid(const TransientQso& qso, QLError* error) const
{
    // Length is judged first and writes its own error, so a grid of the wrong size is reported for
    // its length and not for its characters.
    if (!p_isValidGridLength(qso, error))
        return false;
    const QString& grid = qso.receivedExchange.grid();
    if (isLocatorForm(grid))
        return true;
    populateError(error, QStringLiteral("Invalid Grid: "),
                  QStringLiteral("%1 is not a Maidenhead locator").arg(grid));
    return false;
}

bool ContestRulesBase::p_isValidGridLength(const TransientQso& qso, QLError* error) const
{
    const qsizetype length = qso.receivedExchange.grid().size();
    QString detail;
    // Types 0, 1 and 2 demand exactly 4, 6 and 8 characters; a longer locator does not satisfy a
    // shorter type. Any other type refuses every grid and gives just the length found as the
    // detail. An empty grid fails in all cases.
    switch (m_gridLocatorType) {
    case 0:
        if (length == 4)
            return true;
        detail = QStringLiteral("Expecting 4 characters");
        break;
    case 1:
        if (length == 6)
            return true;
        detail = QStringLiteral("Expecting 6 characters");
        break;
    case 2:
        if (length == 8)
            return true;
        detail = QStringLiteral("Expecting 8 Characters");
        break;
    default:
        detail = QString::number(length);
        break;
    }
    populateError(error, QStringLiteral("Invalid Grid length: "), detail);
    return false;
}

bool ContestRulesBase::isValidInfo(const TransientQso& qso, QLError* error) const
{
    // General logging accepts an empty info field. Otherwise presence is enough here; the content
    // is not examined.
    if (isGeneralLogging() || !qso.receivedExchange.info().isEmpty())
        return true;
    const QString tip = receivedInfoTip();
    populateError(error, QStringLiteral("Invalid Info: "),
                  tip.isEmpty() ? QStringLiteral("Empty value") : QStringLiteral("Expecting ") + tip);
    return false;
}

bool ContestRulesBase::isValidName(const TransientQso& qso, QLError* error) const
{
    // The short circuit matters: in general logging emptyFails is not called, so no error is
    // written for a missing name.
    return isGeneralLogging() ||
           emptyFails(qso.receivedExchange.name(), error, QStringLiteral("Invalid Name: "));
}

bool ContestRulesBase::isValidPrecedence(const TransientQso& qso, QLError* error) const
{
    if (isGeneralLogging())
        return true;
    const QString& precedence = qso.receivedExchange.precedence();
    // The size test is needed beside onlyFrom, which would accept "AB" because both letters are in
    // the set. Lower case passes through toUpper(), so "q" is accepted.
    return formFails(precedence, error, QStringLiteral("Invalid Precedence: "),
                     precedence.size() == 1 && onlyFrom(precedence.toUpper(), QLatin1StringView("ABMQSU")),
                     [&] { return QStringLiteral("%1 is not a precedence (A, B, M, Q, S or U)").arg(precedence); });
}

bool ContestRulesBase::isValidPower(const TransientQso& qso, QLError* error) const
{
    // A number of watts or kilowatts, or a word the power field takes (QRP, QRO, KW, ...).
    const QString& power = qso.receivedExchange.power();
    // The characters alone decide, not their order: "1.5kw" passes once in upper case, while
    // "100M" fails on the M.
    return formFails(power, error, QStringLiteral("Invalid Power: "),
                     onlyFrom(power.toUpper(), QLatin1StringView("0123456789KWQROP-.")),
                     [&] { return QStringLiteral("%1 is not a power").arg(power); });
}

bool ContestRulesBase::isValidReceivedReport(const TransientQso& qso, QLError* error) const
{
    const QString& report = qso.receivedExchange.report();
    return formFails(report, error, QStringLiteral("Invalid Received Report: "), isReport(report),
                     [&] { return QStringLiteral("%1 is not a signal report").arg(report); });
}

bool ContestRulesBase::isValidSentReport(const TransientQso& qso, QLError* error) const
{
    const QString& report = qso.sentExchange.report();
    return formFails(report, error, QStringLiteral("Invalid Sent Report: "), isReport(report),
                     [&] { return QStringLiteral("%1 is not a signal report").arg(report); });
}

bool ContestRulesBase::isValidZone(const TransientQso& qso, QLError* error) const
{
    // The zone is read whole: "55" is no CQ zone, never zone 5.
    const QString& zone = qso.receivedExchange.zone();
    // zoneNumber returns -1 for bad text and for numbers out of range, so one comparison covers
    // both, and the detail names the range expected.
    return formFails(zone, error, QStringLiteral("Invalid Zone: "), zoneNumber(zone) > 0,
                     [&] { return QStringLiteral("%1 is not %2").arg(zone, zoneRangeText()); });
}

bool ContestRulesBase::isValidSerial(const TransientQso& qso, QLError* error) const
{
    const QString& serial = qso.receivedExchange.serial();
    // Surrounding spaces are ignored for the digit test, but the emptiness test in formFails sees
    // the text untrimmed.
    return formFails(serial, error, QStringLiteral("Invalid Serial: "), isAllDigits(QStringView(serial).trimmed()),
                     [&] { return QStringLiteral("%1 is not a serial number").arg(serial); });
}

bool ContestRulesBase::isExchangeComplete(const TransientQso& qso, QLError* error) const
{
    // The contest's active fields decide what is checked, and their order decides which fault is
    // reported when several fields are bad. With no active fields the exchange counts as complete.
    const QList<int> tags = activeQsoEntryFieldTags();
    for (int tag : tags) {
        bool ok = true;
        switch (tag) {
        case EntryField::Zone:
            ok = isValidZone(qso, error);
            break;
        case EntryField::Info:
            ok = isValidInfo(qso, error);
            break;
        case EntryField::Serial:
            ok = isValidSerial(qso, error);
            break;
        case EntryField::Precedence:
            ok = isValidPrecedence(qso, error);
            break;
        case EntryField::Check:
            ok = isValidCheck(qso, error);
            break;
        case EntryField::Name:
            ok = isValidName(qso, error);
            break;
        case EntryField::Power:
            ok = isValidPower(qso, error);
            break;
        case EntryField::ClubStatus:
            ok = isValidClubStatus(qso, error);
            break;
        case EntryField::ClubName:
            ok = isValidClubName(qso, error);
            break;
        case EntryField::SentReport:
            ok = isValidSentReport(qso, error);
            break;
        case EntryField::ReceivedReport:
            ok = isValidReceivedReport(qso, error);
            break;
        case EntryField::Grid:
            ok = isValidGrid(qso, error);
            break;
        // Tags without a check of their own pass, so a new field that needs judging must be given
        // a case here.
        default:
            break;
        }
        if (!ok)
            return false;
    }
    return true;
}

bool ContestRulesBase::validateMultipliers(const TransientQso& qso) const
{
    // Country, grid, other, prefix, region and zone, each asked whatever the one before answered;
    // in a pass, a QSO whose flags were just judged is answered as it was then.
    const RulesJudgingPass::Values* pass = RulesJudgingPass::openFor(this);
    // The stored answers are matched by the QSO's address, not its content, so they apply to that
    // very object.
    const RulesJudgingPass::MultiplierAnswers* known =
        pass && pass->judgedQso == &qso ? &pass->judgedAnswers : nullptr;
    bool valid = true;
    for (int kind = 0; kind < QsoFlag::kMultKindCount; ++kind) {
        // Each multiplier kind has one bit in the answer masks: kind 2 is bit 4. The masks are
        // handled as quint8, which leaves room for eight kinds.
        const quint8 bit = quint8(1u << kind);
        // A "taken" bit says whether the answer was recorded at all, and the matching bit in
        // couldBe or codeNull gives the answer. Where the taken bit is clear, the rules are asked
        // now, since a clear answer bit alone would be mistaken for "no".
        const bool couldBe = known && (known->couldBeTaken & bit) ? (known->couldBe & bit) != 0
                                                                  : couldBeMultiplier(kind, qso);
        // A QSO is invalid when it could count for a kind but has no code for it. The test is
        // isNull(), so an empty string that is not null still counts as a code.
        if (couldBe && (known && (known->codeTaken & bit) ? (known->codeNull & bit) != 0
                                                          : multiplierCode(kind, qso).isNull()))
            valid = false;
    }
    return valid;
}

bool ContestRulesBase::isValidSentCountyCode(const QString& code, QLError* error) const
{
    if (!m_sentInfoIsCounties)
        return true;
    const auto table = sentCounties();
    // Where sent codes must be counties, a missing table refuses every code, as nothing can
    // confirm it.
    if (table && table->contains(code))
        return true;
    populateError(error, QStringLiteral("Unknown county:"),
                  QStringLiteral("%1 is not a valid sent county code for %2.").arg(code, contestName()));
    return false;
}

bool ContestRulesBase::isValidCountyCode(const QString& code, QLError* error) const
{
    if (!m_infoMightBeCounties)
        return true;
    if (code == QLatin1String("DX"))
        return true;
    const auto regions = regionMultipliers();
    const auto table = counties();
    // Either table is enough to accept the code, and one that is null is passed over. If both are
    // null, everything but "DX" is refused.
    if ((regions && regions->contains(code)) || (table && table->contains(code)))
        return true;
    populateError(error, QStringLiteral("Unknown county:"),
                  QStringLiteral("%1 is not a valid received county code for %2.").arg(code, contestName()));
    return false;
}

bool ContestRulesBase::loggedZoneMatchesZoneForCall(const TransientQso& qso) const
{
    const QString& zone = qso.receivedExchange.zone();
    // Returns true when there is nothing to doubt: zones are not multipliers in this contest, or
    // no zone was logged.
    if (!m_hasZoneMultipliers || zone.isEmpty())
        return true;
    const RulesJudgingPass::Values* pass = RulesJudgingPass::openFor(this);
    if (pass ? pass->doNotSuspectZones : UserDefaults::standard().boolean(QStringLiteral("DoNotSuspectZones")))
        return true;
    // Passed to countryForQso and kept in scope until the last read through the plain `info`
    // pointer.
    MultiplierInfoPtr keep;
    const MultiplierInfo* info = countryForQso(qso, &keep);
    // Stays 0 when the country is unknown or the zone kind is neither CQ nor ITU; a logged zone
    // such as 14 then does not match.
    qint64 expected = 0;
    if (info && m_zoneKind == 1)
        expected = qint64(info->ituZone);
    else if (info && m_zoneKind == 0)
        expected = qint64(info->cqZone);
    return RulesText::intValue(zone) == expected;
}

bool ContestRulesBase::isOutsideContestPeriod(const QDateTime& time, const ContestPeriod& period,
                                              QLError* error) const
{
    const RulesJudgingPass::Values* pass = RulesJudgingPass::openFor(this);
    // True means outside, so this early false accepts any time: when the user has turned the
    // suspicion off, in general logging and for special event stations.
    if ((pass ? pass->doNotSuspectTimeStamp
              : UserDefaults::standard().boolean(QStringLiteral("DoNotSuspectTimeStamp"))) ||
        isGeneralLogging() || isSpecialEventStation())
        return false;
    QString reason;
    // Both comparisons are strict, so a QSO exactly at the start or the end is within the period.
    if (time < period.startDate)
        reason = QStringLiteral("Before the start date.");
    if (time > period.endDate)
        reason = QStringLiteral("After the end date.");
    for (const MandatoryOffPeriod& off : pass ? pass->offPeriods : mandatoryOffPeriods()) {
        // Offsets count seconds from the contest's start and are scaled to milliseconds. A start
        // of 3600 with a duration of 1800 covers 1:00 to 1:30 into the contest, both ends
        // included.
        const QDateTime begin = period.startDate.addMSecs(qint64(off.start * 1000.0));
        const QDateTime end = period.startDate.addMSecs(qint64((off.start + off.duration) * 1000.0));
        if (time >= begin && time <= end) {
            // Replaces a reason set above, and the first matching off period ends the search.
            reason = QStringLiteral("Inside a mandatory off period.");
            break;
        }
    }
    if (reason.isEmpty())
        return false;
    if (error) {
        *error = QLError::make(QString(), reason, 0);
    }
    return true;
}

QString ContestRulesBase::overrideARRLSectionValue(const QString& section, const QString& call)
{
    if (section == QLatin1String("GTA"))
        return QStringLiteral("GH");
    if (section == QLatin1String("NT"))
        return QStringLiteral("TER");
    // "MAR" is split by call prefix: VE1 gives NS, VE9 gives NB and VY2 gives PE. With any other
    // prefix it falls through and is returned unchanged, as are sections not named here.
    if (section == QLatin1String("MAR")) {
        if (call.startsWith(QLatin1String("VE1")))
            return QStringLiteral("NS");
        if (call.startsWith(QLatin1String("VE9")))
            return QStringLiteral("NB");
        if (call.startsWith(QLatin1String("VY2")))
            return QStringLiteral("PE");
    }
    return section;
}

// Subtracts the given number from the current UTC year, which turns an age into a birth year or
// the reverse: in 2024, "60" gives "1964" and "1964" gives "60". The result changes at midnight
// UTC on 1 January.
QString ContestRulesBase::overideAABirthYear(const QString& year)
{
    const int current = Clock::shared().now().toUTC().date().year();
    return QString::number(qint64(current) - RulesText::intValue(year));
}
