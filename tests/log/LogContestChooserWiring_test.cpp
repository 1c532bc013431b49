/*
 * Drives New Log through the contest chooser and checks that the log, its rules object and the
 * fields on its entry line all belong to the chosen contest. The fixture starts the program afresh
 * for each test; newLogFor() picks a menu title and returns the new log's window, and shownTags()
 * reads the fields from that window for comparison with a table or with the rules' own list.
 * Contests the chooser no longer offers take another road: a log of that name is saved and opened
 * again, and its rules class is checked. The own call in the user defaults must be set before a
 * log is made, because some rules choose their sent exchange by it. Log files are named by index
 * within a test's temporary directory, so indices must differ within one test but may repeat
 * between tests.
 */
#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/AppController.h"
#include "ui/MenuRouter.h"
#include "app/ProgramDefaults.h"
#include "ui/contest/ContestChooserWindow.h"
#include "contest/ContestInformation.h"
#include "contest/ContestRulesBase.h"
#include "contest/kit/ContestKit.h"
#include "ui/entry/EntryLinesPane.h"
#include "ui/entry/QsoEntryLineView.h"
#include "log/LogContestRules.h"
#include "support/RulesClassName.h"
#include "entry/LogDocumentController.h"
#include "ui/log/LogWindow.h"
#include "LogProgramTest.h"
#include "LogTestSupport.h"
#include "platform/StatusLog.h"
#include "support/Positions.h"

