// Every registered setting reads its default on a fresh profile, and the program entry
// registers the seventeen groups in their fixed order.
#include "ui/preferences/PreferencesCabrillo.h"
#include "ui/preferences/PreferencesExchange.h"
#include "ui/preferences/PreferencesLogging.h"
#include "ui/preferences/PreferencesOperating.h"
#include "app/ProgramDefaults.h"
#include "platform/ArchivedColor.h"
#include "platform/UserDefaults.h"
#include "support/FakeClock.h"
#include "support/TestProfile.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QRegularExpression>
#include <QUrl>

namespace {
// One row of the table. The C++ type of the literal matters as much as its value, because the test
// picks its comparison from the variant's type: 3 is checked as an integer, 5.0 as a double, false
// as a flag and "Regular" as text. Writing 10 where the program registers 10.0 makes the row fail.
struct Expected {
    const char* key;
    QVariant value;
};

// The full table of plain defaults (colours, dates and the folder are checked below).
const std::vector<Expected>& plainDefaults()
{
    // Built once, on the first call, and then handed out by reference, so the loop over it copies
    // nothing.
    static const std::vector<Expected> table{
        // logging
        {"QsoEntryFontStyle", "Regular"},
        {"BuddyFontStyle", "Regular"},
        {"WorkedBeforeFontStyle", "Regular"},
        {"NeededMultiplierFontStyle", "Regular"},
        {"NeededQsoFontStyle", "Regular"},
        {"NotNeededQsoFontStyle", "Regular"},
        {"PossibleMultiplierFontStyle", "Regular"},
        {"ForceZeroPointAndHighlightBackgroundCallColorToWhite", false},
        {"SerialNumberPrecision", 3},
        {"RateAveragingIntervalMinutes", 5.0},
        {"BumpFrequencyDelta", 100},
        {"AutomaticallySearch", false},
        {"ConfirmCloseLog", true},
        {"ConfirmQuit", false},
        {"HideReceivedReportField", false},
        {"HideSentReportField", false},
        {"PostScore", false},
        {"DistributeScore", false},
        {"MoveToEndWhenFocusQSOEntryField", false},
        {"refuseCommitOnIncompleteQso", false},
        {"RefuseToLogAnyQSOs", false},
        {"BeepOnDuplicate", false},
        {"AutomaticallyTurnRotator1", false},
        {"AutomaticallyTurnRotator2", false},
        {"AutomaticallyTurnRotator3", false},
        {"DoNotSuspectZones", true},
        {"DoNotSuspectTimeStamp", false},
        {"ShowStatusMessagesAtStartup", true},
        {"UnderlineUnmatchedKnownCharacters", false},
        {"UseFuzzyCallMatching", false},
        {"DoNotUseSCPDatabase", false},
        {"DoNotUseExchangeDatabase", false},
        {"RemapPeriodToQuestionMark", false},
        {"MaximumQsosPerHour", 200.0},
        {"QsosPerHourRateCriticalLevel", 40.0},
        {"QsosPerHourRateWarningLevel", 100.0},
        {"QSOPointsPerHourMaximum", 200.0},
        {"QSOPointsPerHourWarningLevel", 100.0},
        {"QSOPointsPerHourCriticalLevel", 40.0},
        {"MaximumElapsedMinutesLevelMeter", 10.0},
        {"ElapsedMinutesCriticalLevel", 7.0},
        {"ElapsedMinutesWarningLevel", 5.0},
        {"MaximumCumulativeRateLevelMeter", 100.0},
        {"AutoRebuildChecksheetsThreshold", 1000},
        {"InfoNumberPrecision", 2},
        {"AutofocusRunBeforeCQ", true},
        {"HideStatusLine", false},
        {"EnableK4Panadapter", true},
        {"DoNotDelayLogging", false},
        {"MiniPanAverageTagRadio1-Y", 10},
        {"MiniPanAverageTagRadio1-Z", 10},
        {"MiniPanAverageTagRadio2-Y", 10},
        {"MiniPanAverageTagRadio2-Z", 10},
        {"YornFeature", false},
        {"ShowHideLocatorChecksheetCommandTitle", "Show Grid Checksheet"},
        {"ShowHideOtherChecksheetCommandTitle", "Show Other Checksheet"},
        {"ShowHidePrefixChecksheetCommandTitle", "Show Prefix Checksheet"},
        {"ShowHideRegionChecksheetCommandTitle", "Show Region Checksheet"},
        {"ShowHideZoneChecksheetCommandTitle", "Show Zone Checksheet"},
        {"EnableAudioRecording", false},
        {"AudioRecordingInputDeviceName", ""},
        {"EnableQsoRecording", false},
        {"QsoRecordingLeadingSeconds", 20},
        {"QsoRecordingTrailingSeconds", 10},
        {"EnableEventRecording", false},
        {"PauseEventRecording", false},
        {"ShouldSpeakStatusChanges", false},
        // operating
        {"RadioTcpConnectTimeout", 5.0},
        {"Radio1P3TrackingModeFixed", true},
        {"Radio2P3TrackingModeFixed", true},
        {"PounceFrequencyChangeSideEffectNone", true},
        {"SpotModeGuessingPhoneSubBand", true},
        {"OperatingMode1T1R", true},
        {"Radio1SO2RBoxPort1", true},
        {"Radio2SO2RBoxPort2", true},
        {"Radio1P3CenterFrequencyModeNarrowB", true},
        {"Radio1P3CenterFrequencyModeMediumA", true},
        {"Radio1P3CenterFrequencyModeWideA", true},
        {"Radio1P3CenterFrequencyModeFocusC", true},
        {"Radio2P3CenterFrequencyModeNarrowB", true},
        {"Radio2P3CenterFrequencyModeMediumA", true},
        {"Radio2P3CenterFrequencyModeWideA", true},
        {"Radio2P3CenterFrequencyModeFocusC", true},
        {"AudioRoutingNotTransmitting2", true},
        {"AudioRoutingRadio1Transmitting1", true},
        {"AudioRoutingRadio2Transmitting0", true},
        {"RadioFrequencyChangeDelay", 0.2},
        {"RadioBandChangeDelay", 0.4},
        {"FocusChangeDelay", 0.5},
        {"PreferCwUpperSideband", false},
        {"WKWeightSimulatesCompensation", false},
        {"ChangeModeWhenSetRadioFrequency", true},
        {"InvertOffsetStepInLSBMode", false},
        {"InvertOffsetOnlyForSSB", false},
        {"RadioConfiguration", 1},
        {"TransmitFocusFollowsKeyboardFocus1T1R", false},
        {"TransmitFocusFollowsKeyboardFocus1T2R", false},
        {"ReceiveAudioRoutingNotTransmitting", 2},
        {"ReceiveAudioRoutingRadio1Transmitting", 1},
        {"ReceiveAudioRoutingRadio2Transmitting", 0},
        {"AutoEnableAlternatingCQ", false},
        {"Enable2BSIQAudioRouting", false},
        {"KeepAudioRoutingThreshold", 1},
        {"EnableAutoRestartBeconCQPreferenceKey", false},
        {"Radio1Submode", 0},
        {"Radio2Submode", 0},
        {"GrabToActiveRadio", false},
        {"FuzzyMatchDistanceLimit", 15},
        {"FuzzyMatchInsertCost", 4},
        {"FuzzyMatchDeleteCost", 4},
        {"FuzzyMatchSubstituteCost", 4},
        {"FuzzyMatchExpandCost", 2},
        {"FuzzyMatchMorseCodeDistanceLimit", 20},
        {"FuzzyMatchPrependAppendCost", 1},
        {"FuzzyMatchSubstituteInbetweenCost", 3},
        {"FuzzyMatchMinimumMatch", 2},
        {"FuzzyMatchEnableAdjacentCodeCost", true},
        {"FuzzyMatchEnableSpecialCodeCost", false},
        {"FuzzyMatchEnableInverseCodeCost", true},
        {"FuzzyMatchAdjacentCodeCost", 0},
        {"FuzzyMatchSpecialCodeCost", 1},
        {"FuzzyMatchInverseCodeCost", 3},
        {"FuzzyMatchShowMatched", true},
        {"FuzzyMatchDisableMorseCodeLength", false},
        {"FuzzyMatchEnableCustomizedCostForCW", false},
        {"FuzzyMatchEnableCustomizedCostForOther", false},
        {"FuzzyMatchCustomizedDistanceLimit", 15},
        {"FuzzyMatchCustomizedInsertCost", 4},
        {"FuzzyMatchCustomizedDeleteCost", 4},
        {"FuzzyMatchCustomizedSubstituteCost", 4},
        {"FuzzyMatchCustomizedTreatedAsLongerCall", 5},
        {"FuzzyMatchRatioThreshould", 80},
        {"NeoInsteadOfMini", false},
        {"DelayedReEnableSerial", 0.0},
        // SO2R switch boxes
        {"UseYcccSo2rBoxKeyer", false},
        {"MiniPortName", "None"},
        {"UseSo2rMiniInsteadOfBox", false},
        {"SO2RBoxRadio1Map", 0},
        {"SO2RBoxRadio2Map", 1},
        {"SO2RBlend", false},
        {"SO2RBlendPercent", 50.0},
        {"MiniIsEnabled", false},
        {"CallAgain1RAddQMarkThreshold", 2},
        {"CallAgain2RAddQMarkThreshold", 2},
        {"CallAgainFixedDelay", 0.0},
        // exchange
        {"SentExchangeCall", ""},
        {"SentExchangeClubName", ""},
        {"SentExchangeClubStatus", ""},
        {"SentExchangeCWopsID", ""},
        {"SentExchangeGrid", ""},
        {"SentExchangeGridAutoset", false},
        {"SentExchangeIota", ""},
        {"SentExchangeName", ""},
        {"SentExchangePower", ""},
        {"SentExchangePrecedence", ""},
        {"SentExchangeRegion", ""},
        {"SentExchangeSection", ""},
        {"SentExchangeCounty", ""},
        {"SentExchangeState", ""},
        // Cabrillo
        {"MyAddress", ""},
        {"MyAdministrativeRegionCode", ""},
        {"MyCall", ""},
        {"MyCity", ""},
        {"MyClubName", ""},
        {"MyCountry", ""},
        {"MyEmail", ""},
        {"MyName", ""},
        {"MyPostalCode", ""},
        {"MyState", ""},
        {"CategoryAssisted", "Assisted"},
        {"CategoryOperator", "Single-Op"},
        {"CategoryOverlay", "None"},
        {"CategoryPower", "High"},
        {"CategoryStation", "Fixed"},
        {"CategoryTime", "Not Applicable"},
        {"CategoryTransmitter", "One"},
        {"MarkSQAsXQso", false},
        {"Certificate", false},
        {"ShouldSubmitToScp", true},
        {"InitialSoapbox", ""},
        // the keypad
        {"XK24KeypadWindowIsVisibleAtQuit", false},
        {"XK24Action1SelectedValue", "None"},
        {"XK24Action24SelectedValue", "None"},
        {"XK24ScriptTimeoutSeconds", 10.0},
        // the multi-operator network
        {"QuorvelNetMergeTimeout", 60.0},
        {"QuorvelNetDiscovery", "Automatic"},
        // other groups named by the program entry
        {"FrequencyMatchingTolerance", 200},
        {"SendSerialLeadingZeros", true},
    };
    return table;
}

// Pairs a setting's key with the name of the system colour it should hold. These are kept out of
// the plain table because the setting stores an archived colour as bytes, which has to be
// unarchived before it can be compared.
const std::vector<std::pair<const char*, const char*>> kColorDefaults{
    {"ColorForWorkedBefore", "systemRed"},
    {"ColorForNeededMultiplier", "systemGreen"},
    {"ColorForNeededQso", "systemMint"},
    {"ColorForNotNeededQso", "systemGray"},
    {"ColorForBuddy", "systemPurple"},
    {"ColorForPossibleMultiplier", "systemYellow"},
    {"PartialMatchUnderlineColorV3", "systemRed"},
    {"EntryFieldHighlightColorV3", "unemphasizedSelectedTextBackgroundColor"},
};

// GoogleTest builds a new fixture for each test, so each one starts from its own profile with the
// defaults registered and no value left behind by another test.
class RegisteredSettings : public ::testing::Test {
protected:
    // The profile is a member and therefore already exists when SetUp runs; the defaults are
    // registered against it and take their time from its clock.
    void SetUp() override { ProgramDefaults::registerAll(); }
    TestProfile profile;
};
} // namespace

