/*
 * Supplies the helpers that contest definitions share: building multiplier tables, changing event
 * limits, finding a call's entity, and writing log lines. The log helpers keep each QSO on one
 * line by checking its exchange texts and cleaning a copy only if needed. Most helpers keep no
 * state; transmitterNumber() remembers the last station list for each thread.
 */
#include "contest/definitions/DefinitionSupport.h"

#include <algorithm>
#include <limits>

#include "contest/RulesLogContext.h"
#include "contest/RulesServices.h"
#include "contest/regions/UnitedStatesStates.h"
#include "model/TransientQso.h"

namespace DefinitionSupport {

// On an equal key the later table wins, so callers put the table that must prevail last. The new
// table belongs to the caller, but its records are still those of the source tables.
std::shared_ptr<RegionTable> joinedTables(std::initializer_list<const RegionTable*> tables)
{
    auto joined = std::make_shared<RegionTable>();
    for (const RegionTable* table : tables) {
        for (auto it = table->cbegin(); it != table->cend(); ++it)
            joined->insert(it.key(), it.value());
    }
    return joined;
}

// Without a country service the result is an empty table, not a null pointer. An empty keep
// function lets every country through that is not excluded by code.
std::shared_ptr<CountryTable> countryTable(int listId, const QStringList& without,
                                           const std::function<bool(const MultiplierInfo&)>& keep)
{
    auto table = std::make_shared<CountryTable>();
    if (const auto lookup = RulesServices::countries()) {
        for (const MultiplierInfoPtr& country : lookup->countries(listId)) {
            if (!country || without.contains(country->code))
                continue;
            if (keep && !keep(*country))
                continue;
            table->insert(country->code, country);
        }
    }
    return table;
}

// The result is false in every case, so a check can report and leave in one statement. A null
// error only drops the message.
bool refuse(QLError* error, const QString& description, const QString& detail, int code)
{
    if (error)
        *error = QLError::make(description, detail, code);
    return false;
}

void setEventLimits(ContestRulesBase& rules, double maximumOnTime, double minimumOffTime)
{
    const ContestEventTemplatePtr current = rules.contestEventTemplate();
    // The limits are set on a copy, so that other holders of the current template don't see them
    // change. A negative argument leaves its limit alone, whereas 0 is stored as a limit.
    auto changed = current ? std::make_shared<ContestEventTemplate>(*current) : std::make_shared<ContestEventTemplate>();
    if (maximumOnTime >= 0)
        changed->setMaximumOnTime(maximumOnTime);
    if (minimumOffTime >= 0)
        changed->setMinimumOffTime(minimumOffTime);
    rules.setContestEventTemplate(changed);
}

bool isInFiftyStates(const ContestRulesBase& rules, const TransientQso& qso)
{
    const QString code = entityCode(rules, qso.receivedExchange.call());
    // Hawaii and Alaska are known by the call, whatever information was received; other stations
    // need a state code in it.
    return code == QLatin1String("KH6") || code == QLatin1String("KL")
           || UnitedStatesStates::fiftyStates().contains(qso.receivedExchange.info());
}

QString entityCode(const ContestRulesBase& rules, const QString& call)
{
    const MultiplierInfoPtr info = rules.infoForCall(call);
    return info ? info->code : QString();
}

TransientQso cabrilloSafe(const TransientQso& qso)
{
    // A text already on one line stays as it is; a missing one becomes empty, as singleLine
    // gives it.
    TransientQso copy = qso;
    const auto makeSafe = [](Exchange& e, Exchange::Field field) {
        const QString& text = e.text(field);
        if (text.isNull() || !CabrilloFields::isSingleLine(text))
            e.setText(field, singleLine(text));
    };
    for (int f = 0; f < Exchange::kFieldCount; ++f) {
        makeSafe(copy.receivedExchange, Exchange::Field(f));
        makeSafe(copy.sentExchange, Exchange::Field(f));
    }
    return copy;
}

bool hasControlCharacters(const TransientQso& qso)
{
    // Most of the texts are empty: only the others are read.
    const auto breaks = [](const QString& text) { return !CabrilloFields::isSingleLine(text); };
    return qso.receivedExchange.anyHeldText(breaks) || qso.sentExchange.anyHeldText(breaks);
}

void appendSafeBaseLine(const ContestRulesBase& rules, QString& text, const TransientQso& qso)
{
    // The class name before the method turns virtual dispatch off. Overrides such as
    // CQWW::appendCabrillo() call this helper, and a virtual call would lead back into them
    // without end.
    if (hasControlCharacters(qso))
        rules.ContestRulesBase::appendCabrillo(text, cabrilloSafe(qso));
    else
        rules.ContestRulesBase::appendCabrillo(text, qso);
}

quint64 leadingNumber(QStringView text)
{
    quint64 value = 0;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        // Stops before the next digit could overflow and returns the digits read so far. Otherwise
        // "59A" gives 59, and an empty text or one without a leading digit gives 0.
        if (value > (std::numeric_limits<quint64>::max() - 9) / 10)
            return value;
        value = value * 10 + quint64(c.unicode() - '0');
    }
    return value;
}

