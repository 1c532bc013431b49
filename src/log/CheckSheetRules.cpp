#include "log/CheckSheetRules.h"

#include "contest/ContestRulesBase.h"
#include "contest/RulesServices.h"
#include "log/ContestRulesAdapter.h"
#include "log/LogRules.h"
#include "model/Bands.h"
#include "model/EntryFieldTags.h"
#include "model/QLLocation.h"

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
    explicit LogChecksheetRules(std::shared_ptr<const LogRules> rules)
        : m_rules(std::move(rules)), m_framework(dynamic_cast<const ContestRulesAdapter*>(m_rules.get()))
    {
    }

    QString contestName() const override { return m_rules->contestName(); }
    QList<uint> contestBands() const override { return m_rules->contestBands(); }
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
    MultiplierInfoPtr infoForQso(const TransientQso& q) const override
    {
        return m_framework ? base().infoForQso(q) : nullptr;
    }
    MultiplierInfoPtr otherInfoForQso(const TransientQso& q) const override
    {
        return m_framework ? base().otherInfoForQso(q) : nullptr;
    }
    MultiplierInfoPtr regionInfoForQso(const TransientQso& q) const override
    {
        return m_framework ? base().regionInfoForQso(q) : nullptr;
    }
    bool hasSectionMultipliers() const override { return m_rules->hasSectionMultipliers(); }
    QList<MultiplierInfoPtr> regionMultiplierInfos() const override
    {
        return m_framework ? base().regionMultiplierInfos() : QList<MultiplierInfoPtr>();
    }
    QList<MultiplierInfoPtr> countryMultiplierInfos() const override
    {
        QList<MultiplierInfoPtr> out;
        if (!m_framework)
            return out;
        if (const auto table = base().countryMultipliers()) {
            QStringList keys = table->keys();
            std::sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) {
                return a.compare(b, Qt::CaseInsensitive) < 0;
            });
            for (const QString& k : keys) {
                const MultiplierInfoPtr info = table->value(k);
                if (!info) {
                    qWarning("Nil info for key: %s", qUtf8Printable(k));
                    continue;
                }
                out.append(info);
            }
        }
        return out;
    }
    int zoneKind() const override { return m_framework ? base().zoneKind() : 0; }
    quint64 maxZones() const override { return m_framework ? base().maxZones() : 40; }
    bool gridIsEntryField() const override
    {
        return m_rules->activeQsoEntryFieldTags().contains(EntryTags::Grid);
    }
    QString gridGuess(const TransientQso& q) const override
    {
        if (!m_framework)
            return q.receivedExchange.grid().left(4);
        const auto location = base().guessLocation(q);
        return location ? location->square() : QString();
    }
    std::optional<QLLocation> myLocation() const override
    {
        const auto source = RulesServices::ownLocation();
        return source ? source->myLocation() : std::nullopt;
    }
    QString qsoHash(const TransientQso& q, uint band, const QString& mode) const override
    {
        if (m_framework)
            return base().qsoHash(q, band, mode);
        TransientQso c = q;
        c.setTransmitFrequency(Bands::bandEdgeForBand(band));
        c.setModeKeepingReports(mode);
        return m_rules->qsoHash(c);
    }
    QString multiplierHash(int kind, const TransientQso& q, uint band, const QString& mode) const override
    {
        if (!m_framework) {
            TransientQso c = q;
            c.setTransmitFrequency(Bands::bandEdgeForBand(band));
            c.setModeKeepingReports(mode);
            return m_rules->multiplierHash(kind, c);
        }
        const TransientQso& t = q;
        switch (kind) {
        case Country:
            return base().countryMultiplierHash(t, band, mode);
        case Grid:
            return base().locatorMultiplierHash(t, band, mode);
        case Other:
            return base().otherMultiplierHash(t, band, mode);
        case Prefix:
            return base().prefixMultiplierHash(t, band, mode);
        case Region:
            return base().regionMultiplierHash(t, band, mode);
        case Zone:
            return base().zoneMultiplierHash(t, band, mode);
        default:
            return {};
        }
    }
    bool qsosArePerMode() const override { return m_framework ? base().qsosArePerMode() : true; }
    bool multipliersArePerMode() const override
    {
        return m_framework ? base().multipliersArePerMode() : false;
    }
    int qsoPoints(const TransientQso& q) const override { return m_rules->qsoPoints(q); }

private:
    ContestRulesBase& base() const { return m_framework->rules(); }
    std::shared_ptr<const LogRules> m_rules;
    const ContestRulesAdapter* m_framework;
};

} // namespace

std::shared_ptr<const ChecksheetRules> checksheetRulesFor(std::shared_ptr<const LogRules> rules)
{
    if (!rules)
        return nullptr;
    return std::make_shared<LogChecksheetRules>(std::move(rules));
}
