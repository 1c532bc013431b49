#include "radio/RadioTypes.h"

#include "radio/PhantomRadio.h"

#include <QHash>

using namespace RadioTypes;

const QList<Entry>& RadioTypes::table()
{
    static const QList<Entry> entries = [] {
        QList<Entry> t;
        const auto add = [&t](const QString& maker, std::initializer_list<std::pair<QString, Driver>> types) {
            for (const auto& [name, driver] : types)
                t.append({name, driver, maker});
        };
        const auto addAll = [&t](const QString& maker, Driver driver,
                                 std::initializer_list<const char*> names) {
            for (const char* name : names)
                t.append({QString::fromLatin1(name), driver, maker});
        };
        add("Elecraft", {{"K2", Driver::ElecraftK2},
                         {"K3", Driver::ElecraftK3},
                         {"K3 + P3", Driver::ElecraftK3},
                         {"K3 Remote", Driver::ElecraftK3},
                         {"K4 Serial", Driver::ElecraftK4Serial},
                         {"K4 TCP", Driver::ElecraftK4Tcp},
                         {"KX3", Driver::ElecraftKX3},
                         {"KX2", Driver::ElecraftKX3}});
        add("Flex", {{"SmartSDR", Driver::Flex}});
        addAll("ICOM", Driver::ICOM,
               {"IC-703",  "IC-705",     "IC-706 MKIIG",  "IC-718",         "IC-746 Pro", "IC-751A",
                "IC-756",  "IC-756 Pro", "IC-756 Pro II", "IC-756 Pro III", "IC-775",     "IC-910H",
                "IC-7200", "IC-7300",    "IC-7600",       "IC-7610",        "IC-7000",    "IC-7100",
                "IC-7700", "IC-7800",    "IC-7850",       "IC-9100",        "IC-9700"});
        addAll("Kenwood", Driver::KenwoodGeneric,
               {"TS-480", "TS-590S", "TS-790", "TS-850SAT", "TS-870", "TS-890S", "TS-950SDX", "TS-990",
                "TS-2000"});
        add("TenTec", {{"TenTec Omni VI", Driver::TenTecOmni6},
                       {"TenTec Omni VII", Driver::TenTecOmni7},
                       {"TenTec Eagle", Driver::TenTecEagle}});
        add("Yaesu", {{"FT-100", Driver::YaesuFT100},       {"FT-450", Driver::YaesuFT450},
                      {"FT-710", Driver::Yaesu710},         {"FT-817", Driver::YaesuFT817},
                      {"FT-818", Driver::YaesuFT817},       {"FT-847", Driver::YaesuFT847},
                      {"FT-857", Driver::YaesuFT897},       {"FT-891", Driver::YaesuFT891},
                      {"FT-897", Driver::YaesuFT897},       {"FT-950", Driver::YaesuFT950},
                      {"FT-991", Driver::YaesuFT991},       {"FT-1000D", Driver::YaesuFT1000},
                      {"FT-1000MP", Driver::YaesuFT1000MP}, {"FTdx-1200", Driver::YaesuFT1200},
                      {"FT-2000", Driver::YaesuFT2000},     {"FTdx10", Driver::YaesuFTDX101MP},
                      {"FTdx101D", Driver::YaesuFTDX101MP}, {"FTdx101MP", Driver::YaesuFTDX101MP},
                      {"FTdx-3000", Driver::YaesuFTDX3000}, {"FTdx-3000 NO DVR", Driver::YaesuFTDX3000NoDVR},
                      {"FTdx-5000", Driver::YaesuFTDX5000}});
        add("Other",
            {{"TX-500", Driver::Tx500}, {"RGO One", Driver::RgoOne}, {phantomTypeName(), Driver::Phantom}});
        return t;
    }();
    return entries;
}

namespace {
const QHash<QString, Driver>& byName()
{
    static const QHash<QString, Driver> map = [] {
        QHash<QString, Driver> m;
        for (const Entry& e : table())
            m.insert(e.name, e.driver);
        return m;
    }();
    return map;
}

QHash<int, SerialFactory>& factories()
{
    static QHash<int, SerialFactory> f{
        {int(Driver::Phantom),
         [](const QString& type, const QString& key, int which, RadioDelegate* d) -> Radio* {
             return new PhantomRadio(type, key, which, d);
         }},
    };
    return f;
}
} // namespace

QStringList RadioTypes::radioTypesArray()
{
    QStringList names = byName().keys();
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

bool RadioTypes::isKnown(const QString& name)
{
    return byName().contains(name);
}

Driver RadioTypes::driverFor(const QString& name)
{
    return byName().value(name, Driver::Phantom);
}

const QList<MenuGroup>& RadioTypes::menuGroups()
{
    static const QList<MenuGroup> groups = [] {
        QList<MenuGroup> out;
        for (const Entry& e : table()) {
            if (out.isEmpty() || out.last().title != e.maker)
                out.append({e.maker, {}});
            out.last().leaves.append(e.name);
        }
        return out;
    }();
    return groups;
}

void RadioTypes::registerSerialDriver(Driver driver, SerialFactory factory)
{
    factories().insert(int(driver), std::move(factory));
}

SerialFactory RadioTypes::serialFactory(Driver driver)
{
    return factories().value(int(driver));
}
