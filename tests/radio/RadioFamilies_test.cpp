#include "RadioHubFixture.h"

#include "radio/ICOMRadio.h"

using namespace radiotest;

namespace {
struct RecordingFactory {
    int made = 0;
    RadioTypes::Factory factory()
    {
        return [this](const RadioModel& m, const RadioTypes::RadioSlot& s) -> Radio* {
            ++made;
            return new PhantomRadio(m.name, s.portKey, s.which, s.delegate);
        };
    }
};
} // namespace


namespace {
// Puts a family back as it was (registered or not) when the test ends.
struct FamilyRestore {
    QString name;
    std::optional<RadioTypes::Family> previous;
    explicit FamilyRestore(const QString& family) : name(family), previous(RadioTypes::family(family)) {}
    ~FamilyRestore()
    {
        if (previous)
            RadioTypes::registerFamily(*previous);
        else
            RadioTypes::unregisterFamily(name);
    }
};
} // namespace

TEST(RadioFamilies, TheTypeMenuHoldsItsTypesAndOnlyBuiltFamiliesMakeDrivers)
{
    int leaves = 0;
    QStringList titles;
    for (const RadioTypes::MenuGroup& g : RadioTypes::menuGroups()) {
        leaves += int(g.leaves.size());
        titles << g.title;
    }
    EXPECT_EQ(leaves, 68);
    EXPECT_EQ(titles, QStringList({"Elecraft", "Flex", "ICOM", "Kenwood", "TenTec", "Yaesu", "Other"}));
    const QStringList built = RadioTypes::builtInFamilyNames();
    for (const char* family : {"Phantom", "ElecraftK2", "ElecraftK3", "ElecraftKX3"})
        EXPECT_TRUE(built.contains(family)) << family;
    for (const RadioModel& m : RadioTypes::table())
        EXPECT_EQ(bool(RadioTypes::factoryFor(m.name)), built.contains(m.family)) << m.name.toStdString();
    EXPECT_FALSE(RadioTypes::factoryFor("K4 Serial"));
}

TEST(RadioFamilies, TransportsAndTheConnectionTypeTheHubUses)
{
    struct Case {
        const char* type;
        QStringList transports;
        int stored, used;
    };
    const Case cases[] = {
        {"K3", {"serial"}, 0, 0},     {"K4 TCP", {"tcp"}, 0, 1},      {"K4 TCP", {"tcp"}, 1, 1},
        {"SmartSDR", {"tcp"}, 0, 1},  {"IC-7300", {"serial"}, 0, 0}, {"IC-7300", {"serial"}, 2, 2},
        {"Phantom", {"serial"}, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RadioTypes::transportsFor(c.type), c.transports) << c.type;
        EXPECT_EQ(RadioTypes::effectiveConnectionType(c.type, c.stored), c.used) << c.type << " " << c.stored;
    }
    ICOMRadio::setTransportLookup([](const QString&) { return QStringList{"serial", "tcp", "udp"}; });
    EXPECT_EQ(RadioTypes::transportsFor("IC-705"), QStringList({"serial", "tcp", "udp"}));
    ICOMRadio::setTransportLookup({});
    EXPECT_EQ(ICOMRadio::tranportsForRadioType("IC-705"), QStringList{"serial"});
}

// A family that registers a row of a base type replaces it in place; unregistering brings
// the base row back.
TEST(RadioFamilies, AFamilyRowReplacesTheBaseRowInPlace)
{
    const qsizetype at = [] {
        const QList<RadioModel>& t = RadioTypes::table();
        for (qsizetype i = 0; i < t.size(); ++i)
            if (t[i].name == "KX3")
                return i;
        return qsizetype(-1);
    }();
    FamilyRestore keep("ElecraftKX3");
    RadioModel kx3 = *RadioTypes::model("KX3");
    kx3.line.baudRate = 19200;
    RadioTypes::registerFamily({"ElecraftKX3", {}, {kx3}});
    EXPECT_EQ(RadioTypes::table().value(at).name, "KX3");
    EXPECT_EQ(RadioTypes::model("KX3")->line.baudRate, 19200);
    RadioTypes::unregisterFamily("ElecraftKX3");
    EXPECT_EQ(RadioTypes::table().value(at).name, "KX3");
    EXPECT_EQ(RadioTypes::model("KX3")->line.baudRate, 9600);
}

TEST_F(HubFixture, AMakersTypeWithoutItsFamilyIsUnavailable)
{
    FamilyRestore keep("ElecraftK3");
    RadioTypes::unregisterFamily("ElecraftK3");
    defaults().setString("Radio1TypeName", "K3");
    defaults().setString("Radio1PortName", "usb-k3");
    ports->add("usb-k3");
    registry->configureSerialPorts();
    defaults().setBool("Radio1IsEnabled", true);
    drainEvents();
    EXPECT_EQ(alertTexts(), QStringList{"Radio 1 (K3) encountered a communication error."});
    EXPECT_TRUE(profile.alerts().alerts.value(0).informativeText.contains("K3 control is not built yet"));
}

// The scripted scope puts its driver in place of a family and gives back the one it replaced.
TEST_F(HubFixture, TheScriptedScopeRestoresTheFamilyItReplaced)
{
    PtyPeer pty;
    ports->add("usb-k3", pty.path());
    registry->configureSerialPorts();
    defaults().setString("Radio1PortName", "usb-k3");
    const auto enableK3 = [&] {
        defaults().setBool("Radio1IsEnabled", false);
        defaults().setString("Radio1TypeName", "K3");
        defaults().setBool("Radio1IsEnabled", true);
        drainEvents();
    };
    FamilyRestore keep("ElecraftK3");
    RecordingFactory registered;
    RadioTypes::registerFamily({"ElecraftK3", registered.factory(), {}});
    {
        ScriptedDriverScope scope;
        enableK3();
        EXPECT_EQ(ScriptedRadio::instances().size(), 1);
        EXPECT_EQ(registered.made, 0);
    }
    enableK3();
    EXPECT_EQ(registered.made, 1);
    RadioTypes::unregisterFamily("ElecraftK3");
    {
        ScriptedDriverScope scope;
    }
    EXPECT_FALSE(RadioTypes::family("ElecraftK3"));
    defaults().setBool("Radio1IsEnabled", false);
}