// The program's New Log command as an operator meets it: the chooser lists the contests, the
// chosen one's rules class judges the new log and its entry lines show that contest's fields.
namespace {

// Pairs a contest name as the chooser offers it with the name of the rules class expected to judge
// it. Several names may share one class: the four "Worked All Europe" entries all expect "WAEDC",
// which is why the test also compares the contest name the rules report.
struct Entry {
    // Compared character for character with the chooser's list, with the log's summary and with
    // the name the rules report, so it has to be spelled exactly as the catalogue spells it.
    const char* name;
    // Compared with what rulesClassName() returns for the live rules object, so renaming a rules
    // class means changing its rows here too.
    const char* cls;
};
// The walk goes from this table to the chooser and not the other way round, so a contest newly
// added to the catalogue is covered once it has a row here. A row's position also numbers its log
// file, the first being "log 0"; rows can be inserted or moved freely because nothing else depends
// on the position.
const QList<Entry> kEntries{
    {"CQ World Wide DX Contest CW", "CQWW"},
    {"CQ World Wide DX Contest SSB", "CQWW"},
    {"CQ World Wide WPX Contest CW", "CQWPX"},
    {"CQ World Wide WPX Contest SSB", "CQWPX"},
    {"CQ World Wide DX Contest RTTY In K/VE", "CQWWRTTY"},
    {"CQ World Wide DX Contest RTTY Outside K/VE", "CQWWRTTY"},
    {"CQ World Wide WPX RTTY Contest", "CQWWRTTYWPX"},
    {"ARRL International DX Contest CW Inside", "ARRLDxContestInside"},
    {"ARRL International DX Contest SSB Inside", "ARRLDxContestInside"},
    {"ARRL International DX Contest CW Outside", "ARRLDxContestOutside"},
    {"ARRL International DX Contest SSB Outside", "ARRLDxContestOutside"},
    {"ARRL 10 Meter Contest In K/VE", "ARRL10"},
    {"ARRL 10 Meter Contest In XE", "ARRL10"},
    {"ARRL 10 Meter Contest In DX", "ARRL10"},
    {"ARRL 160 Meter Contest", "ARRL160"},
    {"ARRL RTTY Roundup In K/VE", "ARRLRTTYRoundup"},
    {"ARRL RTTY Roundup Outside K/VE", "ARRLRTTYRoundup"},
    {"ARRL Rookie Roundup SSB", "ARRLRookieRoundup"},
    {"ARRL Rookie Roundup RTTY", "ARRLRookieRoundup"},
    {"ARRL Rookie Roundup CW", "ARRLRookieRoundup"},
    {"ARRL Sweepstakes CW", "ARRLSweepstakes"},
    {"ARRL Sweepstakes SSB", "ARRLSweepstakes"},
    {"North American QSO Party CW", "NorthAmericanQsoPartyCW"},
    {"North American QSO Party SSB", "NorthAmericanQsoPartySSB"},
    {"North American Sprint CW", "NorthAmericanSprint"},
    {"North American Sprint SSB", "NorthAmericanSprint"},
    {"Generic QSO Party", "GenericQsoParty"},
    {"Maine QSO Party Outside Maine", "MaineQsoParty"},
    {"Hawaii QSO Party Outside Hawaii", "HawaiiQsoParty"},
    {"Alabama QSO Party Outside Alabama", "AlabamaQsoPartyOutsideAlabama"},
    {"Florida QSO Party In Florida", "FloridaQsoPartyInFlorida"},
    {"Florida QSO Party Outside Florida", "FloridaQsoPartyOutsideFlorida"},
    {"Georgia QSO Party In Georgia", "GeorgiaQsoPartyInGeorgia"},
    {"Georgia QSO Party Outside Georgia", "GeorgiaQsoPartyOutsideGeorgia"},
    {"New England QSO Party In New England", "NewEnglandQsoPartyInNewEngland"},
    {"New England QSO Party Outside New England", "NewEnglandQsoPartyOutsideNewEngland"},
    {"Seventh Call Area QSO Party In W7", "SeventhCallAreaQsoPartyInW7"},
    {"Seventh Call Area QSO Party Outside W7", "SeventhCallAreaQsoPartyOutsideW7"},
    {"Virginia QSO Party In Virginia", "VirginiaQsoPartyInVirginia"},
    {"Virginia QSO Party Outside Virginia", "VirginiaQsoPartyOutsideVirginia"},
    {"West Virginia QSO Party Outside West Virginia", "WestVirginiaQsoPartyOutsideWestVirginia"},
    // Northeast, Carolinas and Tennessee, Southwest and Washington, Mid-Atlantic, Western
    // Canadian and Canadian provincial parties ("QSO Party A-M" and "QSO Party N-Z").
    {"New Jersey QSO Party In New Jersey", "NewJerseyQsoPartyInNewJersey"},
    {"New Jersey QSO Party Outside New Jersey", "NewJerseyQsoPartyOutsideNewJersey"},
    {"New York QSO Party In New York", "NewYorkQsoPartyInNewYork"},
    {"New York QSO Party Outside New York", "NewYorkQsoPartyOutsideNewYork"},
    {"Pennsylvania QSO Party Outside Pennsylvania", "PennsylvaniaQsoPartyOutsidePennsylvania"},
    {"Vermont QSO Party Outside Vermont", "VermontQsoPartyOutsideVermont"},
    {"North Carolina QSO Party In North Carolina", "NorthCarolinaQsoPartyInNorthCarolina"},
    {"North Carolina QSO Party Outside North Carolina", "NorthCarolinaQsoPartyOutsideNorthCarolina"},
    {"South Carolina QSO Party Outside South Carolina", "SouthCarolinaQsoPartyOutsideSouthCarolina"},
    {"Tennessee QSO Party In Tennessee", "TennesseeQsoPartyInTennessee"},
    {"Tennessee QSO Party Outside Tennessee", "TennesseeQsoPartyOutsideTennessee"},
    {"New Mexico QSO Party In New Mexico", "NewMexicoQsoPartyInNewMexico"},
    {"New Mexico QSO Party Outside New Mexico", "NewMexicoQsoPartyOutsideNewMexico"},
    {"Nevada QSO Party Outside Nevada", "NevadaQsoPartyOutsideNevada"},
    {"Texas QSO Party In Texas", "TexasQsoPartyInTexas"},
    {"Texas QSO Party Outside Texas", "TexasQsoPartyOutsideTexas"},
    {"Salmon Run In Washington", "SalmonRunInWashington"},
    {"Salmon Run Outside Washington", "SalmonRunOutsideWashington"},
    {"Delaware QSO Party Outside Delaware", "DelawareQsoPartyOutsideDelaware"},
    {"Maryland-DC QSO Party Outside Maryland-DC", "MarylandDCQsoPartyOutsideMarylandDC"},
    {"British Columbia QSO Party In BC", "BritishColumbiaQsoPartyInBC"},
    {"British Columbia QSO Party Outside BC", "BritishColumbiaQsoPartyOutsideBC"},
    {"Canadian Prairies QSO Party In CP", "CanadianPrairiesQsoPartyInCP"},
    {"Canadian Prairies QSO Party Outside CP", "CanadianPrairiesQsoPartyOutsideCP"},
    {"Ontario QSO Party In Ontario", "OntarioQsoPartyInOntario"},
    {"Ontario QSO Party Outside Ontario", "OntarioQsoPartyOutsideOntario"},
    {"Quebec QSO Party In Quebec", "QuebecQsoPartyInQuebec"},
    {"Quebec QSO Party Outside Quebec", "QuebecQsoPartyOutsideQuebec"},
    {"Arizona QSO Party In Arizona", "ArizonaQsoPartyInArizona"},
    {"Arizona QSO Party Outside Arizona", "ArizonaQsoPartyOutsideArizona"},
    {"California QSO Party In California", "CaliforniaQsoPartyInCalifornia"},
    {"California QSO Party Outside California", "CaliforniaQsoPartyOutsideCalifornia"},
    {"Colorado QSO Party In Colorado", "ColoradoQsoPartyInColorado"},
    {"Colorado QSO Party Outside Colorado", "ColoradoQsoPartyOutsideColorado"},
    {"Idaho QSO Party In Idaho", "IdahoQsoPartyInIdaho"},
    {"Idaho QSO Party Outside Idaho", "IdahoQsoPartyOutsideIdaho"},
    {"Michigan QSO Party In Michigan", "MichiganQsoPartyInMichigan"},
    {"Michigan QSO Party Outside Michigan", "MichiganQsoPartyOutsideMichigan"},
    {"Minnesota QSO Party In Minnesota", "MinnesotaQsoPartyInMinnesota"},
    {"Minnesota QSO Party Outside Minnesota", "MinnesotaQsoPartyOutsideMinnesota"},
    {"Ohio QSO Party In Ohio", "OhioQsoPartyInOhio"},
    {"Ohio QSO Party Outside Ohio", "OhioQsoPartyOutsideOhio"},
    {"Wisconsin QSO Party In Wisconsin", "WisconsinQsoPartyInWisconsin"},
    {"Wisconson QSO Party Outside Wisconsin", "WisconsinQsoPartyOutsideWisconsin"},
    {"Missouri QSO Party In Missouri", "MissouriQsoPartyInMissouri"},
    {"Missouri QSO Party Outside Missouri", "MissouriQsoPartyOutsideMissouri"},
    {"Nebraska QSO Party Outside Nebraska", "NebraskaQsoPartyOutsideNebraska"},
    {"North Dakota QSO Party Outside North Dakota", "NorthDakotaQsoPartyOutsideNorthDakota"},
    {"South Dakota QSO Party Outside South Dakota", "SouthDakotaQsoPartyOutsideSouthDakota"},
    {"Oklahoma QSO Party In Oklahome", "OklahomaQsoPartyInOklahoma"},
    {"Oklahoma QSO Party Outside Oklahoma", "OklahomaQsoPartyOutsideOklahoma"},
    {"Arkansas QSO Party Outside Arkansas", "ArkansasQsoPartyOutsideArkansas"},
    {"Kentucky QSO Party In Kentucky", "KentuckyQsoPartyInKentucky"},
    {"Kentucky QSO Party Outside Kentucky", "KentuckyQsoPartyOutsideKentucky"},
    {"Louisiana QSO Party In Louisiana", "LouisianaQsoPartyInLouisiana"},
    {"Louisiana QSO Party Outside Louisiana", "LouisianaQsoPartyOutsideLouisiana"},
    {"Illinois QSO Party In Illinois", "IllinoisQsoPartyInIllinois"},
    {"Illinois QSO Party Outside Illinois", "IllinoisQsoPartyOutsideIllinois"},
    {"Indiana QSO Party In Indiana", "IndianaQsoPartyInIndiana"},
    {"Indiana QSO Party Outside Indiana", "IndianaQsoPartyOutsideIndiana"},
    {"Iowa QSO Party In Iowa", "IowaQsoPartyInIowa"},
    {"Iowa QSO Party Outside Iowa", "IowaQsoPartyOutsideIowa"},
    {"Kansas QSO Party In Kansas", "KansasQsoPartyInKansas"},
    {"Kansas QSO Party Outside Kansas", "KansasQsoPartyOutsideKansas"},
    {"ARRL Field Day", "ARRLFieldDay"},
    {"Winter Field Day", "WinterFieldDay"},
    {"Vuri Ririr Memorial Field Day", "VuriWhiteMemorialFieldDay"},
    {"CQ 160m Contest CW", "CQ160"},
    {"CQ 160m Contest SSB", "CQ160"},
    {"CQ World Wide VHF Contest", "CQWWVHF"},
    {"Generic Grid Square Contest", "GenericGridContest"},
    {"Generic Serial Number Contest", "GenericSerialNumberContest"},
    {"Special Event Station", "SpecialEventStation"},
    {"ARRL VHF January", "ARRLVHF"},
    {"ARRL VHF June", "ARRLVHF"},
    {"ARRL VHF September", "ARRLVHF"},
    {"ARRL 222 MHz and Up Distance Contest", "ARRL125cmAndUp"},
    {"Stew Perry 160m Contest", "StewPerry"},
    // Weekly CW events, RAC and QRP-ARCI, Asian and Oceanian, South American and worldwide.
    {"03Z CWOps Mini-CWT", "CwOpsMiniCwt03Z"},
    {"07Z CWOps Mini-CWT", "CwOpsMiniCwt07Z"},
    {"13Z CWOps Mini-CWT", "CwOpsMiniCwt13Z"},
    {"19Z CWOps Mini-CWT", "CwOpsMiniCwt19Z"},
    {"K1USN Slow Speed Test Monday", "K1USNSlowSpeedTestMonday"},
    {"K1USN Slow Speed Test Friday", "K1USNSlowSpeedTestFriday"},
    {"03Z Medium Speed Test", "MediumSpeedTest03Z"},
    {"13Z Medium Speed Test", "MediumSpeedTest13Z"},
    {"19Z Medium Speed Test", "MediumSpeedTest19Z"},
    {"CWOps CW Open Competition", "CwOpenCompetition"},
    {"RAC Canada Winter Contest", "RACWinter"},
    {"RAC Canada Day Contest", "RACCanadaDay"},
    {"QRP-ARCI Qso Party", "QrpArciQsoParty"},
    {"All Asian DX Contest CW In Asia", "AllAsianDxContest"},
    {"All Asian DX Contest CW Outside Asia", "AllAsianDxContest"},
    {"All Asian Dx Contest SSB In Asia", "AllAsianDxContest"},
    {"All Asian Dx Contest SSB Outside Asia", "AllAsianDxContest"},
    {"Japan International DX Contest CW In Japan", "JapanInternationalDXContest"},
    {"Japan International DX Contest CW Outside Japan", "JapanInternationalDXContest"},
    {"Japan International DX Contest SSB In Japan", "JapanInternationalDXContest"},
    {"Japan International DX Contest SSB Outside Japan", "JapanInternationalDXContest"},
    {"Oceania DX Contest CW", "OceaniaDXContest"},
    {"Oceania DX Contest SSB", "OceaniaDXContest"},
    {"Worked All Provinces of China In China", "WorkedAllProvincesChinaContest"},
    {"Worked All Provinces of China Outside China", "WorkedAllProvincesChinaContest"},
    {"South America 10m Contest", "SouthAmerica10mContest"},
    {"World Wide South America CW Contest", "WorldWideSouthAmericaCWContest"},
    {"World Wide Sideband Activity Contest", "WorldWideSidebandActivityContest"},
    {"CQMM DX Contest", "CQMMDXContest"},
    // RSGB HF and UKEI.
    {"RSGB Commonwealth Contest", "RSGBCommonwealthContest"},
    {"RSGB 160m Contest", "RSGB160mContest"},
    {"RSGB 160m Affiliated Societies (Club Calls) Contest", "RSGBClubCalls"},
    {"RSGB 80m Club Championship SSB Contest", "RSGBClubChampionshipSSB"},
    {"RSGB 80m Club Championship CW Contest", "RSGBClubChampionshipCW"},
    {"RSGB 80m Club Championship Data Contest", "RSGBClubChampionshipData"},
    {"RSGB 80m Autumn Contest SSB", "RSGB80mAutumnContestSSB"},
    {"RSGB 80m Autumn Contest CW", "RSGB80mAutumnContestCW"},
    {"RSGB 80m Autumn Contest Data", "RSGB80mAutumnContestData"},
    {"RSGB 80-40m CW Affiliated Societies Contest", "RSGBAFSCW"},
    {"RSGB 80-40m SSB Affiliated Societies Contest", "RSGBAFSSSB"},
    {"RSGB 80-40m Data Affiliated Societies Contest", "RSGBAFSData"},
    {"RSGB Islands On The Air Contest", "IOTA"},
    {"UKEI DX Contest CW In UK/EI", "UKEIDXContest"},
    {"UKEI DX Contest CW Outside UK/EI", "UKEIDXContest"},
    {"UKEI DX Contest SSB In UK/EI", "UKEIDXContest"},
    {"UKEI DX Contest SSB Outside UK/EI", "UKEIDXContest"},
    {"UKEICC 80m CW Contest", "UKEICC80m"},
    {"UKEICC 80m SSB Contest", "UKEICC80m"},
    {"RSGB International Low Power Contest", "RSGBHFLowPowerContest"},
    {"RSGB National Field Day", "RSGBNFD"},
    {"RSGB SSB Field Day", "RSGBSSBFieldDay"},
    {"Helvetia In Switzerland", "HelvetiaInSwitzerland"},
    {"Helvetia Outside Switzerland", "HelvetiaOutsideSwitzerland"},
    {"Dutch PACC Contest", "PACC"},
    {"Worked All Germany Outside Germany", "WorkedAllGermanyOutsideGermany"},
    {"OK-OM DX Contest CW", "OK_OMDXContestCW"},
    {"OK-OM DX Contest SSB", "OK_OMDXContestSSB"},
    {"YU DX Contest Outside", "YUDXContest"},
    {"YO DX HF Contest", "YODX"},
    {"LZ DX Contest", "LZDXContest"},
    {"Hungarian DX Contest", "HungarianDXContest"},
    {"UBA DX Contest CW", "UBADXContest"},
    {"UBA DX Contest SSB", "UBADXContest"},
    {"UBA Spring 80m CW Contest", "UBASpring"},
    {"UBA Spring 80m SSB Contest", "UBASpring"},
    {"UBA Spring 6m Contest", "UBASpring"},
    {"UBA Spring 2m Contest", "UBASpring"},
    {"French HF Championship CW", "REF"},
    {"French HF Championship SSB", "REF"},
    {"ARI International DX Contest", "ARIDXContest"},
    {"His Majesty The King of Spain CW Contest Outside EA", "KingOfSpainDXContest"},
    {"His Majesty The King of Spain SSB Contest Outside EA", "KingOfSpainDXContest"},
    {"Portugal Day Contest In Portugal", "PortugalDayContest"},
    {"Portugal Day Contest Outside Portugal", "PortugalDayContest"},
    {"Polish DX Contest", "PolishDXContest"},
    {"European Union DX Contest In European Union", "EuropeanUnionDXContestInEuropeanUnion"},
    {"European Union DX Contest Outside European Union", "EuropeanUnionDXContestOutsideEuropeanUnion"},
    // European and worldwide contests II.
    {"Russian DX Contest", "RussianDXContest"},
    {"Russian World Wide Multimode Contest", "RussianWWMultimodeContest"},
    {"Ukrainian DX Contest", "UkrainianDXContest"},
    {"RDA Contest", "RDAC"},
    {"Yuri Gagarin DX Contest", "GCDX"},
    {"European HF Championship", "EuropeanHFChampionship"},
    {"ES-Open HF Championship", "ESOpenHFChampionship"},
    {"Memorial CW Contest", "MemorialCWContest"},
    {"Tesla HF CW Contest", "TeslaHFCWContest"},
    {"Croatian CW Contest", "CroatianCwContest"},
    {"Latvian Mechanical Key Activity", "LatvianMechanicalKeyActivity"},
    {"Polish Straight Key Contest", "PolishStraightKeyContest"},
    {"Makrothen RTTY Contest", "MakrothenRTTYContest"},
    {"JARTS WW RTTY Contest", "JARTSWWRTTYContest"},
    {"SARTG WW RTTY Contest", "SARTGWWRTTY"},
    {"BARTG Sprint Contest", "BARTGSprintContest"},
    {"World Wide Digi DX Contest", "WorldWideDigiDXContest"},
    {"YB DX RTTY Contest", "YBDXRTTYContest"},
    {"Mexico International RTTY Contest In Mexico", "MexicoInternationalRTTYContest"},
    {"Mexico International RTTY Contest Outside Mexico", "MexicoInternationalRTTYContest"},
    {"Scandinavian Activity Contest CW In Scandinavia", "ScandinavianActivityContest"},
    {"Scandinavian Activity Contest CW Outside Scandinavia", "ScandinavianActivityContest"},
    {"Scandinavian Activity Contest SSB In Scandinavia", "ScandinavianActivityContest"},
    {"Scandinavian Activity Contest SSB Outside Scandinavia", "ScandinavianActivityContest"},
    {"Swedish Monthly Test CW", "SwedishMonthlyTest"},
    {"Swedish Monthly Test SSB", "SwedishMonthlyTest"},
    {"Concurso 80 m CW URE Manises", "Concurso80mCWURE"},
    {"International Naval Contest Member", "InternationalNavalContest"},
    {"International Naval Contest Nonmember", "InternationalNavalContest"},
    // RSGB VHF.
    {"RSGB 2m UK Activity Contest", "RSGBUKAC2m"},
    {"RSGB 4m UK Activity Contest", "RSGBUKAC4m"},
    {"RSGB 6m UK Activity Contest", "RSGBUKAC6m"},
    {"RSGB 70cm UK Activity Contest", "RSGBUKAC70cm"},
    {"RSGB 23cm UK Activity Contest", "RSGBUKAC23cm"},
    {"RSGB 2m FM Activity Contest", "RSGB2mFMAC"},
    {"RSGB 70cm FM Activity Contest", "RSGB70cmFMAC"},
    {"RSGB 4m CW Contest", "RSGB4mCWContest"},
    {"RSGB 2m May Contest", "RSGB2mMayContest"},
    {"RSGB 4m Trophy Contest", "RSGB4mTrophyContest"},
    {"RSGB 2m Low Power Contest", "RSGBVHFLP2m"},
    {"RSGB 70cm Low Power Contest", "RSGBVHFLP70cm"},
    {"RSGB 6m Affiliated Societies Contest", "RSGB6mAFSContest"},
    {"RSGB 4m Affiliated Societies Contest", "RSGB4mContestSeptember"},
    {"RSGB 2m Trophy Contest", "RSGB2mTrophyContest"},
    {"RSGB 2m Marconi Contest", "RSGB2mMarconiContest"},
    {"RSGB 2m Affiliated Societies Contest", "RSGB2mAFS"},
    {"RSGB 70cm Affiliated Societies Contest", "RSGB70cmAFS"},
    {"RSGB 70cm Trophy Contest", "RSGB70cmTrophyContest"},
    {"RSGB 6m CW Contest", "RSGB6mCWContest"},
    {"RSGB 6m Trophy Contest", "RSGB6mTrophyContest"},
    {"RSGB 6m-70cm Christmas Cumulatives Contest", "RSGBChristmasCumulatives"},
    // IARU HF Championship and Worked All Europe (the WRTC championships are obsolete).
    {"IARU HF Championship", "IARUHFChampionship"},
    {"Worked All Europe CW In Europe", "WAEDC"},
    {"Worked All Europe CW Outside Europe", "WAEDC"},
    {"Worked All Europe SSB In Europe", "WAEDC"},
    {"Worked All Europe SSB Outside Europe", "WAEDC"},
};

// Each TEST_F gets its own instance, and with it a newly started program and an empty directory.
// What a test changes in the user defaults or the alerts is therefore set up per test and not
// handed on through members.
class LogContestChooserWiringTest : public LogProgramTest {
protected:
    void SetUp() override
    {
        // Stored before the program starts and before any log is made, so that a new log finds an
        // own call. A test that depends on another call overwrites this one before it calls
        // newLogFor().
        UserDefaults::standard().setString(QStringLiteral("MyCall"), QStringLiteral("W1XYZ"));
        // A fixed UTC time is handed over instead of the wall clock, so the tests do not depend on
        // the day they are run.
        startProgram(QDateTime(QDate(2026, 11, 7), QTime(12, 0, 0), Qt::UTC));
    }
    void TearDown() override
    {
        // The window factory is taken away from the shared document controller before the program
        // stops. The controller is reached through shared() and so is not owned by this fixture; a
        // factory left in it could be called after the program it belongs to is gone.
        LogDocumentController::shared().setWindowFactory(nullptr);
        stopProgram();
        // Later tests find the program as it was: no catalogue until something creates it.
        ContestInformation::destroyForTesting();
    }