TEST_F(RegisteredSettings, FreshProfileReadsEveryDefault)
{
    auto& d = UserDefaults::standard();
    for (const Expected& e : plainDefaults()) {
        // All rows share the same assertion lines, so the trace is what names the key in a failure
        // message.
        SCOPED_TRACE(e.key);
        // Read as a raw variant first, because the typed getters convert and would hide both a
        // missing key and a wrong type.
        const QVariant v = d.value(QString::fromLatin1(e.key));
        // An invalid variant means that nobody registered the key, which is different from an
        // empty default: "MyCall" is registered as "" and passes. Being an ASSERT, it ends the
        // test at the first missing key.
        ASSERT_TRUE(v.isValid()) << "not registered";
        switch (e.value.typeId()) {
        // Flags are compared by value only. A key that does not exist also reads false, so for the
        // many false defaults it is the validity check above that proves the registration.
        case QMetaType::Bool:
            EXPECT_EQ(d.boolean(e.key), e.value.toBool());
            break;
        case QMetaType::Int:
            // The type is checked as well as the value, since a stored 3.0 could still convert to
            // the integer 3 and pass unnoticed.
            EXPECT_EQ(v.typeId(), QMetaType::Int);
            EXPECT_EQ(d.integer(e.key), e.value.toInt());
            break;
        case QMetaType::Double:
            // The same in the other direction: a default such as 5.0 must be stored as a double
            // and not as the integer 5.
            EXPECT_EQ(v.typeId(), QMetaType::Double);
            // Allows for a few units of rounding in the last place, which suits fractions like 0.2
            // that have no exact binary form.
            EXPECT_DOUBLE_EQ(d.doubleValue(e.key), e.value.toDouble());
            break;
        // The remaining rows of the table are text, including those whose default is the empty
        // string.
        default:
            EXPECT_EQ(d.string(e.key), e.value.toString());
            break;
        }
    }
}

