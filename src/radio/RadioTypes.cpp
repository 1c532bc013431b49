/*
 * Keeps the registered driver families and derives from their rows the model table, its name
 * index, the menu groups and the sorted name list. Registering or removing a family only marks
 * these views dirty; the next lookup through current() rebuilds them together. build() goes from a
 * slot's type name to its row, from the row to its family, and on to that family's builder or
 * factory. The state is one static registry without a lock.
 */
#include "radio/RadioTypes.h"

#include <algorithm>
#include <QHash>
#include <vector>

namespace BuiltInRadioFamilies {
std::vector<RadioTypes::Family> all(); // made by the build from the family files
}

using namespace RadioTypes;

// A 4800 baud line with 8 data bits, parity 2 and 2 stop bits gives "4800 8E2". A parity outside 0
// to 2 is shown as N, which keeps the index inside the array.
QString RadioModel::lineText() const
{
    static const char* const parity[] = {"N", "O", "E"};
    return QStringLiteral("%1 %2%3%4")
        .arg(line.baudRate)
        .arg(line.dataBits)
        .arg(QLatin1String(line.parity >= 0 && line.parity <= 2 ? parity[line.parity] : "N"))
        .arg(line.stopBits);
}

namespace {
const QStringList& makerOrder()
{
    static const QStringList order{"Elecraft", "Flex", "ICOM", "Kenwood", "TenTec", "Yaesu", "Other"};
    return order;
}

struct Registry {
    QList<Family> families;
    bool builtInsLoaded = false;
    QList<Family> builtIns; // the program's own, as its family files register them
    QStringList builtInNames;
    // Views made from the rows, rebuilt after each registration.
    bool dirty = true;
    QList<RadioModel> table;
    QHash<QString, int> byName;
    QList<MenuGroup> groups;
    QStringList sortedNames;
};

Registry& registry()
{
    static Registry r;
    if (!r.builtInsLoaded) {
        // Set before the loop, so that a nested call to registry() while the families load would
        // not start loading again.
        r.builtInsLoaded = true;
        for (const Family& f : BuiltInRadioFamilies::all()) {
            r.builtInNames.append(f.name);
            r.builtIns.append(f);
            r.families.append(f);
        }
    }
    return r;
}

void rebuild(Registry& r)
{
    if (!r.dirty)
        return;
    r.dirty = false;
    // Each family's rows, in the order the families were registered; a row of a name already
    // listed takes that row's place.
    QList<RadioModel> rows;
    // Maps a type name to its position in rows, so that a later family's row overwrites the
    // earlier one instead of adding a duplicate.
    QHash<QString, int> index;
    for (const Family& f : r.families) {
        for (RadioModel row : f.rows) {
            if (row.family.isEmpty())
                row.family = f.name;
            const auto at = index.constFind(row.name);
            if (at != index.constEnd()) {
                rows[*at] = row;
            } else {
                index.insert(row.name, int(rows.size()));
                rows.append(row);
            }
        }
    }
    // Yaesu ranks 5, an unlisted maker 6 and "Other" 1000, so unlisted makers fall between the
    // last named group and "Other".
    const auto rank = [](const QString& maker) {
        const int i = int(makerOrder().indexOf(maker));
        // A maker of no listed group stands before "Other".
        return i < 0 ? int(makerOrder().size()) - 1 : (maker == QLatin1String("Other") ? 1000 : i);
    };
    // Unlisted makers share a rank, so the maker name breaks the tie and keeps each maker's rows
    // adjacent. The grouping loop below needs that, since it opens a new group whenever the maker
    // changes. Rows with equal places keep their registration order.
    std::stable_sort(rows.begin(), rows.end(), [&](const RadioModel& a, const RadioModel& b) {
        const int ra = rank(a.maker), rb = rank(b.maker);
        if (ra != rb)
            return ra < rb;
        if (a.maker != b.maker)
            return a.maker < b.maker;
        return a.place < b.place;
    });
    r.table = rows;
    r.byName.clear();
    r.groups.clear();
    for (int i = 0; i < rows.size(); ++i) {
        r.byName.insert(rows[i].name, i);
        if (r.groups.isEmpty() || r.groups.last().title != rows[i].maker)
            r.groups.append({rows[i].maker, {}});
        r.groups.last().leaves.append(rows[i].name);
    }
    r.sortedNames = r.byName.keys();
    std::sort(r.sortedNames.begin(), r.sortedNames.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
}

Registry& current()
{
    Registry& r = registry();
    rebuild(r);
    return r;
}
} // namespace

void RadioTypes::registerFamily(const Family& family)
{
    Registry& r = registry();
    for (Family& f : r.families) {
        if (f.name == family.name) {
            // Replacing in place keeps the family's position, and with it which family wins when
            // two list the same type name.
            f = family;
            r.dirty = true;
            return;
        }
    }
    r.families.append(family);
    r.dirty = true;
}

void RadioTypes::unregisterFamily(const QString& name)
{
    Registry& r = registry();
    r.families.removeIf([&](const Family& f) { return f.name == name; });
    // A built-in family returns at the end of the list, so from then on its rows win over
    // same-named rows of the families before it.
    for (const Family& f : r.builtIns)
        if (f.name == name)
            r.families.append(f);
    r.dirty = true;
}

std::optional<Family> RadioTypes::family(const QString& name)
{
    for (const Family& f : registry().families)
        if (f.name == name)
            return f;
    return std::nullopt;
}

QStringList RadioTypes::builtInFamilyNames()
{
    return registry().builtInNames;
}

const QList<RadioModel>& RadioTypes::table()
{
    return current().table;
}

// The pointer leads into the table, so it must not be kept across a registration: the next lookup
// then rebuilds the table and leaves it dangling.
const RadioModel* RadioTypes::model(const QString& name)
{
    Registry& r = current();
    const auto at = r.byName.constFind(name);
    return at == r.byName.constEnd() ? nullptr : &r.table[*at];
}

QStringList RadioTypes::radioTypesArray()
{
    return current().sortedNames;
}

bool RadioTypes::isKnown(const QString& name)
{
    return model(name) != nullptr;
}

QString RadioTypes::familyFor(const QString& name)
{
    const RadioModel* m = model(name);
    return m ? m->family : QStringLiteral("Phantom");
}

Factory RadioTypes::factoryFor(const QString& name)
{
    const std::optional<Family> f = family(familyFor(name));
    return f ? f->factory : Factory{};
}

// An unknown name is judged by the Phantom family, because familyFor() maps it there; use
// isKnown() to tell the two apart.
bool RadioTypes::isBuilt(const QString& name)
{
    const std::optional<Family> f = family(familyFor(name));
    return f && (f->factory || f->builder);
}

Built RadioTypes::build(const RadioSlot& slot, const BuildContext& context)
{
    const RadioModel* m = model(slot.typeName);
    if (!m)
        return Built::driver(nullptr);
    // A copy: a builder may register families (tests), which rebuilds the table.
    const RadioModel row = *m;
    std::optional<Family> f = family(row.family);
    if (!f || (!f->factory && !f->builder))
        f = family(unavailableFamilyName());
    if (!f)
        return Built::driver(nullptr);
    if (f->builder)
        return f->builder(row, slot, context);
    if (f->factory)
        return Built::driver(f->factory(row, slot));
    return Built::driver(nullptr);
}

QStringList RadioTypes::transportsFor(const QString& name)
{
    const RadioModel* m = model(name);
    if (!m)
        return {};
    // The family's lookup function gets the type name, so it can answer differently for each of
    // its types.
    for (const Family& f : registry().families)
        if (f.name == m->family && f.transports)
            return f.transports(name);
    return m->transports;
}

int RadioTypes::effectiveConnectionType(const QString& name, int stored)
{
    const QStringList offered = transportsFor(name);
    // Only a stored 0 is changed: with "tcp" and "udp" offered it becomes 1, with "serial" among
    // them or with "udp" alone it stays 0. An unknown type offers nothing and keeps its stored
    // value.
    if (stored == 0 && !offered.isEmpty() && !offered.contains(QStringLiteral("serial"))
        && offered.contains(QStringLiteral("tcp")))
        return 1;
    return stored;
}

const QList<MenuGroup>& RadioTypes::menuGroups()
{
    return current().groups;
}
