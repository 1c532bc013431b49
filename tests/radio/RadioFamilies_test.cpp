/*
 * Tests the registry of radio families: the type menu, the transports of a type, the lookups over
 * the ICOM rows, and what registering, replacing and unregistering a family does to the table. The
 * plain tests ask RadioTypes directly. Those on HubFixture write user defaults, let drainEvents
 * carry the change to the hub and then look at the driver in slot 0. Registrations outlive a
 * single call, so most test families sit in scope objects that take them out again at a closing
 * brace, and the placing of those braces is part of what is tested.
 */
#include "RadioHubFixture.h"

#include "radio/ICOMRadio.h"
#include "radio/UnavailableRadio.h"

using namespace radiotest;

namespace {
// The lambda keeps a pointer to this object, so a RecordingFactory has to outlive the family that
// carries its factory. It counts its calls and still returns a working driver, which shows whether
// a family was asked without disturbing the hub.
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

// A family of one test type, "TEST-R1", built by the factory given.
RadioTypes::Family recordingFamily(RadioTypes::Factory factory)
{
    RadioTypes::Family f;
    f.name = QStringLiteral("KitRecording");
    f.factory = std::move(factory);
    RadioModel row;
    row.name = QStringLiteral("TEST-R1");
    row.maker = QStringLiteral("Kit");
    row.place = 800;
    f.rows = {row};
    return f;
}
} // namespace

// The menu holds the 68 types in 7 maker groups, whichever families are built; the program's
// own families are registered from their files; every type whose family is not built gets the
// stand-in driver.
TEST(RadioFamilies, TheTypeMenuHoldsThePartsTypesAndUnbuiltTypesGetTheStandIn)
{
    int leaves = 0;
    QStringList titles;
    for (const RadioTypes::MenuGroup& g : RadioTypes::menuGroups()) {
        leaves += int(g.leaves.size());
        titles << g.title;
    }
    EXPECT_EQ(leaves, 68);
    EXPECT_EQ(titles, QStringList({"Elecraft", "Flex", "ICOM", "Kenwood", "TenTec", "Yaesu", "Other"}));
    const QStringList builtIn = RadioTypes::builtInFamilyNames();
    // Checks for presence instead of comparing the whole list, so a further built-in family does
    // not break the test.
    for (const char* name : {"ICOM", "Phantom", "Unavailable", "ElecraftK2", "ElecraftK3", "KenwoodGeneric", "YaesuText"})
        EXPECT_TRUE(builtIn.contains(name)) << name;
    EXPECT_TRUE(RadioTypes::isBuilt("IC-7300"));
    EXPECT_TRUE(RadioTypes::isBuilt("Phantom"));
    for (const char* type : {"K2", "K3", "K3 + P3", "K3 Remote", "KX3", "KX2"})
        EXPECT_TRUE(RadioTypes::isBuilt(type)) << type;
    for (const RadioModel& m : RadioTypes::table()) {
        if (RadioTypes::isBuilt(m.name))
            continue;
        // Built without a hub or a delegate, so the caller owns the driver and deletes it below.
        // The checks are EXPECT, not ASSERT, so that a failure still reaches the delete.
        const RadioTypes::Built built = RadioTypes::build({m.name, "Radio1PortName", 0, nullptr, 0});
        EXPECT_EQ(built.kind, RadioTypes::Built::Kind::Driver) << m.name.toStdString();
        EXPECT_TRUE(qobject_cast<UnavailableRadio*>(built.radio)) << m.name.toStdString();
        delete built.radio;
    }
}

