/*
 * Scores CW contacts by the Commonwealth area on either side. Everything rests on areaForEntity(),
 * which turns a country record and a call into an area name, or null outside the Commonwealth;
 * viability, points and bonus all compare or count those names. The bonus runs over a whole list
 * of contacts and so keeps each call's area in a memo guarded by a mutex, which is dropped when
 * the country lookup or the list id changes.
 */
#include "contest/definitions/RSGBCommonwealth.h"

#include <QSet>

#include "contest/RulesRegistry.h"
#include "contest/RulesServices.h"
#include "contest/definitions/DefinitionSupport.h"
#include "model/Callsigns.h"
#include "model/TransientQso.h"

QL_REGISTER_CONTEST_RULES(RSGBCommonwealthContest);

using namespace DefinitionSupport;

namespace {
const QSet<QString>& commonwealthSet()
{
    // Built once from the list for quick membership tests. Both iterators must belong to the same
    // container, which holds because commonwealthDXCCList() returns a reference to one static
    // list.
    static const QSet<QString> set(RSGBCommonwealthContest::commonwealthDXCCList().cbegin(),
                                   RSGBCommonwealthContest::commonwealthDXCCList().cend());
    return set;
}
} // namespace

const QStringList& RSGBCommonwealthContest::commonwealthDXCCList()
{
    // The pieces are joined before the split, so each piece but the last must keep its closing
    // space: without it "9V" and "9X" would become the single code "9V9X". A doubled space would
    // add an empty code.
    static const QStringList codes = QStringLiteral(
        "3B6 3B8 3B9 3D2 3D2/r 3D2/c 3DA 4S 5B 5H 5N 5V 5W 5X 5Z 6Y 7P 7Q 8P 8Q 8R 9G 9H 9J 9L 9M0 9M2 9M6 9V "
        "9X 9Y A2 A3 AP C2 C5 C6 C9 CY0 CY9 E5/n E5/s G GD GI GJ GM GU GW H40 H4 J3 J6 J7 J8 P2 S2 S7 T2 T30 "
        "T31 T32 T33 TJ TR V2 V3 V4 V5 V8 VE VK0H VK0M VK VK9C VK9L VK9M VK9N VK9W VK9X VP2E VP2M VP2V VP5 VP6 "
        "VP6/d CE9 VP8 VP8/g VP8/s VP8/h VP8/o VP9 VQ9 VU VU4 VU7 YJ ZB ZC4 ZD7 ZD8 ZD9 ZF ZK2 ZK3 ZL ZL7 ZL8 "
        "ZL9 ZS ZS8").split(QLatin1Char(' '));
    return codes;
}

void RSGBCommonwealthContest::initialize()
{
    ContestRulesBase::initialize();
    configureEvents();
    setSentExchangeDescription(QStringLiteral("Call   Report   Serial"));
    setHasSentSerial(true);
    setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Serial});
    setReceivedInfoTip(QStringLiteral("HQ or --"));
    setActiveQsoEntryFieldTags({EntryField::Call, EntryField::SentReport, EntryField::ReceivedReport,
                                EntryField::Serial, EntryField::Info});
    setContestBands({80, 40, 20, 15, 10});
    setQsosArePerBand(true);
    // CW is the sole mode name set, so the band is enough to tell contacts apart.
    setQsosArePerMode(false);
}

void RSGBCommonwealthContest::configureEvents()
{
    setContestQsoModeNames({QStringLiteral("CW")});
}

bool RSGBCommonwealthContest::isCommonwealthDXCCCountry(const MultiplierInfoPtr& info) const
{
    // A call without a country record counts as outside the Commonwealth.
    return info && commonwealthSet().contains(info->code);
}

namespace {
// An HQ station counts as an area of its own beside its call's area.
QString withHeadquarters(QString area, const QString& info)
{
    // The match is exact, so "hq" or "HQ " adds no ending.
    if (info == QLatin1String("HQ"))
        area += QLatin1String("-HQ");
    return area;
}
} // namespace

QString RSGBCommonwealthContest::commonwealthCallAreaForCall(const QString& call, const QString& info) const
{
    return areaForEntity(infoForCall(call), call, info);
}

QString RSGBCommonwealthContest::areaForEntity(const MultiplierInfoPtr& entity, const QString& call,
                                               const QString& info) const
{
    // Null, not merely empty, is the answer for "no area"; the callers test isNull().
    if (!isCommonwealthDXCCCountry(entity))
        return {};
    QString area;
    const QString& code = entity->code;
    if (code == QLatin1String("VE")) {
        // A record named "Canada: Ontario (ON)" names its province; the public country file
        // names only the country, so the call's prefix decides there. The province is read in
        // the name's second ": " piece.
        const QStringView name(entity->name);
        // For "Canada: Ontario (ON)" the separator is at 6, the piece is "Ontario (ON)" and its
        // parenthesis is at 8.
        const qsizetype first = name.indexOf(QLatin1String(": "));
        if (first >= 0) {
            QStringView piece = name.sliced(first + 2);
            const qsizetype next = piece.indexOf(QLatin1String(": "));
            if (next >= 0)
                piece = piece.first(next);
            const qsizetype open = piece.indexOf(QLatin1Char('('));
            // At least three characters must follow the parenthesis, two for the province and one
            // to close it. "Ontario (ON)" has 12 - 8 - 1 = 3, so "ON" is taken.
            if (open >= 0 && piece.size() - open - 1 >= 3)
                area = piece.mid(open + 1, 2).toString();
        }
        if (area.isEmpty())
            area = codeForCanadianCall(call);
    } else if (code == QLatin1String("VK") || code == QLatin1String("ZL") || code == QLatin1String("ZS")) {
        // These three entities are divided by call area: VK with area 3 gives "VK3".
        area = code + QString::number(Callsigns::callAreaForCall(call));
    } else {
        area = code;
    }
    // Stops before the HQ ending is added; otherwise a Canadian call with no known province would
    // become an area named "-HQ".
    if (area.isEmpty())
        return {};
    return withHeadquarters(std::move(area), info);
}

