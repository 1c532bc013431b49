/*
 * Gathers the starting values for logging, display, rates and recording in one map and registers
 * that map with the shared user-defaults store. Colours are looked up by system name and stored in
 * archived form, and the recordings folder is derived from the home directory of the user who runs
 * the program. Nothing is kept between calls: each call of defaults() computes the colours and the
 * folder again.
 */
#include "ui/preferences/PreferencesLogging.h"
#include "platform/ArchivedColor.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QUrl>

namespace {
// Turns a system colour name into the archived bytes that a colour setting holds. The name is read
// as Latin-1, so pass plain ASCII names; a null pointer would give an empty name.
QVariant color(const char* systemName)
{
    return ArchivedColor::system(QLatin1String(systemName)).archive();
}
} // namespace

QVariantMap PreferencesLogging::defaults()
{
    const QString regular = QStringLiteral("Regular");
    const QUrl recordings =
        QUrl::fromLocalFile(QDir::homePath() + QStringLiteral("/Documents/RecordingsDir/"));
    // Whole numbers and numbers with a decimal point enter the map as int and double, so keep the
    // form when changing a value. The levels run in opposite directions: a rate gets worse as it
    // falls, with warning at 100 and critical at 40 on a scale to 200, while elapsed minutes get
    // worse as they rise, with warning at 5 and critical at 7 on a scale to 10.
    return QVariantMap{
        {"QsoEntryFontStyle", regular},
        {"BuddyFontStyle", regular},
        {"WorkedBeforeFontStyle", regular},
        {"NeededMultiplierFontStyle", regular},
        {"NeededQsoFontStyle", regular},
        {"NotNeededQsoFontStyle", regular},
        {"PossibleMultiplierFontStyle", regular},
        {"ColorForWorkedBefore", color("systemRed")},
        {"ColorForNeededMultiplier", color("systemGreen")},
        {"ColorForNeededQso", color("systemMint")},
        {"ColorForNotNeededQso", color("systemGray")},
        {"ColorForBuddy", color("systemPurple")},
        {"ColorForPossibleMultiplier", color("systemYellow")},
        {"PartialMatchUnderlineColorV3", color("systemRed")},
        {"EntryFieldHighlightColorV3", color("unemphasizedSelectedTextBackgroundColor")},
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
        {"ShowHideLocatorChecksheetCommandTitle", QStringLiteral("Show Grid Checksheet")},
        {"ShowHideOtherChecksheetCommandTitle", QStringLiteral("Show Other Checksheet")},
        {"ShowHidePrefixChecksheetCommandTitle", QStringLiteral("Show Prefix Checksheet")},
        {"ShowHideRegionChecksheetCommandTitle", QStringLiteral("Show Region Checksheet")},
        {"ShowHideZoneChecksheetCommandTitle", QStringLiteral("Show Zone Checksheet")},
        {"EnableAudioRecording", false},
        {"AudioRecordingInputDeviceName", QString()},
        {"EnableQsoRecording", false},
        {"QsoRecordingLeadingSeconds", 20},
        {"QsoRecordingTrailingSeconds", 10},
        {"EnableEventRecording", false},
        {"PauseEventRecording", false},
        {"AudioRecordingRecordingsDirectoryURL", recordings},
        {"ShouldSpeakStatusChanges", false},
    };
}

void PreferencesLogging::registerDefaults()
{
    UserDefaults::standard().registerDefaults(defaults());
}
