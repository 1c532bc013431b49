/*
 * Builds region tables by cloning country records. A Lookup turns a group's key into a country
 * record, build() clones that record for each row and collects the keys that failed, and KeptTable
 * reads that list to decide whether to keep the result or build again at the next call.
 */
#include "contest/regions/CountryRecordCopies.h"

#include <QLoggingCategory>

#include "model/Countries.h"

Q_LOGGING_CATEGORY(lcCountryCopies, "quorvel.regions")

namespace CountryRecordCopies {

Lookup countryForCall()
{
    // The database is asked at each lookup, not when the Lookup is made, so records loaded later
    // are found.
    return [](const QString& call) -> MultiplierInfoPtr {
        return Countries::sharedCountries().infoForCall(call, kDxccList);
    };
}

Lookup countryForCode()
{
    return [](const QString& code) -> MultiplierInfoPtr {
        const auto dict = Countries::sharedCountries().countryInfoDict(kDxccList);
        return dict ? dict->value(code) : nullptr;
    };
}

Build build(const Group* groups, size_t count, const Lookup& lookup, RegionTable start)
{
    Build b;
    b.table = std::move(start);
    for (size_t i = 0; i < count; ++i) {
        const Group& g = groups[i];
        const QString key = QString::fromUtf16(g.key);
        // An empty Lookup makes every key missing instead of throwing std::bad_function_call.
        MultiplierInfoPtr country = lookup ? lookup(key) : nullptr;
        if (country && g.entity && country->code != QStringView(g.entity))
            country = nullptr; // e.g. "EA8AA" falls back to Spain when the Canaries are missing
        if (!country) {
            b.missing << key;
            continue;
        }
        const QString title = QString::fromUtf16(g.title);
        for (const Row& row : g.rows) {
            // One copy per row, because the country record itself is shared and must not change.
            auto r = std::make_shared<MultiplierInfo>(country->copy());
            r->area = title;
            r->name = row.name ? QString::fromUtf16(row.name) : QStringLiteral("Unknown");
            r->code = QString::fromUtf16(row.code);
            RegionTables::insert(b.table, std::move(r));
        }
    }
    return b;
}

RegionTable KeptTable::get(const std::function<Build()>& builder)
{
    // Held while the builder runs, so the builder must not call get() on the same table: QMutex is
    // not recursive and would deadlock.
    QMutexLocker lock(&m_lock);
    if (m_kept)
        return *m_kept;
    Build b = builder();
    if (b.missing.isEmpty()) {
        m_kept = b.table;
        return b.table;
    }
    qCWarning(lcCountryCopies, "Warning: %s: the country file has no record for %s; left out until it does",
              m_what, qUtf8Printable(b.missing.join(QStringLiteral(", "))));
    return b.table;
}

} // namespace CountryRecordCopies