    // Picks the contest in the chooser's menu as the operator would and presses OK.
    LogWindow* newLogFor(const QString& name, int index)
    {
        // The index goes into the file name, so index 90 gives "log 90" in this test's directory.
        // Using an index twice in one test would aim two logs at the same file. The name must be
        // the menu title as shown, including the mark a contest without its rules carries.
        return newLogThroughChooser(name, dir.filePath(QStringLiteral("log %1").arg(index)));
    }
    static QList<int> shownTags(LogWindow* w)
    {
        // Tags are gathered in the order runLine() lists its shown fields. The callers compare
        // whole lists, so a field in the wrong place fails a test just as a missing one does.
        QList<int> tags;
        for (QWidget* f : w->entryLines()->runLine()->shownFields())
            if (auto* field = qobject_cast<QsoEntryTextField*>(f))
                tags.append(field->tag());
        return tags;
    }
    // Every contest name the chooser offers.
    static QStringList offeredNames()
    {
        // A chooser controller of its own, apart from the one New Log uses, so the names can be
        // read without making a log. windowDidLoad() is called directly before the menu groups are
        // read.
        ContestChooserController chooser;
        chooser.windowDidLoad();
        QStringList listed;
        // The groups are flattened into one list, which is enough to ask whether a contest is
        // offered at all. Where the group itself matters, a test walks menuGroups() on its own.
        for (const auto& group : chooser.menuGroups())
            listed += group.contestNames;
        return listed;
    }
    // Constructed with the fixture, so it exists before SetUp() starts the program and until after
    // TearDown() has stopped it. No test refers to it by name.
    ContestKit::KitCountries countries;
    // Removed with its contents when the fixture is destroyed, which is after TearDown(), so the
    // program has stopped before its log files go. A new directory for each test is what lets
    // several tests start their indices at 200 or 300.
    QTemporaryDir dir;
};

TEST_F(LogContestChooserWiringTest, EveryContestOpensANewLogWithItsRulesAndEntryFields)
{
    // Read once before the loop, as the chooser's list does not depend on the logs made below.
    const QStringList listed = offeredNames();

    // Every row makes a real log in the one running program, each new log becoming the current
    // one. An EXPECT that fails lets the loop go on to the next contest, whereas a failed ASSERT
    // ends the whole test, since the lines after it would use a null pointer or the wrong log.
    for (int i = 0; i < kEntries.size(); ++i) {
        const QString name = QString::fromUtf8(kEntries.at(i).name);
        // Adds the contest name to any failure in this pass; without it a failed comparison of
        // tags would not say which row it came from.
        SCOPED_TRACE(kEntries.at(i).name);
        EXPECT_TRUE(listed.contains(name));
        LogWindow* w = newLogFor(name, i);
        ASSERT_TRUE(w);
        Log* log = w->log();
        // Ties the window returned by the chooser to the program's current log, so the checks
        // below cannot pass on a window left over from the previous row.
        ASSERT_EQ(log, LogDocumentController::shared().currentLog());
        EXPECT_EQ(log->summary().contestName, name);
        const ContestRulesBase* made = log->contestRules();
        ASSERT_TRUE(made);
        // The class and the name are checked separately because neither is enough alone. "CQ World
        // Wide DX Contest CW" and its SSB twin both give the class "CQWW", and rules that had
        // mixed the two up would show it only in contestName().
        EXPECT_EQ(rulesClassName(*made), QString::fromUtf8(kEntries.at(i).cls));
        EXPECT_EQ(made->contestName(), name);
        // The rules must point back at this very log and not at one made for an earlier row. The
        // cast names the interface the rules know the log by, so both sides of the comparison are
        // pointers of the same type.
        EXPECT_EQ(made->log(), static_cast<RulesLogContext*>(log));
        // Here the view is held against the rules and not against a table: it shows that the
        // window follows whatever the rules ask for. Whether the rules ask for the right fields is
        // left to the tests with tag lists of their own.
        EXPECT_EQ(shownTags(w), made->activeQsoEntryFieldTags());
    }
}

// A catalogue contest whose rules the program does not have yet is marked in the chooser, and a
// new log for it says in the status messages that it logs with General Logging rules.
TEST_F(LogContestChooserWiringTest, ContestsWithoutTheirRulesAreMarkedAndSaySo)
{
    // An unbuilt contest the chooser offers (an obsolete one has no menu item to pick).
    const QStringList listed = offeredNames();
    // Stays empty when no catalogue contest meets all three conditions of the loop below, and that
    // is the signal to skip the test.
    QString unbuilt;
    // Finds the first name that lacks its rules, is not "General Logging" and is in the menu.
    // "General Logging" is left out because it is the very set of rules the others fall back on,
    // and the menu condition matters because the name is picked in the chooser further down.
    for (const QString& name : ContestInformation::allContestNames())
        if (!ContestChooserController::rulesAreBuilt(name) && name != QLatin1String("General Logging") &&
            listed.contains(name)) {
            unbuilt = name;
            break;
        }
    // With nothing unbuilt there is no marked item to pick, so the test reports itself as skipped
    // instead of passing without having checked anything.
    if (unbuilt.isEmpty())
        GTEST_SKIP() << "every catalogue contest has its rules";
    // The counterpart first: a contest that has its rules keeps its plain name as menu title.
    // Without this, a chooser that marked every item would satisfy the checks that follow.
    EXPECT_TRUE(ContestChooserController::rulesAreBuilt(QStringLiteral("CQ World Wide DX Contest CW")));
    EXPECT_EQ(ContestChooserController::menuItemTitle(QStringLiteral("CQ World Wide DX Contest CW")),
              QStringLiteral("CQ World Wide DX Contest CW"));
    // The title is the catalogue name with the note appended. It serves twice: its wording is
    // checked here, and it is the text by which the item is picked below.
    const QString marked = ContestChooserController::menuItemTitle(unbuilt);
    EXPECT_EQ(marked, unbuilt + QStringLiteral(" (rules not built yet: General Logging)"));

    // Events still queued from the start of the program are run before the status log is emptied,
    // so that messages they write are cleared too and cannot be taken for the new log's.
    QCoreApplication::processEvents();
    StatusLog::shared().clear();
    // Index 90 merely names the file. What goes in is the marked title, while the log is expected
    // to carry the bare catalogue name, so the note must not find its way into the log.
    LogWindow* w = newLogFor(marked, 90); // the operator picks the marked item
    ASSERT_TRUE(w);
    // The two names differ on purpose: the summary keeps the contest the operator chose, while the
    // rules object reports "General Logging". The log thus still knows its contest although other
    // rules judge it.
    EXPECT_EQ(w->log()->summary().contestName, unbuilt);
    EXPECT_EQ(w->log()->contestRules()->contestName(), QStringLiteral("General Logging"));
    // Lets events queued while the log was being made run before the text is read, so a message
    // delivered through the event loop is seen as well.
    QCoreApplication::processEvents();
    // Looks for the sentence anywhere in the text, as making a log may write other messages too.
    // On failure the full status text is printed.
    EXPECT_TRUE(StatusLog::shared().text().contains(QStringLiteral("The rules of %1 are not built yet").arg(unbuilt)))
        << StatusLog::shared().text().toStdString();
}

TEST_F(LogContestChooserWiringTest, EntryLinesShowTheChosenContestsOwnFieldsAndJudgeByItsRules)
{
    using namespace EntryField;
    // One expected entry line, with the tags listed from left to right. A case without a
    // sentDescription leaves it null, and the loop then skips the check of the sent exchange.
    struct Case {
        const char* name;
        QList<int> tags;
        const char* sentDescription = nullptr;
    };
    // The lists show how far the entry lines differ: Sweepstakes puts the serial before the call,
    // while the Stew Perry contest has just a call and a grid. The descriptions cover what the own
    // station sends, which need not match the fields: Virginia and Pennsylvania both show call,
    // serial and info, yet one sends a county and the other a section or 'DX'.
    const Case cases[] = {
        {"ARRL Sweepstakes CW", {Serial, Precedence, Call, Check, Info}},
        {"North American QSO Party CW", {Call, Name, Info}},
        {"ARRL International DX Contest CW Inside", {Call, SentReport, ReceivedReport, Power}},
        {"Virginia QSO Party In Virginia", {Call, Serial, Info}, "Call   Serial   County"},
        {"Florida QSO Party In Florida", {Call, SentReport, ReceivedReport, Info}, "Call   Report   County"},
        {"Pennsylvania QSO Party Outside Pennsylvania", {Call, Serial, Info}, "Call   Serial   ARRL Section/'DX'"},
        {"North Carolina QSO Party Outside North Carolina", {Call, Info}, "Call   State/Province/DX"},
        {"Canadian Prairies QSO Party In CP", {Call, SentReport, ReceivedReport, Info}, "Call   Report   District"},
        {"California QSO Party In California", {Call, Serial, Info}, "Call   Serial   County"},
        {"Colorado QSO Party In Colorado", {Call, Name, Info}, "Call   Name   County"},
        {"Minnesota QSO Party Outside Minnesota", {Call, Name, Info}, "Call   Name   State/Province/DX"},
        {"Wisconsin QSO Party In Wisconsin", {Call, Info}, "Call   County"},
        {"ARRL Field Day", {Call, Check, Info}},
        {"Stew Perry 160m Contest", {Call, Grid}},
        {"Special Event Station", {Call, SentReport, ReceivedReport, Notes}},
    };
    // Fifteen cases use "log 0" to "log 14", and the Sweepstakes log made after the loop goes on
    // with "log 15", so it is a new file beside the Sweepstakes log of the first case.
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogWindow* w = newLogFor(QString::fromUtf8(c.name), index++);
        ASSERT_TRUE(w);
        EXPECT_EQ(shownTags(w), c.tags);
        // Null means that the case makes no claim about the sent exchange, not that the
        // description is expected to be empty.
        if (c.sentDescription) {
            const ContestRulesBase* made = w->log()->contestRules();
            ASSERT_TRUE(made);
            EXPECT_EQ(made->sentExchangeDescription(), QString::fromUtf8(c.sentDescription));
        }
    }