// Covers choices that are stored as one flag per option: the chosen option is registered as true,
// and its siblings are not in the table of defaults at all but must still read false.
TEST_F(RegisteredSettings, GroupFlagsAndUnregisteredKeysReadNo)
{
    auto& d = UserDefaults::standard();
    // The same choice exists as a number and as a flag, and the two defaults are checked side by
    // side.
    EXPECT_EQ(d.integer("RadioConfiguration"), 1);
    EXPECT_TRUE(d.boolean("OperatingMode1T1R"));
    // None of these keys is in the table above; each is another option of a group whose default
    // option is registered there as true.
    for (const char* other : {"OperatingMode2T2R", "OperatingMode1T2R", "Radio1P3TrackingModeTrackSub",
                              "PounceFrequencyChangeSideEffectGrabActivity", "SpotModeGuessingCW"})
        EXPECT_FALSE(d.boolean(other)) << other;
    // Zero-valued doubles read 0 both ways.
    for (const char* key : {"CallAgainFixedDelay", "DelayedReEnableSerial"}) {
        EXPECT_EQ(d.doubleValue(key), 0.0) << key;
        EXPECT_EQ(d.integer(key), 0) << key;
    }
}

TEST_F(RegisteredSettings, ColoursUnarchiveToTheirSystemColour)
{
    for (const auto& [key, name] : kColorDefaults) {
        SCOPED_TRACE(key);
        QLError error;
        const auto c = ArchivedColor::unarchive(UserDefaults::standard().data(key), &error);
        // The optional must hold a colour before it is dereferenced below; if it does not, the
        // error's text is printed with the failure.
        ASSERT_TRUE(c.has_value()) << error.recoverySuggestion.toStdString();
        // The name is compared first because it gives a readable message. The comparison with a
        // newly made system colour then covers whatever else takes part in the colour's equality.
        EXPECT_EQ(c->name, QLatin1String(name));
        EXPECT_EQ(*c, ArchivedColor::system(QLatin1String(name)));
    }
}

