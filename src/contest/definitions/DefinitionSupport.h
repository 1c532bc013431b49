#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>

#include "contest/ContestRulesBase.h"
#include "contest/practice/PracticeGenerators.h"
#include "contest/regions/RegionTable.h"
#include "model/CabrilloFields.h"

class TransientQso;

// What the contest families share: tables built from the region lists and the country file,
// Cabrillo field forms, and the practice generator made once per rules object.
namespace DefinitionSupport {

// A new table holding the entries of each list in turn; a later entry replaces an earlier
// one of the same code.
std::shared_ptr<RegionTable> joinedTables(std::initializer_list<const RegionTable*> tables);

// The country records of a list, keyed by code, without the given codes; `keep` (when set)
// chooses which records enter.
std::shared_ptr<CountryTable> countryTable(int listId, const QStringList& without = {},
                                           const std::function<bool(const MultiplierInfo&)>& keep = {});

// Fills the error (when asked for) and answers no.
bool refuse(QLError* error, const QString& description, const QString& detail, int code = 0);

// Gives the rules' event template the limits (seconds; a negative value keeps the template's).
void setEventLimits(ContestRulesBase& rules, double maximumOnTime, double minimumOffTime);

// The QSO's station is in one of the fifty states: entity KH6 or KL, or a state's code as info.
bool isInFiftyStates(const ContestRulesBase& rules, const TransientQso& qso);

// The entity code of a call in the rules' list; empty when the call has none.
QString entityCode(const ContestRulesBase& rules, const QString& call);

// The Cabrillo column forms the contests write their QSO lines with.
using CabrilloFields::field;
using CabrilloFields::number;
using CabrilloFields::singleLine;

// A text the operator typed (notes, infos, a grid as entered, the sent exchange) as one
// Cabrillo word run: control characters and line breaks become blanks.
inline QString cabrilloText(const QString& text) { return CabrilloFields::singleLine(text); }

// A copy of the QSO whose exchange texts are Cabrillo-safe (CabrilloFields::singleLine).
TransientQso cabrilloSafe(const TransientQso& qso);
bool hasControlCharacters(const TransientQso& qso);
// The base class's line for the QSO with its texts made Cabrillo-safe.
void appendSafeBaseLine(const ContestRulesBase& rules, QString& text, const TransientQso& qso);

// The leading number of a text, 0 when it does not start with digits.
quint64 leadingNumber(QStringView text);

// number() for a signed value: a negative one is written as 0 ("000" with three digits), never
// as the huge number it would wrap to.
QString signedNumber(qint64 value, int width, int digits, bool leftAligned);
// Written straight onto the end of a line being built (no text made on the way): the text on
// one line, padded with blanks or cut to width (width < 0: as long as it is); the number with
// at least `digits` digits, left-aligned in `width` columns, a negative one as 0.
void appendColumn(QString& line, const QString& text, qsizetype width);
void appendSignedNumber(QString& line, qint64 value, int width, int digits);
// Nothing but blanks and control characters: a field that would leave no word on a line.
bool isBlankField(const QString& text);

// The position of the QSO's station name in the log's station names, 0 when it has none or
// an unknown one. The list is indexed once per distinct list of names.
int transmitterNumber(const ContestRulesBase& rules, const TransientQso& qso);

} // namespace DefinitionSupport

// Holds a rules object's generator: made on the first request, once, whichever threads ask.
template <typename G>
class PracticeGeneratorSlot {
public:
    PracticeExchangeGenerator* get(ContestRulesBase* rules) const
    {
        std::call_once(m_once, [&] {
            m_generator = std::make_unique<G>(rules);
            rules->setPracticeGenerator(m_generator.get());
        });
        return m_generator.get();
    }

private:
    mutable std::once_flag m_once;
    mutable std::unique_ptr<G> m_generator;
};