    // The Sweepstakes log reopened after a restart keeps its class.
    LogWindow* ss = newLogFor(QStringLiteral("ARRL Sweepstakes CW"), index++);
    ASSERT_TRUE(ss);

    // The entry line judges with the contest's rules: one QSO per station, whatever the band.
    QsoEntryLineView* run = ss->entryLines()->runLine();
    // The controller behind the same run line whose view is held in run. Text is typed into the
    // view's fields, while the frequency, which has no field among those shown, is set on the
    // controller's QSO.
    QsoEntryController* line = positionOf(ss->log())->entryControllerForRun();
    // 14.025 MHz, in the 20 metre band. The frequency is set before the call is typed, so the QSO
    // has its band by the time the line judges it.
    line->qso().setTransmitFrequency(14025000);
    // The fields are filled by key events, so the text passes through the same input handling as
    // an operator's typing. The letters are in lower case, and the QSO checks below show that the
    // exchange is understood all the same.
    QTest::keyClicks(run->field(Serial), "12");
    QTest::keyClicks(run->field(Precedence), "b");
    QTest::keyClicks(run->field(Call), "k5xyz");
    QTest::keyClicks(run->field(Check), "99");
    QTest::keyClicks(run->field(Info), "stx");
    positionOf(ss->log())->logIt();
    // Asserted, not merely expected, because the next lines take first() of the list, which must
    // not be called on an empty one.
    ASSERT_EQ(ss->log()->qsoCount(), 1);
    // Not suspect means that the rules accepted the whole typed exchange. The region multiplier
    // flag goes further: "stx" was recognised as a section, and as the first QSO of the log it
    // counts as a new one.
    EXPECT_FALSE(ss->log()->persistentQsos().first().isSuspectQso());
    EXPECT_TRUE(ss->log()->persistentQsos().first().testFlag(QsoFlag::RegionMultiplier));
    // Now 7.025 MHz, in the 40 metre band. Under rules that count a station once per band the same
    // call would be a fresh QSO here, so the duplicate message proves that the band plays no part.
    line->qso().setTransmitFrequency(7025000);
    // The call alone is enough: the line judges while it is being typed, and this second QSO is
    // not logged.
    QTest::keyClicks(run->field(Call), "k5xyz");
    EXPECT_EQ(run->statusLabel()->text(), QStringLiteral("✦ Duplicate QSO ✦"));
    // Empties the line again, so the typed but unlogged duplicate is not left standing when the
    // log is closed.
    line->clear();
    // The path is fetched while the log is still open. After the close, ss, run and line belong to
    // a log that is no longer current and are not used again.
    const QString file = ss->log()->filePath();
    LogDocumentController::shared().closeCurrentLog();
    // The answer has to be waiting before the menu action is triggered, because the action asks
    // for the file while it runs. The menu item is then found by its exact text, including the
    // single ellipsis character.
    profile.alerts().answerNextFile(file);
    app->menuRouter().action(QStringLiteral("File"), QStringLiteral("Open Log…"))->trigger();
    // Taken anew from the document controller, since the reopened log is another object than the
    // one closed above.
    Log* reopened = LogDocumentController::shared().currentLog();
    ASSERT_TRUE(reopened);
    const ContestRulesBase* made = reopened->contestRules();
    ASSERT_TRUE(made);
    // The rules are now chosen from what the file holds, with no chooser involved, so this shows
    // that the contest name survives saving and leads back to the same class.
    EXPECT_EQ(rulesClassName(*made), QStringLiteral("ARRLSweepstakes"));
    EXPECT_TRUE(profile.alerts().alerts.isEmpty()) << "no unknown-contest alert";
}