TEST(RadioFamilies, TransportsAndTheConnectionTypeTheHubUses)
{
    struct Case {
        const char* type;
        QStringList transports;
        // The type in the defaults and the one that comes back. "K4 TCP" offers only TCP, so a
        // stored 0 becomes 1, whereas "IC-7300" keeps a stored 2 although it lists serial alone:
        // the result is not simply limited to the offered transports.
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
    {
        // The ICOM family asks the driver's own lookup.
        IcomTransportsScope icom([](const QString&) { return QStringList{"serial", "tcp", "udp"}; });
        EXPECT_EQ(RadioTypes::transportsFor("IC-705"), QStringList({"serial", "tcp", "udp"}));
    }
    // Without a lookup the model rows answer: a model on the network protocol takes UDP first.
    EXPECT_EQ(ICOMRadio::tranportsForRadioType("IC-705"), QStringList({"udp", "serial"}));
}

TEST(RadioFamilies, TheIcomModelRowsAnswerTheDriversLookups)
{
    // "IC-999" has no row and still gets a rate, 19200, so a caller needs no error path for an
    // unknown model.
    for (const auto& [type, baud] : {std::pair{"IC-751A", 300}, std::pair{"IC-705", 115200}, std::pair{"IC-7700", 19200},
                                     std::pair{"IC-9700", 115200}, std::pair{"IC-999", 19200}})
        EXPECT_EQ(ICOMRadio::defaultBaudRateForRadioType(type), baud) << type;
    EXPECT_EQ(ICOMRadio::tranportsForRadioType("IC-7610"), QStringList({"udp", "serial"}));
    EXPECT_EQ(ICOMRadio::tranportsForRadioType("IC-7300"), QStringList{"serial"});
    EXPECT_EQ(RadioTypes::transportsFor("IC-7610"), QStringList({"udp", "serial"}));
    // Capturing starts after the lookups of known models, so the message can come only from the
    // "IC-999" call below.
    DiagnosticCapture log;
    EXPECT_EQ(ICOMRadio::tranportsForRadioType("IC-999"), QStringList());
    EXPECT_TRUE(log.contains("No radio class found for IC-999"));
}

// A family that registers a row of a listed type replaces it in place; when the family goes,
// the row it replaced comes back.
TEST(RadioFamilies, AFamilyRowReplacesTheRowInPlace)
{
    // Gives the row's place in the table, or -1. The -1 is cast because both returns of the lambda
    // must have the same type.
    const auto indexOf = [](const QString& name) {
        const QList<RadioModel>& t = RadioTypes::table();
        for (qsizetype i = 0; i < t.size(); ++i)
            if (t[i].name == name)
                return i;
        return qsizetype(-1);
    };
    const qsizetype at = indexOf("KX3");
    // A copy, not the pointer: registering changes the table, and the old values are compared
    // again after the scope ends.
    const RadioModel before = *RadioTypes::model("KX3");
    {
        RadioModel kx3 = before;
        // Picks a rate that surely differs from the current one: 38400 turns into 4800, anything
        // else into 38400. Otherwise the check below could pass without a replacement.
        kx3.line.baudRate = before.line.baudRate == 38400 ? 4800 : 38400;
        kx3.family.clear(); // served by the family that registers it
        RadioTypes::Family f;
        f.name = "KitReplacesKX3";
        f.rows = {kx3};
        FamilyScope scope(f);
        EXPECT_EQ(indexOf("KX3"), at);
        EXPECT_EQ(RadioTypes::model("KX3")->line.baudRate, kx3.line.baudRate);
        EXPECT_EQ(RadioTypes::familyFor("KX3"), "KitReplacesKX3");
    }
    EXPECT_EQ(RadioTypes::model("KX3")->line.baudRate, before.line.baudRate);
    EXPECT_EQ(RadioTypes::familyFor("KX3"), before.family);
}

// The program's own families can be replaced for a while, never removed: unregistering one
// brings the program's registration back.
TEST(RadioFamilies, TheProgramsOwnFamiliesCannotBeRemoved)
{
    const std::optional<RadioTypes::Family> own = RadioTypes::family("Phantom");
    ASSERT_TRUE(own && own->factory);
    RecordingFactory recording;
    // Same name and rows, only the factory differs, so registering it takes the place of the
    // program's own entry.
    RadioTypes::Family stand = *own;
    stand.factory = recording.factory();
    RadioTypes::registerFamily(stand);
    RadioTypes::unregisterFamily("Phantom");
    const RadioTypes::Built built = RadioTypes::build({"Phantom", "None", 0, nullptr, 0});
    // This count is the real proof. The recording factory also builds a PhantomRadio named after
    // the model, so the type name alone would not tell the two registrations apart.
    EXPECT_EQ(recording.made, 0);
    ASSERT_TRUE(built.radio);
    EXPECT_EQ(built.radio->radioTypeName(), "Phantom");
    delete built.radio;
}

TEST_F(HubFixture, ATypeWithoutItsFamilyIsUnavailable)
{
    FamilyScope unbuilt(unbuiltTestFamily());
    defaults().setString("Radio1TypeName", "TEST-U1");
    // A pseudo-terminal stands behind the port name, so that the family, not an absent port, is
    // what fails.
    PtyPeer pty;
    defaults().setString("Radio1PortName", pty.path());
    defaults().setBool("Radio1IsEnabled", true);
    drainEvents();
    EXPECT_TRUE(qobject_cast<UnavailableRadio*>(hub->radio(0)));
    EXPECT_EQ(alertTexts(), QStringList{"Radio 1 (TEST-U1) encountered a communication error."});
    EXPECT_EQ(profile.alerts().alerts.value(0).informativeText,
              "The error was \"TEST-U1 control is not built yet\". Use Enable Radio in the Radios window to "
              "restore communication.");
    // The failure also switches the radio off in the defaults, which is why the alert tells the
    // operator to enable it again.
    EXPECT_FALSE(defaults().boolean("Radio1IsEnabled"));
}

// The scripted scope puts its driver in place of a family and gives back the one it replaced,
// or none when there was none.
TEST_F(HubFixture, TheScriptedScopeRestoresTheFamilyItReplaced)
{
    PtyPeer pty;
    defaults().setString("Radio1PortName", pty.path());
    // Switches off first, because on the second call the radio is already enabled and writing true
    // over true would be no change to act on.
    const auto enable = [&] {
        defaults().setBool("Radio1IsEnabled", false);
        defaults().setString("Radio1TypeName", "TEST-R1");
        defaults().setBool("Radio1IsEnabled", true);
        drainEvents();
    };
    RecordingFactory registered;
    {
        FamilyScope family(recordingFamily(registered.factory()));
        {
            ScriptedDriverScope scope({}, "KitRecording");
            enable();
            EXPECT_TRUE(dynamic_cast<ScriptedRadio*>(hub->radio(0)));
            EXPECT_EQ(registered.made, 0);
        }
        // The inner scope has ended, and enabling again makes the hub build a new driver. That now
        // reaches the registered factory, so its count goes from 0 to 1.
        enable();
        EXPECT_EQ(registered.made, 1);
        EXPECT_FALSE(dynamic_cast<ScriptedRadio*>(hub->radio(0)));
        EXPECT_TRUE(RadioTypes::isKnown("TEST-R1"));
        // Switched off while the family is still registered, so the hub is not left with an
        // enabled radio of a type that has gone.
        defaults().setBool("Radio1IsEnabled", false);
    }
    EXPECT_FALSE(RadioTypes::family("KitRecording"));
    EXPECT_FALSE(RadioTypes::isKnown("TEST-R1"));
    {
        ScriptedDriverScope scope({}, "KitRecording");
    }
    EXPECT_FALSE(RadioTypes::family("KitRecording"));
}
