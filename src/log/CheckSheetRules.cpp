/*
 * Adapts a contest's rules object to the narrower interface that the check sheets read.
 * checksheetRulesFor wraps the shared contest rules in a file-local adapter, and callers see only
 * the abstract ChecksheetRules. Most calls pass straight through to the contest rules. The
 * exceptions build a sorted country list, reduce a guessed location to its grid square, look for a
 * grid among the active entry fields, and take the operator's own location from RulesServices. The
 * adapter caches nothing, so an answer reflects the rules as they are at the time of the call.
 */
#include "log/CheckSheetRules.h"

#include "contest/ContestRulesBase.h"
#include "contest/RulesServices.h"
#include "log/LogContestRules.h"
#include "model/EntryFieldTags.h"
#include "model/QLLocation.h"

// The list position is the kind number, so 0 gives "Country" and 5 gives "Zone"; -1 or 6 gives an
// empty string. Reordering the names would mislabel the kinds.
QString ChecksheetRules::kindName(int kind)
{
    static const QStringList names = {QStringLiteral("Country"), QStringLiteral("Grid"),
                                      QStringLiteral("Other"),   QStringLiteral("Prefix"),
                                      QStringLiteral("Region"),  QStringLiteral("Zone")};
    return kind >= 0 && kind < names.size() ? names.at(kind) : QString();
}

namespace {

class LogChecksheetRules : public ChecksheetRules {
public:
    explicit LogChecksheetRules(std::shared_ptr<const ContestRulesBase> rules) : m_rules(std::move(rules)) {}

    QString contestName() const override { return m_rules->contestName(); }
    QList<uint> contestBands() const override { return LogContestRules::bands(*m_rules); }
    QStringList contestQsoModeNames() const override { return m_rules->contestQsoModeNames(); }
    QStringList contestMultTypeNames() const override { return m_rules->contestMultTypeNames(); }
    bool couldBeMultiplier(int kind, const TransientQso& q) const override
    {
        return m_rules->couldBeMultiplier(kind, q);
    }
    QString multiplierCode(int kind, const TransientQso& q) const override
    {
        return m_rules->multiplierCode(kind, q, nullptr);
    }
    MultiplierInfoPtr infoForQso(const TransientQso& q) const override { return m_rules->infoForQso(q); }
    MultiplierInfoPtr otherInfoForQso(const TransientQso& q) const override { return m_rules->otherInfoForQso(q); }
    MultiplierInfoPtr regionInfoForQso(const TransientQso& q) const override
    {
        return m_rules->regionInfoForQso(q);
    }
    bool hasSectionMultipliers() const override { return m_rules->hasSectionMultipliers(); }
    QList<MultiplierInfoPtr> regionMultiplierInfos() const override { return m_rules->regionMultiplierInfos(); }
    QList<MultiplierInfoPtr> countryMultiplierInfos() const override
    {
        QList<MultiplierInfoPtr> out;
        if (const auto table = m_rules->countryMultipliers()) {
            QStringList keys = table->keys();
            // Sorting without regard to case puts "b" before "C" and keeps the result independent
            // of the order in which the table hands out its keys.
            std::sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) {
                return a.compare(b, Qt::CaseInsensitive) < 0;
            });
            for (const QString& k : keys) {
                const MultiplierInfoPtr info = table->value(k);
                // A key with a null record is logged and left out, so callers can use each entry
                // of the list without a null check.
                if (!info) {
                    qWarning("Nil info for key: %s", qUtf8Printable(k));
                    continue;
                }
                out.append(info);
            }
        }
        return out;
    }
    int zoneKind() const override { return m_rules->zoneKind(); }
    quint64 maxZones() const override { return m_rules->maxZones(); }
    bool gridIsEntryField() const override
    {
        return m_rules->activeQsoEntryFieldTags().contains(EntryTags::Grid);
    }
    QString gridGuess(const TransientQso& q) const override
    {
        const auto location = m_rules->guessLocation(q);
        // An empty string means that no location could be guessed.
        return location ? location->square() : QString();
    }
    std::optional<QLLocation> myLocation() const override
    {
        // The source is fetched anew on each call and may be absent, which gives the same empty
        // result as a source without a location.
        const auto source = RulesServices::ownLocation();
        return source ? source->myLocation() : std::nullopt;
    }
    QString qsoHash(const TransientQso& q, uint band, const QString& mode) const override
    {
        return m_rules->qsoHash(q, band, mode);
    }
    QString multiplierHash(int kind, const TransientQso& q, uint band, const QString& mode) const override
    {
        return m_rules->multiplierHash(kind, q, band, mode);
    }
    bool qsosArePerMode() const override { return m_rules->qsosArePerMode(); }
    bool multipliersArePerMode() const override { return m_rules->multipliersArePerMode(); }
    int qsoPoints(const TransientQso& q) const override { return int(m_rules->qsoPoints(q)); }

private:
    // Shared ownership keeps the contest rules alive for as long as a sheet holds this adapter.
    std::shared_ptr<const ContestRulesBase> m_rules;
};

} // namespace

// Null rules give a null result rather than an adapter, because the forwarding methods dereference
// m_rules unchecked.
std::shared_ptr<const ChecksheetRules> checksheetRulesFor(std::shared_ptr<const ContestRulesBase> rules)
{
    if (!rules)
        return nullptr;
    return std::make_shared<LogChecksheetRules>(std::move(rules));
}