TEST_F(RegisteredSettings, DatesAreTheMomentOfRegistrationAndFolderIsADirectory)
{
    auto& d = UserDefaults::standard();
    // The test clock has not moved since SetUp, so its present time is still the moment of
    // registration.
    EXPECT_EQ(d.value("SentExchangeBirthDate").toDateTime(), profile.clock().now());
    // Moves the clock on by an hour, so that a default left over from the first registration would
    // differ clearly from the new one.
    profile.clock().advance(3600);
    PreferencesExchange::registerDefaults(); // registering again takes the latest time
    // This is another date of the same group than the one read before the clock moved. Its
    // expected value is the advanced time, so it fails if the second registration leaves the first
    // default in place.
    EXPECT_EQ(d.value("SentExchangeFirstLicenseDate").toDateTime(), profile.clock().now());
    const QUrl folder = d.value("AudioRecordingRecordingsDirectoryURL").toUrl();
    EXPECT_TRUE(folder.isLocalFile());
    // The trailing slash is part of the expected value, as it marks the URL as a directory. Only
    // the path is compared; the folder itself need not exist on the machine that runs the test.
    EXPECT_EQ(folder.toLocalFile(), QDir::homePath() + "/Documents/RecordingsDir/");
}

TEST_F(RegisteredSettings, RegistrationNeverOverwritesTheUsersValueAndChangesSignalOnce)
{
    auto& d = UserDefaults::standard();
    QObject owner;
    int calls = 0;
    // The owner object is passed along with the callback, and both it and the counter live until
    // the end of the test.
    d.observe("RadioConfiguration", &owner, [&](const QVariant&) { ++calls; });
    // Zero differs from the registered default of 1, so this is a real change and should reach the
    // observer.
    d.setInteger("RadioConfiguration", 0);
    // Registers the default of 1 again, now with a user's value in place; the 0 must survive.
    ProgramDefaults::registerAll();
    EXPECT_EQ(d.integer("RadioConfiguration"), 0);
    // The single call belongs to setInteger. Neither starting to observe nor registering the
    // defaults a second time may add another one.
    EXPECT_EQ(calls, 1);
}