QString RSGBCommonwealthContest::infoKind(const TransientQso&) const
{
    return QStringLiteral("InfoKindDashDash");
}

bool RSGBCommonwealthContest::maybeViable(const TransientQso& qso, QLError* error) const
{
    if (!ContestRulesBase::maybeViable(qso, error))
        return false;
    const QString& sentCall = qso.sentExchange.call();
    // The entrant's own area is formed without an info text, so it never carries the HQ ending.
    if (commonwealthCallAreaForCall(sentCall, QString()).isNull())
        return refuse(error, QStringLiteral("Invalid Entrant"),
                      QStringLiteral("%1 must be in a Commonwealth Call Area.").arg(sentCall));
    const Exchange& r = qso.receivedExchange;
    if (commonwealthCallAreaForCall(r.call(), r.info()).isNull())
        return refuse(error, QStringLiteral("Invalid Participant"),
                      QStringLiteral("%1 must be in a Commonwealth Call Area or an HQ station.").arg(r.call()));
    return true;
}

qint64 RSGBCommonwealthContest::qsoPoints(const TransientQso& qso) const
{
    if (!maybeViable(qso))
        return -1;
    const Exchange& r = qso.receivedExchange;
    // The received info takes part in the comparison. VK3 working VK3 earns 0, while G working an
    // HQ station in G compares "G" with "G-HQ" and goes on to the continent rule, which gives 5.
    if (commonwealthCallAreaForCall(qso.sentExchange.call(), QString()) == commonwealthCallAreaForCall(r.call(), r.info()))
        return 0;
    const MultiplierInfoPtr mine = myInfo();
    const MultiplierInfoPtr theirs = infoForQso(qso);
    // Five points need both records and an equal continent; when either record is unknown the
    // contact earns 10.
    return mine && theirs && mine->continent == theirs->continent ? 5 : 10;
}

// 20 points for each of the first three QSOs with an area on a band.
qint64 RSGBCommonwealthContest::bonusPoints(const QList<const TransientQso*>& qsos) const
{
    // Counted per area and band (a band number names its band as its name does).
    QHash<std::pair<QString, quint64>, int> counts;
    const auto countries = RulesServices::countries();
    // Generation 0 means the lookup's answers cannot be tied to a state, so the memo is then
    // neither read nor filled.
    const quint64 generation = countries ? countries->lookupGeneration() : 0;
    // Held to the end of the method, since the lambda below both reads and fills the memo from a
    // const method.
    QMutexLocker lock(&m_areaMemoLock);
    // Areas kept under another generation or country list may no longer be true, so the whole memo
    // starts again.
    if (generation == 0 || m_areaMemo.generation != generation || m_areaMemo.listId != countryListId())
        m_areaMemo = {generation, countryListId(), {}};
    const auto areaOf = [&](const QString& call) {
        if (generation != 0) {
            if (const auto it = m_areaMemo.areaByCall.constFind(call); it != m_areaMemo.areaByCall.cend())
                return *it;
        }
        const MultiplierInfoPtr entity =
            call.isNull() || !countries ? MultiplierInfoPtr() : countries->infoForCall(call, countryListId());
        // The info is left out because the memo's key is the call alone, and the same call may be
        // logged both with and without "HQ". Null areas are remembered too, which spares repeated
        // lookups of calls outside the Commonwealth.
        const QString area = areaForEntity(entity, call, QString());
        if (generation != 0)
            m_areaMemo.areaByCall.insert(call, area);
        return area;
    };
    for (const TransientQso* qso : qsos) {
        if (!qso)
            continue;
        QString area = areaOf(qso->receivedExchange.call());
        // This test has to precede withHeadquarters(), because appending "-HQ" to a null area
        // would make it look like a real one.
        if (area.isNull())
            continue;
        ++counts[std::pair(withHeadquarters(std::move(area), qso->receivedExchange.info()), qso->band())];
    }
    qint64 bonus = 0;
    // Five contacts with one area on a band and two with another give 20 * 3 + 20 * 2 = 100.
    for (int n : std::as_const(counts))
        bonus += 20 * std::min(n, 3);
    return bonus;
}

void RSGBCommonwealthContest::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendCabrilloQsoPreamble(text, qso, 13);
    const Exchange& s = qso.sentExchange;
    const Exchange& r = qso.receivedExchange;
    // The sent side has a fixed "--" where the received side has its info, since the entrant's
    // sent fields include no info.
    text += field(s.report(), 3) + QLatin1Char(' ') + number(leadingNumber(s.serial()), 0, 4, false)
            + QStringLiteral(" -- ") + field(r.call(), 13) + QLatin1Char(' ') + field(r.report(), 3) + QLatin1Char(' ')
            + number(leadingNumber(r.serial()), 0, 3, false) + QLatin1Char(' ') + cabrilloText(r.info())
            + QLatin1Char('\n');
}
