#include <QtDebug>

#include "contest/CallCheck.h"
#include "contest/ContestRulesBase.h"
#include "contest/RulesLogContext.h"
#include "contest/RulesText.h"
#include "model/Bands.h"
#include "model/TransientQso.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"

namespace {
bool emptyFails(const QString& text, QLError* error, const QString& title)
{
    if (!text.isEmpty())
        return true;
    return ContestRulesBase::populateError(error, title, QStringLiteral("Empty value")) && false;
}
} // namespace

bool ContestRulesBase::populateError(QLError* error, const QString& description, const QString& detail)
{
    if (error)
        *error = QLError::make(description, detail, 0);
    return true;
}

bool ContestRulesBase::maybeViable(const TransientQso& qso, QLError* error) const
{
    if (!CallCheck::isValidCall(qso.receivedExchange.call(), error))
        return false;
    const QStringList modes = m_log ? m_log->logsQsoModeNames() : contestQsoModeNames();
    if (!modes.contains(qso.mode())) {
        populateError(error, QStringLiteral("Wrong QSO mode:"),
                      QStringLiteral("The log's mode category does not include %1.").arg(qso.mode()));
        return false;
    }
    if (const auto excluded = excludedQsoCountryCodes()) {
        const MultiplierInfoPtr info = infoForQso(qso);
        if (info && excluded->contains(info->code)) {
            populateError(error, QStringLiteral("Invalid QSO:"),
                          QStringLiteral("QSOs with country code %1 have no value.").arg(info->code));
            return false;
        }
    }
    if (!contestBands().contains(qso.band())) {
        populateError(error, QStringLiteral("Wrong band:"),
                      QStringLiteral("The band for the QSO is not one of the bands for %1.").arg(contestName()));
        return false;
    }
    const QString categoryBand = m_log ? m_log->categoryBand() : QStringLiteral("All");
    if (categoryBand != QLatin1String("All") && categoryBand != QLatin1String("Three Bands")) {
        const QString bandName = Bands::bandNameForBand(qso.band());
        if (categoryBand != bandName) {
            populateError(error, QStringLiteral("Wrong band:"),
                          QStringLiteral("The category band is %1 and the QSO band is %2.").arg(categoryBand, bandName));
            return false;
        }
    }
    return true;
}

bool ContestRulesBase::infoIsValid(const TransientQso&, QLError*) const { return true; }

bool ContestRulesBase::isValidCall(const TransientQso& qso, QLError* error) const
{
    return CallCheck::isValidCall(qso.receivedExchange.call(), error);
}

bool ContestRulesBase::isValidCheck(const TransientQso& qso, QLError* error) const
{
    return emptyFails(qso.receivedExchange.check(), error, QStringLiteral("Invalid Check: "));
}

bool ContestRulesBase::isValidClubName(const TransientQso& qso, QLError* error) const
{
    const Exchange& r = qso.receivedExchange;
    // Only a non-member ("N") may leave the club name empty.
    if (!r.clubName().isEmpty() || r.clubStatus() == QLatin1String("N"))
        return true;
    populateError(error, QStringLiteral("Invalid ClubName: "), QStringLiteral("Empty value without non-member status"));
    return false;
}

bool ContestRulesBase::isValidClubStatus(const TransientQso& qso, QLError* error) const
{
    return emptyFails(qso.receivedExchange.clubStatus(), error, QStringLiteral("Invalid ClubStatus: "));
}

bool ContestRulesBase::isValidGrid(const TransientQso& qso, QLError* error) const
{
    const qsizetype length = qso.receivedExchange.grid().size();
    QString detail;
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
    if (isGeneralLogging() || !qso.receivedExchange.info().isEmpty())
        return true;
    const QString tip = receivedInfoTip();
    populateError(error, QStringLiteral("Invalid Info: "),
                  tip.isEmpty() ? QStringLiteral("Empty value") : QStringLiteral("Expecting ") + tip);
    return false;
}

