/*
 * Turns contest rules and operator settings into the exchange to send, then into text. fromRules
 * and fromDefaults gather plain values, build fills an Exchange from them, and messageTemplate and
 * prompt render it. The list of field tags steers both build and messageTemplate: a number selects
 * one field, and in the template the order of the tags is the order of the fields. Rules meant for
 * build must be read with forBuilding set, or the sent info and the own zone stay empty.
 */
#include "log/SentExchangeBuilder.h"

#include <QDateTime>

#include "contest/ContestRulesBase.h"
#include "log/LogContestRules.h"
#include "log/LogContestRules.h"
#include "model/StringUtilities.h"
#include "platform/UserDefaults.h"

namespace {
// 5 gives "05" and 123 stays "123"; a negative number is written without padding, -3 as "-3".
QString twoDigits(qint64 n)
{
    // "%0.2ld": at least two digits.
    return n < 0 ? QString::number(n) : QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QDate dateSetting(const char* key)
{
    const QVariant v = UserDefaults::standard().value(QLatin1String(key));
    // The setting may hold a plain date or a date with time. A plain date is returned as it is,
    // since a detour through UTC could move it to the neighbouring day.
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    return v.toDateTime().toUTC().date();
}
} // namespace

SentExchangeRules SentExchangeRules::fromRules(const ContestRulesBase* rules, bool forBuilding)
{
    SentExchangeRules r;
    // Null rules give an empty tag list, so build sets no field and messageTemplate returns an
    // empty text.
    if (!rules)
        return r;
    const ContestRulesBase& base = *rules;
    r.activeSentExchangeFieldTags = base.activeSentExchangeFieldTags();
    r.hasSentSerial = base.hasSentSerial();
    r.checkIsAge = base.checkIsAge();
    r.zoneKind = base.zoneKind();
    r.gridLocatorType = base.gridLocatorType();
    r.isSweepstakes = base.isARRLSweepstakes();
    if (forBuilding && r.activeSentExchangeFieldTags.contains(2))
        r.sentInfoString = base.sentInfoString();
    if (forBuilding && r.activeSentExchangeFieldTags.contains(1))
        if (const MultiplierInfoPtr me = base.myInfo()) {
            r.hasMyInfo = true;
            r.myCqZone = me->cqZone;
            r.myItuZone = me->ituZone;
        }
    return r;
}

SentExchangeSettings SentExchangeSettings::fromDefaults()
{
    const UserDefaults& d = UserDefaults::standard();
    SentExchangeSettings s;
    // The call sent is the station's own call unless a different one is set for the exchange.
    s.call = d.string(QStringLiteral("SentExchangeCall")).trimmed();
    // Only this fallback is put in upper case; a call set for the exchange is just trimmed.
    if (s.call.isEmpty())
        s.call = d.string(QStringLiteral("MyCall")).trimmed().toUpper();
    s.precedence = d.string(QStringLiteral("SentExchangePrecedence"));
    s.name = d.string(QStringLiteral("SentExchangeName"));
    s.power = d.string(QStringLiteral("SentExchangePower"));
    s.clubStatus = d.string(QStringLiteral("SentExchangeClubStatus"));
    s.clubName = d.string(QStringLiteral("SentExchangeClubName"));
    s.grid = d.string(QStringLiteral("SentExchangeGrid"));
    s.birthDate = dateSetting("SentExchangeBirthDate");
    s.firstLicenseDate = dateSetting("SentExchangeFirstLicenseDate");
    return s;
}

QString SentExchangeBuilder::gridForLocatorType(const QString& grid, int type)
{
    // Each limit is one more than the length kept, so only a longer text is cut: type 0 makes
    // "FN31pr" into "FN31", while type 1 returns its six characters unchanged.
    if (type == 0 && grid.size() >= 5)
        return grid.left(4);
    if (type == 1 && grid.size() >= 7)
        return grid.left(6);
    if (type == 2 && grid.size() >= 9)
        return grid.left(8);
    return grid;
}

QString SentExchangeBuilder::checkText(bool checkIsAge, const QDate& birth, const QDate& firstLicense,
                                       const QDate& today)
{
    if (checkIsAge) {
        // Calendar years alone count: 1980 against 2024 gives 44 whatever the month. A birth year
        // ahead of today's gives a negative number, which is lifted by a century: 2060 against
        // 2024 is -36, then 64.
        qint64 age = qint64(today.year()) - qint64(birth.year());
        if (age < 0)
            age += 100;
        return twoDigits(age);
    }
    const int year = firstLicense.year();
    // 1987 gives "87" and 2005 gives 5, padded to "05".
    return twoDigits(year > 1999 ? year - 2000 : year - 1900);
}

Exchange SentExchangeBuilder::build(const SentExchangeRules& rules, const SentExchangeSettings& s,
                                       const QDate& today)
{
    Exchange e;
    for (int tag : rules.activeSentExchangeFieldTags) {
        switch (tag) {
        case 0:
            e.setCall(s.call);
            break;
        case 1:
            // An own call the country file does not know has no zone to send (rather than 0).
            if (rules.hasMyInfo)
                e.setZone(QString::number(rules.zoneKind == 0 ? rules.myCqZone : rules.myItuZone));
            break;
        case 2:
            e.setInfo(rules.sentInfoString);
            break;
        case 4:
            e.setPrecedence(s.precedence);
            break;
        case 5:
            e.setCheck(checkText(rules.checkIsAge, s.birthDate, s.firstLicenseDate, today));
            break;
        case 6:
            e.setName(s.name);
            break;
        case 7:
            e.setPower(s.power);
            break;
        case 8:
            e.setClubStatus(s.clubStatus);
            break;
        case 9:
            e.setClubName(s.clubName);
            break;
        case 10:
            e.setReport(QString());
            break;
        case 12:
            e.setGrid(gridForLocatorType(s.grid, rules.gridLocatorType));
            break;
        default:
            break; // the serial, the received report and the notes are not sent from here
        }
    }
    return e;
}

// Each field is added with a trailing blank, and an empty one leaves no gap. Tags 3 and 2 with the
// info "ct" give "# ct ", which ends as "# CT".
QString SentExchangeBuilder::messageTemplate(const SentExchangeRules& rules, const Exchange& sent)
{
    QString text;
    auto add = [&text](const QString& field) {
        if (!field.isEmpty())
            text += field + u' ';
    };
    for (int tag : rules.activeSentExchangeFieldTags) {
        switch (tag) {
        case 0:
            if (rules.isSweepstakes)
                add(sent.call());
            break;
        case 1:
            add(sent.zone());
            break;
        case 2:
            // A lone "-" as info is treated as nothing to send.
            if (sent.info() != u"-")
                add(sent.info());
            break;
        case 3:
            text += QStringLiteral("# ");
            break;
        case 4:
            add(sent.precedence());
            break;
        case 5:
            add(sent.check());
            break;
        case 6:
            add(sent.name());
            break;
        case 7:
            add(sent.power());
            break;
        case 8:
            add(sent.clubStatus());
            break;
        case 9:
            add(sent.clubName());
            break;
        case 12:
            add(sent.grid());
            break;
        default:
            break;
        }
    }
    return text.isEmpty() ? QString() : text.toUpper().trimmed();
}

QString SentExchangeBuilder::prompt(const SentExchangeRules& rules, const Exchange& sent,
                                    const SentExchangePromptInput& in)
{
    if (in.practiceEnabled)
        return QStringLiteral("Practice Mode");
    const QString& call = sent.call();
    const QString display = sent.displayString();
    QString serial;
    if (rules.hasSentSerial) {
        serial = in.lineSentSerial.isEmpty() ? QString::number(in.nextSerialNumber) : in.lineSentSerial;
        // With precision 3, 7 becomes "007" and 1234 stays as it is. qMax keeps the width from
        // going negative, which arg would take as left alignment.
        if (in.leadingZeros)
            serial = QStringLiteral("%1").arg(StringUtilities::integerValue(serial),
                                              qMax(0, in.serialPrecision), 10, QLatin1Char('0'));
    }
    // Sweepstakes has a fixed order of its own and leaves out displayString. One arg call puts in
    // the five texts, so a "%1" inside a field is not replaced in turn.
    if (rules.isSweepstakes)
        return QStringLiteral("%1 %2 %3 %4 %5").arg(serial, sent.precedence(), call, sent.check(), sent.info());
    const bool report = rules.activeSentExchangeFieldTags.contains(10);
    QStringList parts{call};
    if (report)
        parts << QStringLiteral("RS(T)");
    if (rules.hasSentSerial)
        parts << serial;
    parts << display;
    return parts.join(u' ');
}

QString SentExchangeBuilder::withoutObsoleteReportToken(const QString& message)
{
    // Each "^ " is removed wherever it stands, so "^ # CT" becomes "# CT"; a "^" without the blank
    // stays.
    QString out = message;
    out.remove(QStringLiteral("^ "));
    return out;
}
