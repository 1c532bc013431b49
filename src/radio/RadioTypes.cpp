#include "radio/RadioTypes.h"

#include <algorithm>
#include <QHash>
#include <vector>

namespace BuiltInRadioFamilies {
std::vector<RadioTypes::Family> all(); // made by the build from the family files
}

using namespace RadioTypes;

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
// The program's type table: maker groups in menu order, each maker's types in menu order, with
// the family that is to serve them.
const QList<RadioModel>& baseRows()
{
    static const QList<RadioModel> rows = [] {
        QList<RadioModel> t;
        int place = 0;
        QString current;
        const auto add = [&](const QString& maker, const char* name, const char* family,
                             QStringList transports = {QStringLiteral("serial")}) {
            if (maker != current) {
                current = maker;
                place = 0;
            }
            RadioModel m;
            m.name = QString::fromLatin1(name);
            m.maker = maker;
            m.place = (place += 10);
            m.family = QString::fromLatin1(family);
            m.transports = std::move(transports);
            t.append(m);
        };
        const QString elecraft = QStringLiteral("Elecraft");
        add(elecraft, "K2", "ElecraftK2");
        add(elecraft, "K3", "ElecraftK3");
        add(elecraft, "K3 + P3", "ElecraftK3");
        add(elecraft, "K3 Remote", "ElecraftK3");
        add(elecraft, "K4 Serial", "ElecraftK4Serial");
        add(elecraft, "K4 TCP", "ElecraftK4Tcp", {QStringLiteral("tcp")});
        add(elecraft, "KX3", "ElecraftKX3");
        add(elecraft, "KX2", "ElecraftKX3");
        add(QStringLiteral("Flex"), "SmartSDR", "Flex", {QStringLiteral("tcp")});
        for (const char* name : {"IC-703", "IC-705", "IC-706 MKIIG", "IC-718", "IC-746 Pro", "IC-751A", "IC-756",
                                 "IC-756 Pro", "IC-756 Pro II", "IC-756 Pro III", "IC-775", "IC-910H", "IC-7200",
                                 "IC-7300", "IC-7600", "IC-7610", "IC-7000", "IC-7100", "IC-7700", "IC-7800",
                                 "IC-7850", "IC-9100", "IC-9700"})
            add(QStringLiteral("ICOM"), name, "ICOM");
        for (const char* name :
             {"TS-480", "TS-590S", "TS-790", "TS-850SAT", "TS-870", "TS-890S", "TS-950SDX", "TS-990", "TS-2000"})
            add(QStringLiteral("Kenwood"), name, "KenwoodGeneric");
        const QString tentec = QStringLiteral("TenTec");
        add(tentec, "TenTec Omni VI", "TenTecOmni6");
        add(tentec, "TenTec Omni VII", "TenTecOmni7");
        add(tentec, "TenTec Eagle", "TenTecEagle");
        const std::pair<const char*, const char*> yaesu[] = {
            {"FT-100", "YaesuFT100"},        {"FT-450", "YaesuFT450"},           {"FT-710", "Yaesu710"},
            {"FT-817", "YaesuFT817"},        {"FT-818", "YaesuFT817"},           {"FT-847", "YaesuFT847"},
            {"FT-857", "YaesuFT897"},        {"FT-891", "YaesuFT891"},           {"FT-897", "YaesuFT897"},
            {"FT-950", "YaesuFT950"},        {"FT-991", "YaesuFT991"},           {"FT-1000D", "YaesuFT1000"},
            {"FT-1000MP", "YaesuFT1000MP"},  {"FTdx-1200", "YaesuFT1200"},       {"FT-2000", "YaesuFT2000"},
            {"FTdx10", "YaesuFTDX101MP"},    {"FTdx101D", "YaesuFTDX101MP"},     {"FTdx101MP", "YaesuFTDX101MP"},
            {"FTdx-3000", "YaesuFTDX3000"},  {"FTdx-3000 NO DVR", "YaesuFTDX3000NoDVR"},
            {"FTdx-5000", "YaesuFTDX5000"}};
        for (const auto& [name, family] : yaesu)
            add(QStringLiteral("Yaesu"), name, family);
        const QString other = QStringLiteral("Other");
        add(other, "TX-500", "Tx500");
        add(other, "RGO One", "RgoOne");
        add(other, "Phantom", "Phantom");
        return t;
    }();
    return rows;
}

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
    // Base rows, replaced by a family's row of the same name; a family's new rows join.
    QList<RadioModel> rows = baseRows();
    QHash<QString, int> index;
    for (int i = 0; i < rows.size(); ++i)
        index.insert(rows[i].name, i);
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
    const auto rank = [](const QString& maker) {
        const int i = int(makerOrder().indexOf(maker));
        // A maker the base table does not know stands before "Other".
        return i < 0 ? int(makerOrder().size()) - 1 : (maker == QLatin1String("Other") ? 1000 : i);
    };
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
    for (const Family& f : registry().families)
        if (f.name == m->family && f.transports)
            return f.transports(name);
    return m->transports;
}

int RadioTypes::effectiveConnectionType(const QString& name, int stored)
{
    const QStringList offered = transportsFor(name);
    if (stored == 0 && !offered.isEmpty() && !offered.contains(QStringLiteral("serial"))
        && offered.contains(QStringLiteral("tcp")))
        return 1;
    return stored;
}

const QList<MenuGroup>& RadioTypes::menuGroups()
{
    return current().groups;
}