bool ContestRulesBase::isValidName(const TransientQso& qso, QLError* error) const
{
    return isGeneralLogging() || emptyFails(qso.receivedExchange.name(), error, QStringLiteral("Invalid Name: "));
}

bool ContestRulesBase::isValidPrecedence(const TransientQso& qso, QLError* error) const
{
    return isGeneralLogging()
           || emptyFails(qso.receivedExchange.precedence(), error, QStringLiteral("Invalid Precedence: "));
}

bool ContestRulesBase::isValidPower(const TransientQso& qso, QLError* error) const
{
    return emptyFails(qso.receivedExchange.power(), error, QStringLiteral("Invalid Power: "));
}

bool ContestRulesBase::isValidReceivedReport(const TransientQso& qso, QLError* error) const
{
    return emptyFails(qso.receivedExchange.report(), error, QStringLiteral("Invalid Received Report: "));
}

bool ContestRulesBase::isValidSentReport(const TransientQso& qso, QLError* error) const
{
    return emptyFails(qso.sentExchange.report(), error, QStringLiteral("Invalid Sent Report: "));
}

bool ContestRulesBase::isValidZone(const TransientQso& qso, QLError* error) const
{
    return emptyFails(qso.receivedExchange.zone(), error, QStringLiteral("Invalid Zone: "));
}

bool ContestRulesBase::isValidSerial(const TransientQso& qso, QLError* error) const
{
    return emptyFails(qso.receivedExchange.serial(), error, QStringLiteral("Invalid Serial: "));
}

bool ContestRulesBase::isExchangeComplete(const TransientQso& qso, QLError* error) const
{
    for (int tag : activeQsoEntryFieldTags()) {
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
    bool valid = true;
    if (couldBeCountryMultiplier(qso) && countryMultiplierCode(qso).isNull())
        valid = false;
    if (couldBeLocatorMultiplier(qso) && locatorMultiplierCode(qso).isNull())
        valid = false;
    if (couldBeOtherMultiplier(qso) && otherMultiplierCode(qso).isNull())
        valid = false;
    if (couldBePrefixMultiplier(qso) && prefixMultiplierCode(qso).isNull())
        valid = false;
    if (couldBeRegionMultiplier(qso) && regionMultiplierCode(qso).isNull())
        valid = false;
    if (couldBeZoneMultiplier(qso) && zoneMultiplierCode(qso).isNull())
        valid = false;
    return valid;
}

bool ContestRulesBase::isValidSentCountyCode(const QString& code, QLError* error) const
{
    if (!m_sentInfoIsCounties)
        return true;
    const auto table = sentCounties();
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
    if ((regions && regions->contains(code)) || (table && table->contains(code)))
        return true;
    populateError(error, QStringLiteral("Unknown county:"),
                  QStringLiteral("%1 is not a valid received county code for %2.").arg(code, contestName()));
    return false;
}

bool ContestRulesBase::loggedZoneMatchesZoneForCall(const TransientQso& qso) const
{
    const QString zone = qso.receivedExchange.zone();
    if (!m_hasZoneMultipliers || zone.isEmpty()
        || UserDefaults::standard().boolean(QStringLiteral("DoNotSuspectZones")))
        return true;
    const MultiplierInfoPtr info = infoForQso(qso);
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
    if (UserDefaults::standard().boolean(QStringLiteral("DoNotSuspectTimeStamp")) || isGeneralLogging()
        || isSpecialEventStation())
        return false;
    QString reason;
    if (time < period.startDate)
        reason = QStringLiteral("Before the start date.");
    if (time > period.endDate)
        reason = QStringLiteral("After the end date.");
    for (const MandatoryOffPeriod& off : mandatoryOffPeriods()) {
        const QDateTime begin = period.startDate.addMSecs(qint64(off.start * 1000.0));
        const QDateTime end = period.startDate.addMSecs(qint64((off.start + off.duration) * 1000.0));
        if (time >= begin && time <= end) {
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

QString ContestRulesBase::overideAABirthYear(const QString& year)
{
    const int current = Clock::shared().now().toUTC().date().year();
    return QString::number(qint64(current) - RulesText::intValue(year));
}