// The weekly events sit under "Nontest", the CW Open under "Other A-H"; their new logs show
// their own fields.
TEST_F(LogContestChooserWiringTest, WeeklyAndRegionalContestsShowTheirGroupsAndFields)
{
    // Kept for the whole lookup instead of using offeredNames(), because the flattened list no
    // longer tells which group a name came from.
    ContestChooserController chooser;
    chooser.windowDidLoad();
    // Gives the title of the first group holding the name, or an empty string when no group does.
    // An unlisted contest therefore fails the comparison with its group title and needs no check
    // of its own.
    const auto groupOf = [&](const QString& name) {
        for (const auto& group : chooser.menuGroups())
            if (group.contestNames.contains(name))
                return group.title;
        return QString();
    };
    for (const char* name : {"03Z CWOps Mini-CWT", "07Z CWOps Mini-CWT", "13Z CWOps Mini-CWT", "19Z CWOps Mini-CWT",
                             "K1USN Slow Speed Test Monday", "K1USN Slow Speed Test Friday", "03Z Medium Speed Test",
                             "13Z Medium Speed Test", "19Z Medium Speed Test"})
        EXPECT_EQ(groupOf(QString::fromUtf8(name)), QStringLiteral("Nontest")) << name;
    EXPECT_EQ(groupOf(QStringLiteral("CWOps CW Open Competition")), QStringLiteral("Other A-H"));

    using namespace EntryField;
    // The expected entry line and, where given, the hint for the received check field. A null
    // checkTip skips that check.
    struct Case {
        const char* name;
        QList<int> tags;
        const char* checkTip = nullptr;
    };
    // Similar fields come in different orders: the Mini-CWT shows call, name and info, the CW Open
    // call, serial and name. In the All Asian contest the general check field is used for an age,
    // which nothing but its tip reveals.
    const Case cases[] = {
        {"13Z CWOps Mini-CWT", {Call, Name, Info}},
        {"CWOps CW Open Competition", {Call, Serial, Name}},
        {"All Asian DX Contest CW Outside Asia", {Call, SentReport, ReceivedReport, Check}, "Age"},
        {"World Wide Sideband Activity Contest", {Call, ReceivedReport, Info}},
    };
    int index = 200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogWindow* w = newLogFor(QString::fromUtf8(c.name), index++);
        ASSERT_TRUE(w);
        EXPECT_EQ(w->log()->summary().contestName, QString::fromUtf8(c.name));
        EXPECT_EQ(shownTags(w), c.tags);
        if (c.checkTip) {
            const ContestRulesBase* made = w->log()->contestRules();
            ASSERT_TRUE(made);
            EXPECT_EQ(made->receivedCheckTip(), QString::fromUtf8(c.checkTip));
        }
    }
}

