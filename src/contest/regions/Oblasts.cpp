/*
 * Collects oblast records while a country file is loaded and then answers which oblast a call
 * belongs to. A load runs as reset, addInfo for the entries, then finishLoad, which turns the
 * gathered data into a snapshot and swaps it in. Lookups work on the last published snapshot, so
 * they never see a half-loaded state. The Russian and the Ukrainian table share this path and
 * differ in how they make records, in fixed entries and in a last step on the code table.
 */
#include "contest/regions/Oblasts.h"

#include <QMutexLocker>

#include "model/Callsigns.h"

// Starting with an empty snapshot means the pointer is never null, so lookups before the first
// load simply find nothing.
OblastTable::OblastTable() : m_published(std::make_shared<const Snapshot>()) {}
OblastTable::~OblastTable() = default;

// The lock covers just the copy of the pointer. The caller then shares ownership, and the snapshot
// stays alive even if a new load replaces it meanwhile.
std::shared_ptr<const OblastTable::Snapshot> OblastTable::p_snapshot() const
{
    QMutexLocker lock(&m_publishLock);
    return m_published;
}

void OblastTable::p_startPending()
{
    // Drops whatever was gathered so far. Both callers hold m_pendingLock, and a new caller must
    // do so too.
    m_pending = std::make_unique<Pending>();
}

void OblastTable::reset()
{
    // The published snapshot is left alone, so lookups go on answering from the previous load
    // until finishLoad.
    QMutexLocker lock(&m_pendingLock);
    p_startPending();
}

// By default there are no fixed records and nothing to complete; a derived table overrides just
// the step it needs.
void OblastTable::p_fixedRecords(std::vector<MultiplierInfoPtr>&, std::vector<MultiplierInfoPtr>&) const {}
void OblastTable::p_completeCodeMap(const PrefixMap&, RegionTable&) const {}

void OblastTable::addInfo(const MultiplierInfo& entry, const QString& oblastName, const QString& oblastCode,
                          const QString& area)
{
    QMutexLocker lock(&m_pendingLock);
    if (!m_pending)
        p_startPending();
    Pending& p = *m_pending;
    // The fixed records go in ahead of the first file entry, so they take the first places in the
    // order. This happens before the checks below, so even an entry without an oblast triggers it.
    if (p.order.isEmpty() && p.codeOnly.empty()) {
        std::vector<MultiplierInfoPtr> prefixRecords;
        p_fixedRecords(prefixRecords, p.codeOnly);
        for (const auto& r : prefixRecords) {
            p.prefixMap.insert(r->code, r);
            p.order.append(r->code);
        }
    }
    if (oblastName.isEmpty() || oblastCode.isEmpty())
        return;
    QString prefix = entry.prefix;
    // The mark is removed so that the key is the bare text: "=R1FJ" is stored as "R1FJ".
    prefix.remove(QLatin1Char('='));
    if (prefix.isEmpty())
        return;
    auto record = p_makeRecord(entry, oblastName, oblastCode, area);
    // A repeated prefix gets the newer record but keeps its first place in the order. A file entry
    // for R1FJ thus replaces the fixed record without moving it.
    if (!p.prefixMap.contains(prefix))
        p.order.append(prefix);
    p.prefixMap.insert(prefix, std::move(record));
    p.hasOblast = true;
}

void OblastTable::finishLoad()
{
    std::unique_ptr<Pending> pending;
    {
        QMutexLocker lock(&m_pendingLock);
        // Taking the data out under the lock lets the tables be built without holding it. It also
        // ends the load: a second finishLoad with no new entries publishes empty tables.
        pending = std::move(m_pending);
    }
    auto snapshot = std::make_shared<Snapshot>();
    // A country file without oblast lines leaves the tables empty (no lone fixed entries).
    if (pending && pending->hasOblast) {
        snapshot->prefixMap = std::move(pending->prefixMap);
        RegionTable& codes = snapshot->codeMap;
        codes.reserve(100);
        // File order decides which record stands for a code met under several prefixes.
        for (const auto& r : pending->codeOnly)
            if (!codes.contains(r->code))
                codes.insert(r->code, r);
        // Records without a prefix are already in, so they win over a file entry with the same
        // code. Among the prefixes the first one met stands for its code.
        for (const QString& prefix : std::as_const(pending->order)) {
            const MultiplierInfoPtr& r = snapshot->prefixMap.value(prefix);
            if (r && !codes.contains(r->code))
                codes.insert(r->code, r);
        }
        // This comes last, so the derived table sees the complete code table and can replace
        // entries in it.
        p_completeCodeMap(snapshot->prefixMap, codes);
    }
    QMutexLocker lock(&m_publishLock);
    m_published = std::move(snapshot);
}

QString OblastTable::oblastForCall(const QString& call) const
{
    // The local pointer keeps the snapshot alive for the whole search; the map below is only a
    // reference into it.
    const auto snapshot = p_snapshot();
    const PrefixMap& map = snapshot->prefixMap;
    if (map.isEmpty() || call.isEmpty())
        return {};
    // The whole call is tried first, so a record for one particular call beats that of its area.
    auto exact = map.constFind(call);
    if (exact != map.cend())
        return exact.value()->code;
    // The part of the call that locates the station, from its whole length down to one letter.
    QString key = Callsigns::parseCall(call).first;
    while (!key.isEmpty()) {
        auto it = map.constFind(key);
        if (it != map.cend())
            return it.value()->code;
        // Shortening from the right makes the longest known prefix win: from "UA3A" the search
        // goes on to "UA3", "UA" and "U".
        key.chop(1);
    }
    return {};
}