TEST_F(RegisteredSettings, NoSecretHasABuiltInDefault)
{
    // Matches these words anywhere in a key and in either case, so a key containing "ApiKey" is
    // caught just like one containing "apikey". Keys without any of the words are not looked at.
    static const QRegularExpression secretLike(QStringLiteral("password|secret|apikey|accesskey|token"),
                                               QRegularExpression::CaseInsensitiveOption);
    // Goes through the keys that are really registered and not through the table above, so a
    // setting added later is covered without a change here.
    for (const QString& key : UserDefaults::standard().registeredKeys())
        if (secretLike.match(key).hasMatch()) {
            // An EXPECT inside the loop, so one run names each offending key and does not stop at
            // the first.
            EXPECT_TRUE(UserDefaults::standard().string(key).isEmpty()) << key.toStdString();
        }
}

// A plain TEST without the fixture, because the fixture's SetUp would already have registered the
// defaults, and this test wants to watch a first registration through its own callback.
TEST(ProgramEntry, RegistersTheSeventeenGroupsInOrder)
{
    // The profile must be in place before registerAll, which writes its defaults into the shared
    // settings.
    TestProfile profile;
    QStringList order;
    // The callback is given the name of each group, and fromLatin1 copies the characters, so the
    // list does not depend on the pointer staying valid.
    ProgramDefaults::registerAll([&](const char* name) { order << QString::fromLatin1(name); });
    const QStringList expected{
        "ActivityController",  "PreferencesActivities", "PreferencesCabrillo",  "PreferencesGreatCircleMap",
        "PreferencesExchange", "PreferencesDXCluster",  "PreferencesLogging",   "PreferencesMessages",
        "PreferencesPractice", "PreferencesOperating",  "PanadapterController", "RadioController",
        "PhantomRadio",        "RotatorController",     "MorseKeyerController", "AmplifierController",
        "YcccSo2rController",  "QLAntennaController",   "XK24KeyPadWindowController",
        "QuorvelNetController"};
    // Comparing the complete lists catches a missing, an extra and a moved group alike. A group
    // added to the program entry therefore needs its name at the same position here.
    EXPECT_EQ(order, expected);
}