// The RSGB HF entry lines, and the obsolete RSGB entries: not offered, yet their saved logs
// reopen under their own classes.
TEST_F(LogContestChooserWiringTest, RsgbEntryLinesAndObsoleteRsgbLogsReopen)
{
    using namespace EntryField;
    // The two logs differ in their last fields: the island contest ends in one info field, whereas
    // the club calls contest has a club status and a club name in its place.
    LogWindow* iota = newLogFor(QStringLiteral("RSGB Islands On The Air Contest"), 200);
    ASSERT_TRUE(iota);
    EXPECT_EQ(shownTags(iota), (QList<int>{Call, SentReport, ReceivedReport, Serial, Info}));
    LogWindow* clubs = newLogFor(QStringLiteral("RSGB 160m Affiliated Societies (Club Calls) Contest"), 201);
    ASSERT_TRUE(clubs);
    EXPECT_EQ(shownTags(clubs), (QList<int>{Call, SentReport, ReceivedReport, Serial, ClubStatus, ClubName}));
    // Closes the last log made through the chooser, so that the part below starts without a
    // current log, just as each pass of its loop leaves things.
    LogDocumentController::shared().closeCurrentLog();

    const QStringList listed = offeredNames();
    // Contests that are gone from the menu but still have rules, so that old logs stay readable.
    // The two RoLo entries share one class, as do the three Hope QSO Party entries, while the DX
    // contest has a class for each side.
    const struct {
        const char* name;
        const char* cls;
    } obsolete[] = {{"RSGB DX Contest In UK", "RSGBDXContestInUnitedKingdom"},
                    {"RSGB DX Contest Outside UK", "RSGBDXContestOutsideUnitedKingdom"},
                    {"RSGB RoLo CW Contest", "RSGBRoLo"},
                    {"RSGB RoLo SSB Contest", "RSGBRoLo"},
                    {"RSGB Hope QSO Party CW", "RSGBHopeQsoParty"},
                    {"RSGB Hope QSO Party SSB", "RSGBHopeQsoParty"},
                    {"RSGB Hope QSO Party RTTY", "RSGBHopeQsoParty"}};
    int index = 210;
    for (const auto& o : obsolete) {
        SCOPED_TRACE(o.name);
        const QString name = QString::fromUtf8(o.name);
        // Checked before the log is made: since the chooser cannot create such a log, the file has
        // to come from saveAndReopen() instead of newLogFor().
        EXPECT_FALSE(listed.contains(name));
        // The seven files run from "obsolete 210.ql-binary" to "obsolete 216.ql-binary", apart
        // from each other and from the two logs made above.
        const QString file = dir.filePath(QStringLiteral("obsolete %1.ql-binary").arg(index++));
        Log* reopened = saveAndReopen(file, name);
        ASSERT_TRUE(reopened);
        const ContestRulesBase* made = reopened->contestRules();
        ASSERT_TRUE(made);
        EXPECT_EQ(rulesClassName(*made), QString::fromUtf8(o.cls));
        // Each log is closed before the next file is written and opened, so the next pass cannot
        // find this one as the current log.
        LogDocumentController::shared().closeCurrentLog();
    }
    // Checked once at the end for all the files: an alert raised by any one of the reopened logs
    // would still be in the list.
    EXPECT_TRUE(profile.alerts().alerts.isEmpty()) << "no unknown-contest alert";
}