QString signedNumber(qint64 value, int width, int digits, bool leftAligned)
{
    return number(value < 0 ? 0 : quint64(value), width, digits, leftAligned);
}

void appendColumn(QString& line, const QString& text, qsizetype width)
{
    // A negative width takes the whole text without padding. "AB", a line feed and "CD" become "AB
    // C" at width 4, and "AB CD" with two blanks at width 7.
    const qsizetype count = width < 0 ? text.size() : std::min(text.size(), width);
    const qsizetype start = line.size();
    line.append(text.constData(), count);
    // The pointer is taken after the append, which may move the text to new memory.
    QChar* c = line.data() + start;
    for (qsizetype i = 0; i < count; ++i, ++c) {
        const char16_t u = c->unicode();
        const bool breaks = u < 0x20 || (u >= 0x7f && (c->category() == QChar::Other_Control
                                                         || *c == QChar::LineSeparator
                                                         || *c == QChar::ParagraphSeparator));
        if (breaks)
            *c = QLatin1Char(' ');
    }
    if (count < width)
        line.resize(start + width, QLatin1Char(' '));
}

bool isBlankField(const QString& text)
{
    // An empty text counts as blank too, as all_of() is true for an empty range.
    return std::all_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.isSpace() || c.category() == QChar::Other_Control; });
}

void appendSignedNumber(QString& line, qint64 value, int width, int digits)
{
    char buffer[24];
    int used = 0;
    quint64 rest = value < 0 ? 0 : quint64(value);
    // Digits are written from the end of the buffer backwards; 24 places hold the 20 digits a
    // quint64 can have. The loop runs at least once, so 0 gives "0".
    do {
        buffer[sizeof buffer - 1 - used++] = char('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    const qsizetype start = line.size();
    // Zeros first, then the number, then blanks: 7 with 3 digits and width 4 becomes "007" and one
    // blank. A longer number is not cut.
    if (used < digits)
        line.resize(start + (digits - used), QLatin1Char('0'));
    line.append(QLatin1String(buffer + sizeof buffer - used, used));
    if (line.size() - start < width)
        line.resize(start + width, QLatin1Char(' '));
}

int transmitterNumber(const ContestRulesBase& rules, const TransientQso& qso)
{
    if (qso.stationName.isEmpty() || !rules.log())
        return 0;
    // The index of the last list asked for, per thread: an export asks once per QSO with the
    // same names.
    thread_local QStringList names;
    thread_local QHash<QString, int> index;
    const QStringList current = rules.log()->stationNames();
    // The lists are compared by content, so a renamed station or another log rebuilds the index. A
    // name that occurs twice keeps its last position, and an unknown name gives 0.
    if (current != names) {
        names = current;
        index.clear();
        for (int i = 0; i < names.size(); ++i)
            index.insert(names.at(i), i);
    }
    return index.value(qso.stationName, 0);
}

} // namespace DefinitionSupport
