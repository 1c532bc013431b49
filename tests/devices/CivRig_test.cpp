// The ICOM rig: the model rows it is made from, its archive, the per-model numbers, the
// command table, and the dispatch of every frame the radio sends to the request it answers,
// the handlers of its class and the delegate.
#include "CivRigSupport.h"

#include "devices/civ/CivCommandMap.h"
#include "devices/civ/CivModelRows.h"
#include "support/DiagnosticCapture.h"

#include <QCborArray>

#include <map>
#include <set>
#include <thread>

using namespace civrigtest;
using namespace CIV;
using namespace CIV::Commands;

namespace {

// ---- models ----

TEST(CivModels, EveryModelRowMakesItsRig)
{
    // The samples field stands for both panadapterSamplesPerFrame and scopeDataLength, and an
    // empty one means the rig must report no length at all. IC-7850 shows that the panadapter
    // feature alone does not bring a length. The baud and address columns are each checked as the
    // current value and as the default.
    struct Case {
        const char* name;
        Model model;
        quint8 address;
        quint32 baud;
        QList<ICOMFeature> features;
        bool lan;
        std::optional<quint32> samples;
    };
    using F = ICOMFeature;
    // The feature lists are compared as QLists, so the order counts: a row that holds the same
    // features in another order fails.
    const QList<F> allFour{F::dualwatch, F::LAN, F::panadapter, F::voicetx};
    const Case cases[] = {
        {"IC-703", Model::IC_703, 0x68, 19200, {}, false, {}},
        {"IC-705", Model::IC_705, 0xA4, 115200, {F::LAN, F::panadapter, F::voicetx}, true, 475},
        {"IC-706 MKII", Model::IC_706MKII, 0x48, 19200, {}, false, {}},
        {"IC-706 MKIIG", Model::IC_706MKIIG, 0x58, 19200, {}, false, {}},
        {"IC-718", Model::IC_718, 0x5E, 19200, {}, false, {}},
        {"IC-746 Pro", Model::IC_746Pro, 0x66, 19200, {}, false, {}},
        {"IC-751A", Model::IC_751A, 0x1C, 300, {}, false, {}},
        {"IC-756", Model::IC_756, 0x50, 19200, {}, false, {}},
        {"IC-756 Pro", Model::IC_756Pro, 0x5C, 19200, {}, false, {}},
        {"IC-756 Pro II", Model::IC_756ProII, 0x64, 19200, {}, false, {}},
        {"IC-756 Pro III", Model::IC_756ProIII, 0x6E, 19200, {}, false, {}},
        {"IC-775", Model::IC_775, 0x46, 19200, {F::dualwatch}, false, {}},
        {"IC-910H", Model::IC_910H, 0x60, 19200, {}, false, {}},
        {"IC-7000", Model::IC_7000, 0x70, 19200, {}, false, {}},
        {"IC-7100", Model::IC_7100, 0x88, 19200, {}, false, {}},
        {"IC-7200", Model::IC_7200, 0x76, 19200, {}, false, {}},
        {"IC-7300", Model::IC_7300, 0x94, 19200, {F::voicetx}, false, {}},
        {"IC-7600", Model::IC_7600, 0x7A, 19200, {F::dualwatch}, false, {}},
        {"IC-7610", Model::IC_7610, 0x98, 115200, allFour, true, 689},
        {"IC-7700", Model::IC_7700, 0x74, 19200, {F::LAN}, true, {}},
        {"IC-7800", Model::IC_7800, 0x6A, 19200, {F::dualwatch, F::LAN}, true, {}},
        {"IC-7850", Model::IC_7850, 0x8E, 115200, allFour, true, {}},
        {"IC-9100", Model::IC_9100, 0x7C, 19200, {}, false, {}},
        {"IC-9700", Model::IC_9700, 0xA2, 115200, allFour, true, 475},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const IcomFamily::Row* row = radioByName(c.name);
        // ASSERT and not EXPECT, because the row is dereferenced on the next line. A missing model
        // therefore ends the whole test instead of crashing it, and the trace names the model.
        ASSERT_TRUE(row);
        EXPECT_EQ(row->model, c.model);
        const auto rig = ICOMRig::create(*row);
        ASSERT_TRUE(rig);
        EXPECT_EQ(rig->name(), c.name);
        EXPECT_EQ(rig->model(), c.model);
        EXPECT_EQ(QString::fromLatin1(rig->className()), modelName(c.model));
        EXPECT_EQ(rig->deviceAddr(), c.address);
        EXPECT_EQ(rig->defaultDeviceAddr(), c.address);
        EXPECT_EQ(rig->baudRate(), c.baud);
        EXPECT_EQ(rig->defaultBaudRate(), c.baud);
        EXPECT_EQ(rig->hostAddr(), 0xE0);
        EXPECT_EQ(rig->features(), c.features);
        EXPECT_EQ(rig->hasLAN(), c.lan);
        // LAN support shows in three places that must agree for a model: the feature list,
        // hasLAN() and the C++ type of the rig. A model given the feature but built as the plain
        // class would fail on the cast below.
        EXPECT_EQ(rig->hasFeature(F::LAN), rig->hasLAN());
        EXPECT_EQ(bool(dynamic_cast<ICOMLanEnabledRig*>(rig.get())), c.lan);
        EXPECT_EQ(rig->panadapterSamplesPerFrame(), c.samples);
        EXPECT_EQ(rig->scopeDataLength(), c.samples);
        EXPECT_EQ(rig->make(), "ICOM");
        EXPECT_EQ(rig->deviceType(), DeviceType::Radio);
        EXPECT_EQ(rig->imageName(), "radio");
        EXPECT_EQ(rig->supportedInputs(), (QList<DeviceInput>{DeviceInput::Macro, DeviceInput::Knob}));
        EXPECT_EQ(rig->availability(), ConnectedStatus::disconnected);
        using T = DeviceTransportType::TypeID;
        // The order is part of the expectation: a LAN rig lists udp before serial.
        EXPECT_EQ(rig->supportedTransportTypes(), (c.lan ? QList<T>{T::udp, T::serial} : QList<T>{T::serial}));
        if (auto* lan = dynamic_cast<ICOMLanEnabledRig*>(rig.get())) {
            EXPECT_EQ(lan->hostID(), "Corvane");
            // A fresh LAN rig has no manager yet, so code that asks for one right after creation
            // must expect null.
            EXPECT_EQ(lan->lanManager(), nullptr);
        }
    }
    // The registry's keys are the model texts exactly.
    EXPECT_EQ(radioByName("IC-706 MKIIG")->civAddress, 0x58);
    EXPECT_EQ(radioByName("IC-706MKIIG"), nullptr);
    // An unknown name gives a null rig, so callers that create by name have to test the result.
    EXPECT_EQ(ICOMRig::create(QStringLiteral("IC-999")), nullptr);
    // The bands a rig reports.
    EXPECT_EQ(ICOMRig::create(QStringLiteral("IC-9700"))->bands(),
              (QList<::Band>{::Band::Band23cm, ::Band::Band2m, ::Band::Band70cm}));
    // An empty list is a valid answer for a model that does exist. It does not mean that the rig
    // is unknown.
    EXPECT_TRUE(ICOMRig::create(QStringLiteral("IC-718"))->bands().isEmpty());
    EXPECT_EQ(ICOMRig::create(QStringLiteral("IC-7300"))->bands().size(), 12);
    EXPECT_TRUE(ICOMRig::create(QStringLiteral("IC-705"))->bands().contains(::Band::BandWFM));
}

// ---- the rig ----

TEST(CivRigDevice, AddressesReceiveErrorsAndLinkLoss)
{
    RigOnLink r;
    // Only the current address moves; the default stays at 94. The two must stay apart, since the
    // model's command rows are found by the default address even after the user has changed the
    // other.
    r.rig->setDeviceAddr(0x42);
    EXPECT_EQ(r.rig->deviceAddr(), 0x42);
    EXPECT_EQ(r.rig->defaultDeviceAddr(), 0x94);
    // Back to 94, because the frames further down carry 94 as their sender and would otherwise
    // count as coming from another radio.
    r.rig->setDeviceAddr(0x94);

    // Bytes with an error are not parsed; the error is logged once.
    {
        DiagnosticCapture log;
        // The frame has no closing FD on purpose. Had the parser been given these bytes, it would
        // hold them as an unfinished frame, so the empty pendingData() below proves that they were
        // dropped before the parser.
        r.rig->deviceSentData(hex("fefee0940300400714"), QLError::make(QStringLiteral("line noise")), r.link);
        EXPECT_EQ(log.count("Error receiving data from rig: line noise"), 1);
        EXPECT_TRUE(r.rig->respParser().pendingData().isEmpty());
    }
    // A handler registered before a link loss still receives replies after it.
    int frequencies = 0;
    r.rig->addHandler<ReadOpFrequency>([&](const std::shared_ptr<ReadOpFrequency>&) { ++frequencies; });
    ASSERT_TRUE(r.rig->sendCommand(std::make_shared<ReadOpFrequency>()));
    EXPECT_EQ(r.rig->pendingCount(), 1);
    // Losing the link clears the queue of open requests but leaves the registered handlers in
    // place. The frame that follows therefore matches no request and still reaches the handler.
    r.rig->deviceDisconnected(std::nullopt, r.link);
    EXPECT_EQ(r.rig->pendingCount(), 0);
    r.receive(hex("fefee094030040071400fd"));
    EXPECT_EQ(frequencies, 1);
}

// Writes a rig whose current address and baud rate differ from the defaults (42 against 94, 9600
// against 19200), so that a mix-up of the two pairs of keys would show when the archive is read
// back.
TEST(CivRigDevice, ArchiveHoldsTheSixRigKeysInOrderThenTheProperties)
{
    const auto rig = ICOMRig::create(QStringLiteral("IC-7300"));
    rig->setDeviceAddr(0x42);
    rig->setBaudRate(9600);
    const QCborMap archive = rig->encode();
    // QCborMap gives its keys in the order they were inserted, which is what makes the order of
    // the archive testable. Turning them into strings lets the list be compared with plain texts.
    const QStringList keys = [&] {
        QStringList k;
        for (const QCborValue& key : archive.keys())
            k << key.toString();
        return k;
    }();
    // Only the first seven keys are pinned. Others, such as deviceClass, may follow them, so this
    // asks for at least seven.
    ASSERT_GE(keys.size(), 7);
    EXPECT_EQ(keys.mid(0, 7), (QStringList{"defaultDeviceAddr", "deviceAddr", "defaultBaudRate", "baudRate", "hostAddr",
                                           "features", "properties"}));
    EXPECT_EQ(archive.value("deviceClass").toString(), "Corvane.IC_7300");
    EXPECT_EQ(archive.value("features").toArray().at(0).toMap(), encodeFeature(ICOMFeature::voicetx));

    // A model's archive is refused with an error: the program goes on.
    QLError error;
    EXPECT_EQ(ICOMRig::decode(archive, &error), nullptr);
    EXPECT_EQ(error.recoverySuggestion, "init(from:) has not been implemented");

    // The rig part reads back into a rig of no model.
    QCborMap plain = archive;
    // insert() on a key that is already there replaces its value. The rest of the archive stays as
    // the IC-7300 wrote it, so the class name alone decides whether decoding is refused.
    plain.insert(QStringLiteral("deviceClass"), QStringLiteral("Corvane.ICOMRig"));
    const auto decoded = ICOMRig::decode(plain, &error);
    ASSERT_TRUE(decoded) << qPrintable(error.description);
    EXPECT_EQ(decoded->deviceAddr(), 0x42);
    EXPECT_EQ(decoded->defaultDeviceAddr(), 0x94);
    EXPECT_EQ(decoded->baudRate(), 9600u);
    EXPECT_EQ(decoded->defaultBaudRate(), 19200u);
    EXPECT_EQ(decoded->hostAddr(), 0xE0);
    EXPECT_EQ(decoded->features(), QList<ICOMFeature>{ICOMFeature::voicetx});
    // A decoded rig must be the handler of its own parser, as otherwise the frames it receives
    // would not come back to it. The id survives as well, so the decoded rig keeps the identity of
    // the one that was written.
    EXPECT_EQ(decoded->respParser().handler(), decoded.get());
    EXPECT_EQ(decoded->id(), rig->id());

    for (const char* key : {"baudRate", "hostAddr", "features"}) {
        SCOPED_TRACE(key);
        QCborMap missing = plain;
        missing.remove(QString::fromLatin1(key));
        // The error object is shared by the rounds. Without the reset, the text left by the round
        // before would satisfy the check for a description even if this decode had set none.
        error = {};
        EXPECT_EQ(ICOMRig::decode(missing, &error), nullptr);
        EXPECT_FALSE(error.description.isEmpty());
    }
}

// A feature is written as a map with one key, the case name, over an empty map. Decoding needs
// exactly one key that it knows: two keys, no key and an unknown name such as "wifi" all give
// nothing and the same suggestion about the number of keys.
TEST(CivRigDevice, FeatureArchiveIsOneKeyOverAnEmptyContainer)
{
    const QCborMap lan = encodeFeature(ICOMFeature::LAN);
    EXPECT_EQ(lan.size(), 1);
    EXPECT_EQ(lan.value("LAN").toMap(), QCborMap());
    QLError error;
    EXPECT_EQ(decodeFeature(lan, &error), ICOMFeature::LAN);
    QCborMap two = lan;
    two.insert(QStringLiteral("voicetx"), QCborMap());
    const struct {
        QCborMap map;
    } bad[] = {{two}, {QCborMap()}, {QCborMap{{QStringLiteral("wifi"), QCborMap()}}}};
    for (const auto& b : bad) {
        error = {};
        EXPECT_EQ(decodeFeature(b.map, &error), std::nullopt);
        EXPECT_EQ(error.recoverySuggestion, "Invalid number of keys found, expected one.");
    }
}

// ---- per-model numbers ----

QString encodedBand(CIV::Band band, const char* model)
{
    const auto rig = ICOMRig::create(QString::fromLatin1(model));
    // The result is either bytes or an error, and both are turned into one text here. That lets a
    // single column of the table below hold "13" for a band the model has and
    // "invalidBandForDevice" for one it lacks.
    const Encoded e = encodeBand(band, *rig);
    return e ? QString::fromLatin1(e.bytes().toHex()) : errorName(e.error());
}

TEST(CivModelTables, BandAndRangeNumbersFollowTheModel)
{
    using B = CIV::Band;
    // A band has no number of its own, only one per model: 2 m is 13 on the IC-705, 01 on the
    // IC-9700, 11 on the IC-746 Pro and refused on the IC-7300. Code that encodes or decodes a
    // band must therefore pass the rig it talks to.
    const struct {
        B band;
        const char* model;
        const char* expected;
    } bands[] = {
        {B::Band2m, "IC-705", "13"},          {B::Band2m, "IC-9700", "01"},
        {B::Band2m, "IC-746 Pro", "11"},      {B::Band2m, "IC-7300", "invalidBandForDevice"},
        {B::BandGeneral, "IC-7300", "11"},    {B::BandGeneral, "IC-705", "15"},
        {B::BandGeneral, "IC-746 Pro", "12"}, {B::BandGeneral, "IC-7000", "13"},
        {B::BandGeneral, "IC-7100", "13"},    {B::BandGeneral, "IC-9100", "14"},
        {B::BandGeneral, "IC-775", "01"},     {B::BandGeneral, "IC-9700", "invalidBandForDevice"},
        {B::Band160m, "IC-775", "02"},        {B::Band6m, "IC-775", "invalidBandForDevice"},
        {B::Band23cm, "IC-9100", "13"},       {B::Band70cm, "IC-705", "14"},
    };
    for (const auto& c : bands)
        EXPECT_EQ(encodedBand(c.band, c.model), c.expected) << caseName(c.band).toStdString() << " " << c.model;

    // Group N has no band-stack bands at all, and no layout.
    for (const char* model : {"IC-706 MKII", "IC-706 MKIIG", "IC-718", "IC-751A", "IC-756", "IC-910H"}) {
        // Goes through the whole range of band values, so a band that is added to the enumeration
        // is tested here without a change, as long as kBandCount grows with it.
        for (int b = 0; b < kBandCount; ++b)
            EXPECT_EQ(encodedBand(B(b), model), "invalidBandForDevice") << model;
        const auto rig = ICOMRig::create(QString::fromLatin1(model));
        DiagnosticCapture log;
        // The bytes are not the reason for the refusal. The model has no layout to read them by,
        // and the log line names the model so that this can be told apart from damaged data.
        EXPECT_EQ(BandStackFormat::read(hex("0000071400"), *rig), std::nullopt);
        EXPECT_TRUE(log.contains(QStringLiteral("No band stack format found for ICOM %1").arg(model))) << model;
    }

    // Scope ranges follow the same rule as the bands: the same 144 to 148 MHz range is 13 on one
    // model, 01 on another and an error on a third.
    const auto range = [](ScopeFreqRange r, const char* model) {
        const auto rig = ICOMRig::create(QString::fromLatin1(model));
        const Encoded e = encodeRange(r, *rig);
        return e ? QString::fromLatin1(e.bytes().toHex()) : errorName(e.error());
    };
    EXPECT_EQ(range(ScopeFreqRange::Range_144MHz_148MHz, "IC-7610"), "13");
    EXPECT_EQ(range(ScopeFreqRange::Range_144MHz_148MHz, "IC-9700"), "01");
    EXPECT_EQ(range(ScopeFreqRange::Range_144MHz_148MHz, "IC-705"), "invalidRangeForDevice");
    EXPECT_EQ(range(ScopeFreqRange::Range_30kHz_1600kHz, "IC-7300"), "invalidRangeForDevice");

    const auto decoded = [](const char* byte, const char* model) {
        const auto rig = ICOMRig::create(QString::fromLatin1(model));
        return decodeBand(hex(byte), *rig);
    };
    // The way back depends on the model too. Byte 01 means the general band on the IC-775 and 2 m
    // on the IC-9700, and a number that the model does not use gives nothing.
    EXPECT_EQ(decoded("01", "IC-775"), B::BandGeneral);
    EXPECT_EQ(decoded("01", "IC-9700"), B::Band2m);
    EXPECT_EQ(decoded("11", "IC-9700"), std::nullopt);

    // The layouts of the register contents.
    const struct {
        const char* model;
        std::optional<BandStackLayout> layout;
    } layouts[] = {{"IC-705", BandStackLayout::Long705},  {"IC-9700", BandStackLayout::Long9700},
                   {"IC-7610", BandStackLayout::Short7610}, {"IC-7800", BandStackLayout::Short7610},
                   {"IC-7300", BandStackLayout::Generic},  {"IC-775", BandStackLayout::Generic},
                   {"IC-718", std::nullopt}};
    for (const auto& l : layouts)
        EXPECT_EQ(ModelTables::current().bandStackLayout(radioByName(l.model)->model), l.layout) << l.model;
}

// ---- the command table ----

TEST(CivCommandTable, RowsPerModelAndKeys)
{
    const CommandMap::Table& table = CommandMap::entries();
    // The total is the sum of the counts per address checked below: 96 + 90 + 3 × 87 + 19 × 84 =
    // 2043, over 1 + 1 + 3 + 19 = 24 models. Whoever adds a row has to change both this number and
    // the count of the models it applies to.
    EXPECT_EQ(table.size(), 2043u);
    std::map<int, int> perAddress;
    for (const auto& [key, cls] : table)
        ++perAddress[key.deviceID];
    EXPECT_EQ(perAddress.size(), 24u);
    for (const auto& [address, count] : perAddress) {
        const int expected = address == 0xA2 ? 96 : address == 0x98 ? 90 : (address == 0xA4 || address == 0x94 || address == 0x8E) ? 87 : 84;
        EXPECT_EQ(count, expected) << std::hex << address;
    }
    // The broadcast address 00 and the controller address E0 own no rows. A lookup has to use the
    // address of the radio's model, never one of these two.
    EXPECT_EQ(perAddress.count(0x00), 0u);
    EXPECT_EQ(perAddress.count(0xE0), 0u);

    // Command 08: two rows that differ only in function.
    const CommandMapEntry mode{0x94, 0x08, std::nullopt, std::nullopt, CommandFunction::set};
    CommandMapEntry channel = mode;
    channel.function = CommandFunction::setdata;
    // Both keys are tested first because at() throws on a missing key, which would hide which of
    // the rows is absent.
    ASSERT_TRUE(table.count(mode) && table.count(channel));
    EXPECT_STREQ(table.at(mode)->name, "SelectMemoryMode");
    EXPECT_STREQ(table.at(channel)->name, "SelectMemoryChannel");
    // A hash may collide without breaking the table, but this pair must not: it shows that the
    // function takes part in the hash, not only in the comparison.
    EXPECT_NE(CommandMapEntryHash()(mode), CommandMapEntryHash()(channel));
    // An absent code is not an empty one; 02 43 is not 02 43 00.
    CommandMapEntry voice{0xA4, 0x1A, 0x05, hex("0243"), CommandFunction::setread};
    EXPECT_STREQ(table.at(voice)->name, "Setting_Voice_TXLevel");
    CommandMapEntry longer = voice;
    longer.subcmdCode = hex("024300");
    CommandMapEntry empty = voice;
    empty.subcmdCode = QByteArray();
    CommandMapEntry absent = voice;
    absent.subcmdCode.reset();
    EXPECT_FALSE(longer == voice);
    EXPECT_FALSE(empty == absent);
    // Neither a longer code, nor an empty one, nor an absent one may find the voice row. The
    // setting number is matched as exact bytes, without any prefix rule.
    EXPECT_EQ(table.count(longer) + table.count(empty) + table.count(absent), 0u);
    // The dual-watch row, and the 0F rows that only send.
    EXPECT_STREQ(table.at(CommandMapEntry{0x98, 0x07, 0x0c, std::nullopt, CommandFunction::setread})->name, "Dualwatch");
    EXPECT_EQ(CommandMap::receivable(0x94, 0x0F).size(), 1u);
    // Command 08 has rows, as seen above, but both are of the kinds set and setdata, which are
    // only sent. A frame that comes in with command 08 thus has no candidate.
    EXPECT_EQ(CommandMap::receivable(0x94, 0x08).size(), 0u);
    EXPECT_EQ(CommandMap::receivable(0xE0, 0x03).size(), 0u);
}

// Two threads ask for the table at once, one directly and one through receivable(), and must end
// up with the same object. The build count is one for the whole process, so it also holds when an
// earlier test has already built the table; run alone, this test makes the two threads compete for
// the first build.
TEST(CivCommandTable, TwoFirstReadersBuildItOnce)
{
    // Each thread writes only its own slot, and the slots are read after both joins, so the test
    // itself adds no data race.
    const CommandMap::Table* seen[2] = {nullptr, nullptr};
    std::thread a([&] { seen[0] = &CommandMap::entries(); });
    std::thread b([&] {
        EXPECT_EQ(CommandMap::receivable(0x94, 0x03).size(), 1u);
        seen[1] = &CommandMap::entries();
    });
    a.join();
    b.join();
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(CommandMap::buildCount(), 1);
}

// Decodes one frame as the given model would. The rows are looked up by the default address of the
// rig, which is the key the table uses.
CommandPtr decodeOn(const char* model, const char* frame)
{
    const auto rig = ICOMRig::create(QString::fromLatin1(model));
    RawPacket packet(hex(frame));
    return decodePacket(packet, *rig, rig->defaultDeviceAddr());
}

TEST(CivCommandTable, FramesFindTheirOneRow)
{
    // In the first frame E0 is the destination, A4 the sender, 1A 05 the command and subcommand,
    // 02 43 the setting number and 50 the payload. The same setting sent by an IC-7000 gives no
    // object, since that model has no such row.
    const struct {
        const char* model;
        const char* frame;
        const char* className; // nullptr: no object
    } cases[] = {
        {"IC-705", "fefee0a41a05024350fd", "Setting_Voice_TXLevel"},
        {"IC-705", "fefee0a41a0311fd", "IFWidth"},
        {"IC-7000", "fefee0701a05024350fd", nullptr},
        {"IC-9700", "fefee0a220000001fd", "Setting_AutoDVRXCallsignsOutput"},
        {"IC-9700", "fefee0a224000101fd", "Setting_TXOutputPowerForTranceive"},
        {"IC-7300", "fefee094030040071400fd", "ReadOpFrequency"},
        {"IC-7300", "fefee0940f01fd", "ReadSplitDupDD"},
        {"IC-7300", "fefee094fbfd", "OKResponse"},
        {"IC-7300", "fefee094fafd", "ErrorResponse"},
        {"IC-7300", "fefee0941a05fd", nullptr},  // ends before its setting number
        {"IC-7300", "fefee09405fd", nullptr},    // a command only sent
        {"IC-7300", "fefee094d5fd", nullptr},    // no such command
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        const CommandPtr object = decodeOn(c.model, c.frame);
        if (!c.className) {
            EXPECT_EQ(object, nullptr);
            continue;
        }
        ASSERT_TRUE(object);
        // Only the start is compared, because the description goes on with the values of the
        // object after the class name.
        EXPECT_TRUE(object->description().startsWith(QString::fromLatin1(c.className))) << qPrintable(object->description());
    }
    DiagnosticCapture log;
    EXPECT_EQ(decodeOn("IC-7300", "fefee0941a05fd"), nullptr);
    // The log gives the bytes in hex but the command and subcommand in decimal: 26 is 1A.
    EXPECT_TRUE(log.contains("No command found for [0xfe, 0xfe, 0xe0, 0x94, 0x1a, 0x05, 0xfd] (command=26, subcommand=5"));
}

// ---- dispatch ----

struct Dispatch : ::testing::Test {
    // Members are built in this order and destroyed in reverse. The clock is therefore in place
    // before the rig exists and is still there when the rig goes away.
    ScopedClock time;
    RigOnLink r;
    RecordingDelegate delegate;
    struct Completion {
        CommandPtr reply;
        bool ok = false;
        int calls = 0;
    };
    Dispatch() { r.rig->setDelegate(&delegate); }
    // The delegate is declared after the rig and so dies before it. Taking it off first keeps the
    // rig from holding a pointer to a dead object while it is torn down.
    ~Dispatch() override { r.rig->setDelegate(nullptr); }
    std::shared_ptr<Completion> send(const CommandPtr& request)
    {
        // The completion may run long after send() has returned, for instance when the clock is
        // moved on. The callback holds its own share of the record, so it stays alive until both
        // the rig and the test have let go of it.
        auto c = std::make_shared<Completion>();
        EXPECT_TRUE(r.rig->sendCommand(request, [c](const CommandPtr& reply, bool ok) {
            c->reply = reply;
            c->ok = ok;
            ++c->calls;
        }));
        return c;
    }
};

// Sends five frames and expects one of them to get through: the echo is dropped without a word,
// one broadcast is accepted, one is refused by the delegate, and two frames for another controller
// are dropped with a log line.
TEST_F(Dispatch, EchoBroadcastAndForeignDestination)
{
    DebugLines debug;
    int transceive = 0;
    r.rig->addHandler<TransceiveFrequencyData>([&](const auto&) { ++transceive; });
    // The rig's own frame echoed by the bus: nothing at all.
    {
        DiagnosticCapture log;
        r.receive(hex("fefe94e003fd"));
        EXPECT_TRUE(log.captured().isEmpty()) << qPrintable(log.captured().join('\n'));
        EXPECT_TRUE(delegate.packets.empty());
    }
    // A broadcast reaches the handlers when the delegate takes broadcasts.
    r.receive(hex("fefe0094000040071400fd"));
    EXPECT_EQ(transceive, 1);
    EXPECT_EQ(delegate.packets.size(), 1u);
    delegate.acceptBroadcasts = false;
    {
        DiagnosticCapture log;
        r.receive(hex("fefe0094000040071400fd"));
        EXPECT_EQ(transceive, 1);
        EXPECT_TRUE(log.contains("Saw (ignored) broadcast packet: [0xfe, 0xfe, 0x00, 0x94"));
    }
    // A frame to another controller is dropped, whatever the delegate says of broadcasts.
    for (bool accept : {false, true}) {
        delegate.acceptBroadcasts = accept;
        DiagnosticCapture log;
        r.receive(hex("fefee194000040071400fd"));
        EXPECT_EQ(transceive, 1);
        EXPECT_TRUE(log.contains("Found unexpected packet not destined for this host 0xe0: [0xfe, 0xfe, 0xe1"));
    }
    // Still the one packet from the accepted broadcast. Dropped frames reach neither the handlers
    // nor the delegate.
    EXPECT_EQ(delegate.packets.size(), 1u);
}

// A reply that carries data is matched by its type, and an OK or NG, which names no command, by
// age. The first half shows the cost of the type match: requests older than the one answered are
// taken as lost and fail at once.
TEST_F(Dispatch, RepliesCompleteTheirRequests)
{
    const auto a = send(std::make_shared<ReadOpFrequency>());
    const auto b = send(std::make_shared<ReadOpMode>());
    EXPECT_EQ(r.link->written, (QList<QByteArray>{hex("fefe94e003fd"), hex("fefe94e004fd")}));
    // A 04 reply completes B; A was overtaken: it fails once and goes.
    r.receive(hex("fefee094040301fd"));
    EXPECT_EQ(b->calls, 1);
    EXPECT_TRUE(b->ok);
    ASSERT_TRUE(std::dynamic_pointer_cast<ReadOpMode>(b->reply));
    EXPECT_EQ(a->calls, 1);
    EXPECT_FALSE(a->ok);
    // A failed request gets a null reply, so a completion has to look at the flag or the pointer
    // before it uses the object.
    EXPECT_EQ(a->reply, nullptr);
    EXPECT_EQ(r.rig->pendingCount(), 0);

    // OK and NG answer the oldest request.
    const auto c = send(std::make_shared<SetOpFrequency>(Frequency{14074000}));
    const auto d = send(std::make_shared<SetOpMode>(Mode::USB, std::optional<Filter>()));
    r.receive(hex("fefee094fbfd"));
    EXPECT_EQ(c->calls, 1);
    EXPECT_TRUE(c->ok);
    // OK carries no data, so success also comes with a null reply. Completions must not take a
    // null pointer as a failure; the flag alone decides.
    EXPECT_EQ(c->reply, nullptr);
    EXPECT_EQ(d->calls, 0);
    r.receive(hex("fefee094fafd"));
    EXPECT_EQ(d->calls, 1);
    EXPECT_FALSE(d->ok);
    EXPECT_EQ(d->reply, nullptr);
    // The overtaken request was finished once and stays finished; later answers do not reach it
    // again.
    EXPECT_EQ(a->calls, 1);
}

TEST_F(Dispatch, TypedCompletionsAndHandlers)
{
    std::shared_ptr<ReadOpFrequency> got;
    bool ok = false;
    int calls = 0;
    // One handler serves both sends, so the second call overwrites what the first one stored. This
    // is how the null reply after the plain OK becomes visible.
    const auto handler = [&](const std::shared_ptr<ReadOpFrequency>& reply, bool accepted) {
        got = reply;
        ok = accepted;
        ++calls;
    };
    ASSERT_TRUE(r.rig->sendCommand<ReadOpFrequency>(std::make_shared<ReadOpFrequency>(), handler));
    r.receive(hex("fefee094030040071400fd"));
    ASSERT_TRUE(got);
    // The payload 00 40 07 14 00 is BCD with the lowest byte first. Turned round it reads 00 14 07
    // 40 00, which is 14074000 Hz.
    EXPECT_EQ(got->value<"frequency">(), Frequency{14074000});
    EXPECT_TRUE(ok);
    ASSERT_TRUE(r.rig->sendCommand<ReadOpFrequency>(std::make_shared<ReadOpFrequency>(), handler));
    r.receive(hex("fefee094fbfd"));
    EXPECT_EQ(got, nullptr);
    EXPECT_TRUE(ok);
    EXPECT_EQ(calls, 2);

    // An unsolicited report never looks at the queue.
    const auto pending = send(std::make_shared<ReadOpFrequency>());
    {
        DiagnosticCapture log;
        r.receive(hex("fefee094000040071400fd"));
        EXPECT_EQ(pending->calls, 0);
        // Compares against the log text exactly as the rig writes it. The next test expects to
        // find the same text; if the two drift apart, this check would pass without proving
        // anything.
        EXPECT_FALSE(log.contains("Reponse unable to find matching request"));
    }
    EXPECT_EQ(r.rig->pendingCount(), 1);
}

// A reply without a request is not thrown away. It is logged as unmatched and then goes to the
// type handlers and the delegate. Without a handler a second kind of line is logged, and the
// delegate still gets the packet.
TEST_F(Dispatch, UnmatchedRepliesStillReachHandlersAndDelegate)
{
    int modes = 0;
    const auto token = r.rig->addResponseHandler<ReadOpMode>([&](const auto&) { ++modes; });
    {
        DiagnosticCapture log;
        r.receive(hex("fefee094040301fd"));
        EXPECT_TRUE(log.contains("handlePacket(_:): Reponse unable to find matching request: ReadOpMode("));
        EXPECT_FALSE(log.contains("No type handler for packet"));
    }
    EXPECT_EQ(modes, 1);
    EXPECT_EQ(delegate.packets.size(), 1u);
    r.rig->removeResponseHandler(token);
    {
        DiagnosticCapture log;
        r.receive(hex("fefee094040301fd"));
        EXPECT_TRUE(log.contains("No type handler for packet: ReadOpMode("));
    }
    EXPECT_EQ(modes, 1);
    EXPECT_EQ(delegate.packets.size(), 2u);
}

TEST_F(Dispatch, HandlersChangedBetweenAndDuringFramesTakeEffectOnTheNextFrame)
{
    const QByteArray mode = hex("fefee094040301fd");
    // A frame of a type nobody handles yet, then a handler for it: the next frame reaches it.
    {
        DiagnosticCapture log;
        r.receive(mode);
        EXPECT_TRUE(log.contains("No type handler for packet: ReadOpMode("));
    }
    int first = 0, second = 0, frequencies = 0;
    // The handler has to know its own token, which exists only after addResponseHandler() has
    // returned. The optional is captured by reference and filled by then, since the handler first
    // runs when a frame arrives.
    std::optional<ResponseHandlerToken> firstToken;
    firstToken = r.rig->addResponseHandler<ReadOpMode>([&](const auto&) {
        ++first;
        // Swapped during its own frame: this frame keeps the list it started with.
        r.rig->removeResponseHandler(*firstToken);
        r.rig->addHandler<ReadOpMode>([&](const auto&) { ++second; });
    });
    // The first frame runs the old handler, which removes itself and adds the new one, so the
    // counts are 1 and 0. The second frame finds only the new one, and they are 1 and 1. Handlers
    // may thus change the list from inside a call.
    r.receive(mode);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    r.receive(mode);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    // Frames of another type in between do not confuse the two lists.
    r.rig->addHandler<TransceiveFrequencyData>([&](const auto&) { ++frequencies; });
    r.receive(hex("fefee094000040071400fd"));
    r.receive(mode);
    r.receive(hex("fefee094000040071400fd"));
    EXPECT_EQ(frequencies, 2);
    EXPECT_EQ(second, 2);
}

// ---- mended dispatch ----

TEST_F(Dispatch, OnlyTheRadioItselfAnswers)
{
    const auto a = send(std::make_shared<SetOpFrequency>(Frequency{7000000}));
    // Another radio on the bus says OK: nothing of ours completes.
    r.receive(hex("fefee070fbfd"));
    // The same OK sent as a broadcast. It must not complete the request either: the sender's
    // address decides, not only the destination.
    r.receive(hex("fefe0070fbfd"));
    EXPECT_EQ(a->calls, 0);
    EXPECT_EQ(r.rig->pendingCount(), 1);
    // The rig moved to another address still decodes by its model's rows.
    r.rig->setDeviceAddr(0x42);
    int frequencies = 0;
    r.rig->addHandler<ReadOpFrequency>([&](const auto&) { ++frequencies; });
    // The frame comes from 42, for which the table has no rows. It decodes because the sender is
    // compared with the current address while the rows are looked up by the model's default
    // address.
    r.receive(hex("fefee042030040071400fd"));
    EXPECT_EQ(frequencies, 1);
    r.receive(hex("fefee094030040071400fd")); // the old address is someone else now
    EXPECT_EQ(frequencies, 1);
}

// The clock is moved by hand, so the test does not wait. A is sent at 0 s and B at 4.9 s; at 5.1 s
// A is past its limit and fails, while B is only 0.2 s old and stays.
TEST_F(Dispatch, RequestsExpireAndLinkLossFailsThem)
{
    const auto a = send(std::make_shared<ReadOpFrequency>());
    time.clock.advance(4.9);
    EXPECT_EQ(a->calls, 0);
    const auto b = send(std::make_shared<ReadOpMode>());
    time.clock.advance(0.2);
    EXPECT_EQ(a->calls, 1);
    EXPECT_FALSE(a->ok);
    EXPECT_EQ(r.rig->pendingCount(), 1);
    // FB now answers B, not the expired A.
    r.receive(hex("fefee094fbfd"));
    EXPECT_EQ(b->calls, 1);
    EXPECT_TRUE(b->ok);
    EXPECT_EQ(a->calls, 1);

    // The new limit applies to the requests sent after it: C is gone after 1.01 s.
    r.rig->setRetryTimeout(1.0);
    const auto c = send(std::make_shared<ReadOpFrequency>());
    time.clock.advance(1.01);
    EXPECT_EQ(c->calls, 1);

    const auto d = send(std::make_shared<ReadOpFrequency>());
    const auto e = send(std::make_shared<ReadOpMode>());
    r.rig->deviceDisconnected(std::nullopt, r.link);
    EXPECT_EQ(d->calls, 1);
    EXPECT_EQ(e->calls, 1);
    EXPECT_FALSE(d->ok || e->ok);
    EXPECT_EQ(r.rig->pendingCount(), 0);
    // A link loss has to take away the expiry of the requests too. Otherwise the limit would pass
    // here and fail D a second time.
    time.clock.advance(10);
    EXPECT_EQ(d->calls, 1);
}

// When the link refuses the bytes, the caller learns it from the return value alone: nothing is
// queued and the completion is not called. A request left in the queue would take the OK meant for
// the next one.
TEST_F(Dispatch, ARefusedSendQueuesNothing)
{
    r.link->refuse = true;
    int calls = 0;
    EXPECT_FALSE(r.rig->sendCommand(std::make_shared<SetOpFrequency>(Frequency{7000000}),
                                    [&](const CommandPtr&, bool) { ++calls; }));
    EXPECT_EQ(r.rig->pendingCount(), 0);
    r.link->refuse = false;
    const auto next = send(std::make_shared<SetOpFrequency>(Frequency{7010000}));
    r.receive(hex("fefee094fbfd"));
    EXPECT_EQ(next->calls, 1);
    EXPECT_EQ(calls, 0);
    // A rig without a link refuses too.
    const auto bare = ICOMRig::create(QStringLiteral("IC-7300"));
    // No link at all looks the same to the caller as a link that refuses.
    EXPECT_FALSE(bare->sendCommand(std::make_shared<ReadOpFrequency>()));
    EXPECT_EQ(bare->pendingCount(), 0);
}

TEST_F(Dispatch, FortyEightHoursWithLostRepliesLeaveNothingPending)
{
    // 20 requests a second, every hundredth reply lost.
    const QByteArray ok = hex("fefee094fbfd");
    // 48 hours are 172800 seconds, so 3456000 requests are sent, and every hundredth, 34560 in
    // all, gets no reply. That is the last request of each fifth second.
    int lost = 0, completed = 0;
    const int seconds = 48 * 3600;
    for (int s = 0; s < seconds; ++s) {
        for (int i = 0; i < 20; ++i) {
            ASSERT_TRUE(r.rig->sendCommand(std::make_shared<ReadOpFrequency>(), [&](const CommandPtr&, bool) { ++completed; }));
            if ((s * 20 + i) % 100 == 99)
                ++lost;
            else
                r.receive(ok);
        }
        // The link records all that is written. Emptying the record each second keeps the memory
        // of this long run small.
        r.link->written.clear();
        time.clock.advance(1.0);
        // An OK answers the oldest request, so each lost reply leaves one more request waiting
        // until the expiry catches up. With a limit near five seconds about 20 × 5 = 100 can be
        // open; the bound of 120 leaves one more second.
        ASSERT_LE(r.rig->pendingCount(), 20 * 6) << "at second " << s;
    }
    time.clock.advance(10);
    EXPECT_EQ(r.rig->pendingCount(), 0);
    // Each request ends exactly once, by an OK or by expiry, so the two ways together must give
    // the full number of requests.
    EXPECT_EQ(completed, seconds * 20);
    EXPECT_GT(lost, 0);
}

// ---- bad input ----

TEST_F(Dispatch, ShortSettingFrameGivesNoObject)
{
    // The frame is well formed on the bus but stops before the two bytes of the setting number.
    // Both the lookup and the caller that wanted a packet log it, and the delegate is not told.
    DiagnosticCapture log;
    r.receive(hex("fefee0941a05fd"));
    EXPECT_TRUE(log.contains("No command found for [0xfe, 0xfe, 0xe0, 0x94, 0x1a, 0x05, 0xfd]"));
    EXPECT_TRUE(log.contains("Unable to decode a valid packet from"));
    EXPECT_TRUE(delegate.packets.empty());
}

} // namespace