// The European national contests' entry lines and sent exchanges, the Polish one by the own
// call of the new log.
TEST_F(LogContestChooserWiringTest, EuropeanNationalContestsOpenWithTheirOwnFields)
{
    using namespace EntryField;
    // Adds the own call to the expectation, because here the call can decide what is sent. The
    // entry fields and the sent fields are separate lists and need not agree: the UBA entry line
    // shows no sent report, yet a report is part of what is sent.
    struct Case {
        const char* name;
        const char* myCall;
        QList<int> tags;
        const char* sentDescription;
        QList<int> sentTags;
    };
    // The Polish contest stands here twice with the same entry fields. With SP5ABC the exchange is
    // a voivodeship in the info field, with DL1ABC it is a serial number, so the own call alone
    // makes the difference.
    const Case cases[] = {
        {"Helvetia In Switzerland", "HB9ABC", {Call, SentReport, ReceivedReport, Info}, "Call   Report   Canton",
         {Call, SentReport, Info}},
        {"Helvetia Outside Switzerland", "DL1ABC", {Call, SentReport, ReceivedReport, Info}, "Call   Report   Serial",
         {Call, SentReport, Serial}},
        {"UBA DX Contest CW", "DL1ABC", {Call, ReceivedReport, Serial, Info}, "Call   Report   Serial",
         {Call, SentReport, Serial}},
        {"European Union DX Contest Outside European Union", "W1ABC", {Call, SentReport, ReceivedReport, Info},
         "Call   Report   ITU Zone", {Call, SentReport, Zone}},
        {"Polish DX Contest", "SP5ABC", {Call, SentReport, ReceivedReport, Info}, "Call   Report   Voivodeship",
         {Call, SentReport, Info}},
        {"Polish DX Contest", "DL1ABC", {Call, SentReport, ReceivedReport, Info}, "Call   Report   Serial",
         {Call, SentReport, Serial}},
    };
    int index = 200;
    for (const Case& c : cases) {
        // The call is part of the trace because the contest name alone would not tell the two
        // Polish cases apart.
        SCOPED_TRACE(std::string(c.name) + " " + c.myCall);
        // Must come before newLogFor(): the new log takes its own call from the defaults, and a
        // call stored afterwards would leave the case running with the previous one.
        UserDefaults::standard().setString(QStringLiteral("MyCall"), QString::fromUtf8(c.myCall));
        LogWindow* w = newLogFor(QString::fromUtf8(c.name), index++);
        ASSERT_TRUE(w);
        EXPECT_EQ(shownTags(w), c.tags);
        const ContestRulesBase* made = w->log()->contestRules();
        ASSERT_TRUE(made);
        const ContestRulesBase& rules = *made;
        EXPECT_EQ(rules.sentExchangeDescription(), QString::fromUtf8(c.sentDescription));
        EXPECT_EQ(rules.activeSentExchangeFieldTags(), c.sentTags);
        // Of the cases above this holds for "Helvetia In Switzerland" alone, as "Helvetia Outside
        // Switzerland" does not begin that way. The inside station sends its canton in the info
        // field, and the tip has to say so.
        if (QString::fromUtf8(c.name).startsWith(QLatin1String("Helvetia In"))) {
            EXPECT_EQ(rules.sentInfoTip(), QStringLiteral("Canton"));
        }
    }
}

// European and worldwide contests II: the entry lines and sent exchanges the New Log command
// gives three of them.
TEST_F(LogContestChooserWiringTest, EuropeanAndWorldwideContestsOpenWithTheirOwnFields)
{
    using namespace EntryField;
    // The received and the sent side of one contest: the first tag list is the entry line, the
    // second the own exchange.
    struct Case {
        const char* name;
        QList<int> tags;
        const char* sentDescription;
        QList<int> sentTags;
    };
    // The same general fields carry quite different things: info is a club with member number in
    // one contest and a Mexican state in another, and check is the year of the first licence. In
    // the Mexican contest the entry line and the sent exchange are the same two fields, with no
    // report.
    const Case cases[] = {
        {"International Naval Contest Member", {Call, ReceivedReport, Info}, "Call   Report   Club+MemberNumber",
         {Call, SentReport, Info}},
        {"European HF Championship", {Call, ReceivedReport, Check}, "Call   Report   Year First Licensed",
         {Call, SentReport, Check}},
        {"Mexico International RTTY Contest In Mexico", {Call, Info}, "Call   Mexican State", {Call, Info}},
    };
    // Set once ahead of the loop, in place of the W1XYZ from SetUp(), and used by all the cases.
    UserDefaults::standard().setString(QStringLiteral("MyCall"), QStringLiteral("DL1ABC"));
    int index = 300;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogWindow* w = newLogFor(QString::fromUtf8(c.name), index++);
        ASSERT_TRUE(w);
        EXPECT_EQ(shownTags(w), c.tags);
        const ContestRulesBase* made = w->log()->contestRules();
        ASSERT_TRUE(made);
        const ContestRulesBase& rules = *made;
        EXPECT_EQ(rules.sentExchangeDescription(), QString::fromUtf8(c.sentDescription));
        EXPECT_EQ(rules.activeSentExchangeFieldTags(), c.sentTags);
    }
}

// The Black Sea Cup is no longer offered, yet a saved log of it reopens under its own class.
TEST_F(LogContestChooserWiringTest, TheObsoleteBlackSeaCupLogReopens)
{
    // The first half of the rule is that the menu does not list the name; the second half, below,
    // is that a file with that name still opens with its own rules and without an alert.
    const QStringList listed = offeredNames();
    const QString name = QStringLiteral("Black Sea Cup");
    EXPECT_FALSE(listed.contains(name));
    const QString file = dir.filePath(QStringLiteral("black sea cup.ql-binary"));
    Log* reopened = saveAndReopen(file, name);
    ASSERT_TRUE(reopened);
    const ContestRulesBase* rules = reopened->contestRules();
    ASSERT_TRUE(rules);
    EXPECT_EQ(rulesClassName(*rules), QStringLiteral("BlackSeaCup"));
    // The fields are asked of the rules directly and not read from a window, so this covers the
    // rules the file leads to and not how they are displayed.
    EXPECT_EQ(rules->activeQsoEntryFieldTags(),
              (QList<int>{EntryField::Call, EntryField::SentReport, EntryField::ReceivedReport, EntryField::Info}));
    LogDocumentController::shared().closeCurrentLog();
    EXPECT_TRUE(profile.alerts().alerts.isEmpty()) << "no unknown-contest alert";
}