RegionTable OblastTable::oblastInfoDict() const
{
    // Returned by value, because a reference into the snapshot could dangle once the next load
    // replaces it.
    return p_snapshot()->codeMap;
}

// ---- Russian oblasts ----

Oblasts& Oblasts::sharedOblasts()
{
    static Oblasts instance;
    return instance;
}

std::shared_ptr<MultiplierInfo> Oblasts::p_makeRecord(const MultiplierInfo& entry, const QString& oblastName,
                                                      const QString& oblastCode, const QString& area) const
{
    // Starts from a copy, so the fields not set here come from the country entry, which itself
    // stays unchanged.
    auto r = std::make_shared<MultiplierInfo>(entry.copy());
    r->code = oblastCode;
    r->name = oblastName;
    r->area = area;
    return r;
}

void Oblasts::p_fixedRecords(std::vector<MultiplierInfoPtr>& prefixRecords,
                             std::vector<MultiplierInfoPtr>& codeOnlyRecords) const
{
    auto fixed = [](const char16_t* code, const char16_t* name, const char16_t* area, double lat,
                    double lon) {
        auto r = RegionTables::makeRecord(QString::fromUtf16(code), QString::fromUtf16(name),
                                          QString::fromUtf16(area));
        r->latitude = lat;
        r->longitude = lon; // east positive
        return MultiplierInfoPtr(std::move(r));
    };
    // In this list the code also serves as the prefix key, so a call that starts with R1FJ can be
    // found by it.
    prefixRecords.push_back(fixed(u"R1AN", u"Antarctica", u"Special", -62.12, -58.56));
    prefixRecords.push_back(fixed(u"R1FJ", u"Franz Josef Land", u"Special", 80.13, 56.2));
    // Kaliningrad has no call prefix of its own here: as a prefix "KA" would claim US calls.
    codeOnlyRecords.push_back(fixed(u"KA", u"Kaliningradskaya", u"European Russia", 55.1, 20.5));
}

// ---- Ukrainian oblasts ----

UkrainianOblasts& UkrainianOblasts::sharedUkrainianOblasts()
{
    static UkrainianOblasts instance;
    return instance;
}

const QHash<QString, QString>& UkrainianOblasts::letters()
{
    // Letters are not unique: KO and KV share U, and KR and SL share J. The map therefore cannot
    // be turned round to find a code from a letter.
    static const QHash<QString, QString> table = {
        {QStringLiteral("CH"), QStringLiteral("C")}, {QStringLiteral("CN"), QStringLiteral("Y")},
        {QStringLiteral("CR"), QStringLiteral("R")}, {QStringLiteral("DN"), QStringLiteral("E")},
        {QStringLiteral("DO"), QStringLiteral("I")}, {QStringLiteral("HA"), QStringLiteral("L")},
        {QStringLiteral("HE"), QStringLiteral("G")}, {QStringLiteral("HM"), QStringLiteral("T")},
        {QStringLiteral("IF"), QStringLiteral("S")}, {QStringLiteral("KI"), QStringLiteral("V")},
        {QStringLiteral("KO"), QStringLiteral("U")}, {QStringLiteral("KR"), QStringLiteral("J")},
        {QStringLiteral("KV"), QStringLiteral("U")}, {QStringLiteral("LU"), QStringLiteral("M")},
        {QStringLiteral("LV"), QStringLiteral("W")}, {QStringLiteral("NI"), QStringLiteral("Z")},
        {QStringLiteral("OD"), QStringLiteral("F")}, {QStringLiteral("PO"), QStringLiteral("H")},
        {QStringLiteral("RI"), QStringLiteral("K")}, {QStringLiteral("SL"), QStringLiteral("J")},
        {QStringLiteral("SU"), QStringLiteral("A")}, {QStringLiteral("TE"), QStringLiteral("B")},
        {QStringLiteral("VI"), QStringLiteral("N")}, {QStringLiteral("VO"), QStringLiteral("P")},
        {QStringLiteral("ZA"), QStringLiteral("D")}, {QStringLiteral("ZH"), QStringLiteral("X")},
        {QStringLiteral("ZP"), QStringLiteral("Q")},
    };
    return table;
}

// The area argument is ignored here, so the record keeps the area of the copied entry.
std::shared_ptr<MultiplierInfo> UkrainianOblasts::p_makeRecord(const MultiplierInfo& entry,
                                                               const QString& oblastName,
                                                               const QString& oblastCode,
                                                               const QString&) const
{
    auto r = std::make_shared<MultiplierInfo>(entry.copy());
    r->code = oblastCode;
    const QString letter = letters().value(oblastCode);
    // An oblast without a letter keeps its plain name.
    r->name = letter.isEmpty() ? oblastName : QStringLiteral("(%1) %2").arg(letter, oblastName);
    return r;
}

void UkrainianOblasts::p_completeCodeMap(const PrefixMap& prefixMap, RegionTable& codeMap) const
{
    auto city = [&](const QString& prefix, const QString& code, const QString& name) {
        // The exact prefix must have been loaded; otherwise the city is skipped and the code table
        // stays as it was.
        const MultiplierInfoPtr source = prefixMap.value(prefix);
        if (!source)
            return;
        auto r = std::make_shared<MultiplierInfo>(source->copy());
        r->code = code;
        r->name = name;
        // Replaces any record the file order chose for this code. Only the code table changes:
        // oblastForCall reads the prefix map and still returns the code given in the file.
        codeMap.insert(code, std::move(r));
    };
    city(QStringLiteral("UW3U"), QStringLiteral("KV"), QStringLiteral("(U) Kiev City"));
    city(QStringLiteral("UT5J"), QStringLiteral("KR"), QStringLiteral("(J) Sevastopol City"));
}
