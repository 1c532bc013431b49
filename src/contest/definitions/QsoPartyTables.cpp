/*
 * Shared building blocks for contest rules: region and country tables, points by mode, the setup
 * of three exchange forms, their Cabrillo lines and the counting of bonus stations. The functions
 * keep no state of their own; they work on the rules object, QSO or party passed in. Each exchange
 * setup has a matching line writer, and a contest needs the two to agree. The bonus functions read
 * the party's list by slot position, so its order decides the points.
 */
#include "contest/definitions/QsoPartyTables.h"

#include <QSet>

#include "contest/definitions/DefinitionSupport.h"

namespace QsoPartyTables {

namespace {
const QStringList& homeCountries()
{
    static const QStringList codes{QStringLiteral("K"), QStringLiteral("VE"), QStringLiteral("KH6"), QStringLiteral("KL")};
    return codes;
}

// Longest received name written to a Cabrillo line; appendNameLine tests and cuts with the same
// value.
constexpr int kNameColumns = 10;
} // namespace

// Steps run in order, and within a step the addition comes before the removal. A step can thus add
// a whole table and drop one code from it, and a later step can bring that code back. Either part
// may be null.
std::shared_ptr<const RegionTable> regionTable(std::initializer_list<RegionStep> steps)
{
    auto table = std::make_shared<RegionTable>();
    for (const RegionStep& step : steps) {
        if (step.add)
            for (auto it = step.add->cbegin(); it != step.add->cend(); ++it)
                table->insert(it.key(), it.value());
        if (step.remove)
            table->remove(QString::fromLatin1(step.remove));
    }
    return table;
}

std::shared_ptr<CountryTable> countriesWithoutHome(int listId)
{
    return DefinitionSupport::countryTable(listId, homeCountries());
}

qint64 pointsByMode(const ContestRulesBase& rules, const TransientQso& qso, std::initializer_list<ModePoints> table,
                    qint64 otherwise)
{
    // Comes before the mode lookup, so a QSO that is not viable gives -1 even when its mode has
    // points or `otherwise` is set.
    if (!rules.maybeViable(qso))
        return -1;
    const QString& mode = qso.mode();
    for (const ModePoints& entry : table)
        if (mode == entry.mode)
            return entry.points;
    return otherwise;
}

// The same tags serve the sent exchange and the entry fields, so both sides show the same order.
// Of the three setups only this one sets the sent-serial flag.
void useSerialExchange(ContestRulesBase& rules, const QString& sentDescription)
{
    const QList<int> tags{EntryField::Call, EntryField::Serial, EntryField::Info};
    rules.setActiveSentExchangeFieldTags(tags);
    rules.setSentExchangeDescription(sentDescription);
    rules.setHasSentSerial(true);
    rules.setActiveQsoEntryFieldTags(tags);
}

void useNameExchange(ContestRulesBase& rules, const QString& sentDescription)
{
    const QList<int> tags{EntryField::Call, EntryField::Name, EntryField::Info};
    rules.setActiveSentExchangeFieldTags(tags);
    rules.setSentExchangeDescription(sentDescription);
    rules.setActiveQsoEntryFieldTags(tags);
}

void useCallAndInfoExchange(ContestRulesBase& rules, const QString& sentDescription)
{
    const QList<int> tags{EntryField::Call, EntryField::Info};
    rules.setActiveSentExchangeFieldTags(tags);
    rules.setSentExchangeDescription(sentDescription);
    rules.setActiveQsoEntryFieldTags(tags);
}

void appendSerialLine(const ContestRulesBase& rules, QString& text, const TransientQso& qso)
{
    // The copy is made only for a QSO with control characters; the logged QSO itself is not
    // changed.
    if (DefinitionSupport::hasControlCharacters(qso))
        rules.appendRecordWithSerialToCabrillo(text, DefinitionSupport::cabrilloSafe(qso));
    else
        rules.appendRecordWithSerialToCabrillo(text, qso);
}

void appendNameLine(const ContestRulesBase& rules, QString& text, const TransientQso& qso)
{
    const bool unsafe = DefinitionSupport::hasControlCharacters(qso);
    if (!unsafe && qso.receivedExchange.name().size() <= kNameColumns) {
        rules.appendRecordWithNameToCabrillo(text, qso);
        return;
    }
    // Control characters are dealt with before the cut, so the ten columns are counted on the text
    // that is written. "CHRISTOPHER" becomes "CHRISTOPHE" in the copy, while the log keeps the
    // full name.
    TransientQso copy = unsafe ? DefinitionSupport::cabrilloSafe(qso) : qso;
    copy.receivedExchange.setText(Exchange::Name, copy.receivedExchange.name().left(kNameColumns));
    rules.appendRecordWithNameToCabrillo(text, copy);
}

void appendInfoLine(const ContestRulesBase& rules, QString& text, const TransientQso& qso)
{
    if (DefinitionSupport::hasControlCharacters(qso))
        rules.appendRecordToCabrillo(text, DefinitionSupport::cabrilloSafe(qso));
    else
        rules.appendRecordToCabrillo(text, qso);
}

QString bonusCall(const QsoPartyIdentity& party, int slot)
{
    const auto calls = party.bonusCalls();
    // Slots count from 0. A slot the list does not fill gives an empty string, which callers must
    // not take for a call.
    return slot >= 0 && slot < calls->size() ? calls->at(slot) : QString();
}

qint64 slotsWorked(const QsoPartyIdentity& party, const QList<const TransientQso*>& qsos,
                   std::initializer_list<qint64> slotPoints)
{
    const auto calls = party.bonusCalls();
    if (calls->isEmpty())
        return 0;
    // A set, so a station worked three times still earns its slot's points once.
    QSet<QString> worked;
    for (const TransientQso* qso : qsos)
        if (qso && calls->contains(qso->receivedExchange.call()))
            worked.insert(qso->receivedExchange.call());
    qint64 total = 0;
    int slot = 0;
    for (qint64 points : slotPoints) {
        // Points pair with calls by position. With points 10, 5, 5, 3 and a list of two calls,
        // working only the second gives 5, and the last two values can never count.
        if (slot < calls->size() && worked.contains(calls->at(slot)))
            total += points;
        ++slot;
    }
    return total;
}

// Counts QSOs, not stations: one bonus station worked three times gives 3, where slotsWorked would
// pay it once.
qint64 qsosWithAnyBonusStation(const QsoPartyIdentity& party, const QList<const TransientQso*>& qsos)
{
    const auto calls = party.bonusCalls();
    if (calls->isEmpty())
        return 0;
    qint64 n = 0;
    for (const TransientQso* qso : qsos)
        if (qso && calls->contains(qso->receivedExchange.call()))
            ++n;
    return n;
}

} // namespace QsoPartyTables