// The RSGB VHF entry lines: picked in the chooser, and the obsolete entries (not offered)
// opened by name from saved logs.
TEST_F(LogContestChooserWiringTest, RsgbVhfEntryLinesAndObsoleteVhfLogsReopen)
{
    using namespace EntryField;
    // The activity contest and the May contest share their first five fields; the May contest adds
    // an info field, and its tip is checked below because the tag does not tell that a district
    // code belongs there.
    LogWindow* ukac = newLogFor(QStringLiteral("RSGB 2m UK Activity Contest"), 300);
    ASSERT_TRUE(ukac);
    EXPECT_EQ(shownTags(ukac), (QList<int>{Call, SentReport, ReceivedReport, Serial, Grid}));
    LogWindow* may = newLogFor(QStringLiteral("RSGB 2m May Contest"), 301);
    ASSERT_TRUE(may);
    EXPECT_EQ(shownTags(may), (QList<int>{Call, SentReport, ReceivedReport, Serial, Grid, Info}));
    const ContestRulesBase* mayRules = may->log()->contestRules();
    ASSERT_TRUE(mayRules);
    EXPECT_EQ(mayRules->receivedInfoTip(), QStringLiteral("District Code"));
    LogDocumentController::shared().closeCurrentLog();

    const QStringList listed = offeredNames();
    // One class can give different entry lines: the three Platinum Jubilee names share a class,
    // but the VHF one adds a grid to the fields of the HF ones. The tags are therefore listed per
    // name and not per class.
    const struct {
        const char* name;
        const char* cls;
        QList<int> tags;
    } obsolete[] = {
        {"RSGB 24Hr VHF MGM Contest", "RSGBMGMAC", {Call, SentReport, ReceivedReport, Grid}},
        {"RSGB 4m April Contest", "RSGB4mContestApril", {Call, SentReport, ReceivedReport, Serial, Grid}},
        {"RSGB 6m April Contest", "RSGB6mAprilContest", {Call, SentReport, ReceivedReport, Serial, Grid, Info}},
        {"RSGB Platinum Jubilee HF CW", "RSGBPlatinumJubilee", {Call, SentReport, ReceivedReport, Serial}},
        {"RSGB Platinum Jubilee HF SSB", "RSGBPlatinumJubilee", {Call, SentReport, ReceivedReport, Serial}},
        {"RSGB Platinum Jubilee VHF", "RSGBPlatinumJubilee", {Call, SentReport, ReceivedReport, Serial, Grid}},
    };
    // Gives "obsolete 310.ql-binary" to "obsolete 315.ql-binary" for the six entries.
    int index = 310;
    for (const auto& o : obsolete) {
        SCOPED_TRACE(o.name);
        const QString name = QString::fromUtf8(o.name);
        EXPECT_FALSE(listed.contains(name));
        const QString file = dir.filePath(QStringLiteral("obsolete %1.ql-binary").arg(index++));
        Log* reopened = saveAndReopen(file, name);
        ASSERT_TRUE(reopened);
        // saveAndReopen() returns the log and not its window, so the window is fetched separately.
        // The comparison after it makes sure that the fields read further down belong to the
        // reopened log and not to another window.
        LogWindow* w = LogWindow::current();
        ASSERT_TRUE(w);
        ASSERT_EQ(reopened, w->log());
        const ContestRulesBase* rules = reopened->contestRules();
        ASSERT_TRUE(rules);
        EXPECT_EQ(rulesClassName(*rules), QString::fromUtf8(o.cls));
        EXPECT_EQ(shownTags(w), o.tags);
        LogDocumentController::shared().closeCurrentLog();
    }
    EXPECT_TRUE(profile.alerts().alerts.isEmpty()) << "no unknown-contest alert";
}

} // namespace

// A new log's category mode is the catalogue's for the entry whenever the rules take that mode:
// a WAE CW log is a CW entry though its rules take CW and SSB; rules of one mode give it, and a
// catalogue mode the rules do not log ("DIGI" for FSK and PSK) leaves the category Mixed.
TEST_F(LogContestChooserWiringTest, ANewLogsCategoryModeIsTheEntrysMode)
{
    // The expected mode is the text kept in the log's category, spelled as there: "CW", "SSB" or
    // "Mixed".
    struct Case {
        const char* name;
        const char* mode;
    };
    // The WAE entries are the telling ones: one class serves them all, so the mode has to come
    // from the entry's name. The IARU contest and the RSGB data contest both end up as "Mixed".
    const Case cases[] = {
        {"Worked All Europe CW In Europe", "CW"},
        {"Worked All Europe CW Outside Europe", "CW"},
        {"Worked All Europe SSB In Europe", "SSB"},
        {"CQ 160m Contest SSB", "SSB"},
        {"RSGB International Low Power Contest", "CW"},
        {"CQ World Wide DX Contest CW", "CW"},
        {"IARU HF Championship", "Mixed"},
        {"RSGB 80m Club Championship Data Contest", "Mixed"},
    };
    int index = 400;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogWindow* w = newLogFor(QString::fromUtf8(c.name), index++);
        ASSERT_TRUE(w);
        EXPECT_EQ(w->log()->category().mode, QString::fromUtf8(c.mode));
        // Read back from the log's store into a fresh category, so a mode that was set in memory
        // but not written would fail here although the check above passed.
        ContestCategory stored;
        ASSERT_TRUE(w->log()->store().loadCategory(stored));
        EXPECT_EQ(stored.mode, QString::fromUtf8(c.mode)) << "as the file keeps it";
    }
}

// The IARU and WAE logs show report and info or serial, carry their Cabrillo names and category
// modes; the obsolete WRTC championships are not offered.
TEST_F(LogContestChooserWiringTest, IaruAndWaeLogsShowTheirFieldsAndTheWrtcOnesAreNotOffered)
{
    ContestChooserController chooser;
    chooser.windowDidLoad();
    // Starts empty and collects the names of all groups, so a championship put into any group of
    // the menu would be noticed.
    QStringList listed;
    for (const auto& group : chooser.menuGroups())
        listed += group.contestNames;
    for (const char* name : {"WRTC 2014", "World Radiosport Team Championship 2018",
                             "World Radiosport Team Championship 2022"})
        EXPECT_FALSE(listed.contains(QString::fromUtf8(name))) << name;

    using namespace EntryField;
    // Names two values from different places: the Cabrillo contest name comes from the log's
    // rules, the category mode from the catalogue.
    struct Case {
        const char* name;
        QList<int> tags;
        const char* cabrillo;
        const char* categoryMode;
    };
    // The two WAE cases have the same fields and, by the table at the top, the same class, yet
    // their Cabrillo names end in "-CW" and "-SSB". The rules thus have to know which entry they
    // were made for.
    const Case cases[] = {
        {"IARU HF Championship", {Call, SentReport, ReceivedReport, Info}, "IARU-HF", "Mixed"},
        {"Worked All Europe CW In Europe", {Call, SentReport, ReceivedReport, Serial}, "DARC-WAEDC-CW", "CW"},
        {"Worked All Europe SSB Outside Europe", {Call, SentReport, ReceivedReport, Serial}, "DARC-WAEDC-SSB", "SSB"},
    };
    int index = 300;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogWindow* w = newLogFor(QString::fromUtf8(c.name), index++);
        ASSERT_TRUE(w);
        EXPECT_EQ(shownTags(w), c.tags);
        const ContestRulesBase* made = w->log()->contestRules();
        ASSERT_TRUE(made);
        EXPECT_EQ(made->cabrilloContestName(), QString::fromUtf8(c.cabrillo));
        // Looked up by contest name alone, without the log, so this checks the catalogue's own
        // mode, while the test before this one checks the mode that reaches a new log.
        EXPECT_EQ(ContestInformation::cabrilloCategoryModeForContestName(QString::fromUtf8(c.name)),
                  QString::fromUtf8(c.categoryMode));
    }
}
