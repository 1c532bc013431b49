/*
 * Test doubles for the entry code, and a profile to run it in. A test sets plain members on the
 * scripted rules and the scripted host, runs the entry code, and reads back what the recording
 * radios, rotators, band activity, partials and keyer wrote into their lists. The host owns its
 * rules and hands them out as a raw pointer, so both are meant to be changed in the middle of a
 * test. The shared services outlive a single test, so the profile resets them both before and
 * after.
 */
#pragma once
#include <QHash>
#include <QSet>
#include <QStringList>
#include <functional>

#include "support/TestProfile.h"
#include "contest/ContestRulesBase.h"
#include "entry/Buddies.h"
#include "entry/EntryHost.h"
#include "entry/EntryServices.h"
#include "entry/ExchangeArchiver.h"
#include "entry/TextAdornments.h"

// Rules a test describes field by field: a contest class of its own over the rules base,
// made as the catalogue makes its classes. What the base decides from its own settings
// (fields, serials, rovers, zone kind) is set through the base's setters; the hooks below
// answer from the members.
class ScriptedRules : public ContestRulesBase {
    QL_RULES_CLASS(ScriptedRules)
public:
    // A contest name with "In" in it makes the rules those of a station inside the area.
    static std::shared_ptr<ScriptedRules> make(const QString& contestName = QStringLiteral("Scripted Contest"))
    {
        return create(nullptr, contestName);
    }

    // While this is false the exchange counts as incomplete, and the history learns nothing from
    // the QSO.
    bool complete = true;
    QString kind;
    // May stay unset: guessesForQso then answers with an empty hash.
    std::function<QHash<int, QString>(const TransientQso&)> guesses;
    // Called with the multiplier kind, the QSO, the band and the mode. Left unset, each multiplier
    // key is a null string.
    std::function<QString(int, const TransientQso&, uint, const QString&)> keys;
    qint64 points = -1;
    bool sweepstakes = false;

    // The kinds of multiplier the contest has (country 0, locator 1, other 2, prefix 3,
    // region 4, zone 5): an empty table for the table kinds, the flag for the others.
    void setMultiplierKinds(const QSet<int>& kinds)
    {
        // An empty table that exists marks the kind as present, and a null pointer takes it away.
        // Every kind is set on each call, so {0, 5} after {1} leaves country and zone on and
        // locator off.
        setCountryMultipliers(kinds.contains(0) ? std::make_shared<const CountryTable>() : nullptr);
        setHasLocatorMultipliers(kinds.contains(1));
        setOtherMultipliers(kinds.contains(2) ? std::make_shared<const RegionTable>() : nullptr);
        setHasPrefixMultipliers(kinds.contains(3));
        setRegionMultipliers(kinds.contains(4) ? std::make_shared<const RegionTable>() : nullptr);
        setHasZoneMultipliers(kinds.contains(5));
    }
    // The codes of the info field: the contest's counties (received by a station outside).
    void setInfoCodes(const QStringList& codes) { setCounties(tableOf(codes)); }
    // The counties this station sends (a station inside the area).
    void setSentCountyCodes(const QStringList& codes)
    {
        // An empty list switches the flag off, which undoes an earlier call with codes; the table
        // is then empty too.
        setSentInfoIsCounties(!codes.isEmpty());
        setSentCounties(tableOf(codes));
    }

    // The error object is left untouched, so a caller told "incomplete" gets no reason with it.
    bool isExchangeComplete(const TransientQso&, QLError*) const override { return complete; }
    QString infoKind(const TransientQso&) const override { return kind; }
    QHash<int, QString> guessesForQso(const TransientQso& q) const override
    {
        return guesses ? guesses(q) : QHash<int, QString>{};
    }
    qint64 qsoPoints(const TransientQso&) const override { return points; }
    bool isARRLSweepstakes() const override { return sweepstakes; }
    void makeMultiplierKey(int kind, const TransientQso& q, const QString&, quint64 band, const QString& mode,
                           RulesKey& made) const override
    {
        // The key comes from the test's own function; the unnamed string argument plays no part in
        // it.
        made.share(key(kind, q, band, mode));
    }

protected:
    using ContestRulesBase::ContestRulesBase;
    // The base sets itself up first, so the values below have the last word. With zone kind 0 a
    // received zone is learnt as a CQ zone; a test sets 1 for ITU zones.
    void initialize() override
    {
        ContestRulesBase::initialize();
        setActiveQsoEntryFieldTags({0, 11, 10, 2});
        setCheckIsNumeric(false);
        setZoneKind(0);
    }

private:
    QString key(int kind, const TransientQso& q, quint64 band, const QString& mode) const
    {
        // The band is narrowed to uint here because the test's function takes it that way.
        return keys ? keys(kind, q, uint(band), mode) : QString();
    }
    // Each record carries its code and nothing else. The table is filled while it can still be
    // changed and then handed out as const.
    static std::shared_ptr<const RegionTable> tableOf(const QStringList& codes)
    {
        auto table = std::make_shared<RegionTable>();
        for (const QString& code : codes) {
            auto record = std::make_shared<MultiplierInfo>();
            record->code = code;
            table->insert(code, record);
        }
        return table;
    }
};

// A log side whose flags the test sets per call.
class ScriptedHost : public EntryHost {
public:
    // Holds the rules alive for the pointer that rules() returns; replacing it can leave an
    // earlier pointer dangling.
    std::shared_ptr<ScriptedRules> scripted = ScriptedRules::make();
    // A call not listed here gets flags 0, and the looked-up value replaces whatever flags the QSO
    // had.
    QHash<QString, quint32> flagsForCall;
    // One set of worked keys for each multiplier kind, indexed directly, so the kind must be 0 to
    // 5.
    QSet<QString> worked[6];
    // Stays as it is until setNextSerialNumber or the test changes it; asking for the number does
    // not advance it.
    qint64 next = 1;
    qint64 kbFocus = 0, txFocus = 0;
    bool commiting = false;

    ContestRulesBase* rules() const override { return scripted.get(); }
    void updateQsoFlags(TransientQso& q) const override { q.flags = flagsForCall.value(q.receivedExchange.call()); }
    qint64 nextSerialNumber() const override { return next; }
    void setNextSerialNumber(qint64 n) override { next = n; }
    qint64 keyboardFocus() const override { return kbFocus; }
    qint64 transmitFocus() const override { return txFocus; }
    bool multiplierWorked(int kind, const QString& key) const override { return worked[kind].contains(key); }
    bool isCommitingQso() const override { return commiting; }

    // The log's key commands, recorded.
    QStringList commands;
    // Not owned. Null means that no entry line has the keyboard.
    QsoEntryController* keyboardLine = nullptr;
    void logIt() override { commands << QStringLiteral("logIt"); }
    void doMagicMessage() override { commands << QStringLiteral("doMagicMessage"); }
    void clearFocusedQsoEntry() override { commands << QStringLiteral("clearFocusedQsoEntry"); }
    void clearUnfocusedQsoEntry() override { commands << QStringLiteral("clearUnfocusedQsoEntry"); }
    void correctLastQso() override { commands << QStringLiteral("correctLastQso"); }
    QsoEntryController* lineWithKeyboardFocus() const override { return keyboardLine; }
};

// Radios whose state the test sets and whose commands it reads back.
class RecordingRadios : public EntryRadios {
public:
    // Radio numbers are clamped to this array: -1 reads states[0] and 7 reads states[2].
    EntryRadioState states[3];
    bool subReceiver[3] = {false, false, false};
    bool focusMatchesTransmit = true;
    // The listen commands below change these as well as recording themselves, so a later question
    // gets a matching answer. The transmit commands are recorded and change no state.
    bool listening1 = true, listening2 = false;
    QStringList calls;

    EntryRadioState radio(int which) const override { return states[qBound(0, which, 2)]; }
    bool hasSubReceiver(int which) const override { return subReceiver[qBound(0, which, 2)]; }
    void changeReceiveFrequency(int which, quint64 rx, quint64 tx, const QString& mode) override
    {
        // Receive comes before transmit: radio 1 with 14025000 and 14030000 in CW reads "rx 1
        // 14025000 14030000 CW".
        calls << QStringLiteral("rx %1 %2 %3 %4").arg(which).arg(rx).arg(tx).arg(mode);
    }
    void changeSubReceiverFrequency(int which, quint64 hz, const QString& mode) override
    {
        calls << QStringLiteral("sub %1 %2 %3").arg(which).arg(hz).arg(mode);
    }
    void changeBand(int which, int band) override { calls << QStringLiteral("band %1 %2").arg(which).arg(band); }
    void changeMode(int qsoMode, int n) override { calls << QStringLiteral("mode %1 %2").arg(qsoMode).arg(n); }
    void toggleSpotTone() override { calls << QStringLiteral("toggleSpotTone"); }
    void goToQso(int n, quint64 rx, quint64 tx, const QString& mode) override
    {
        calls << QStringLiteral("goToQso %1 %2 %3 %4").arg(n).arg(rx).arg(tx).arg(mode);
    }
    void changeSubReceiver(quint64 rx, quint64 tx, const QString& mode) override
    {
        calls << QStringLiteral("changeSubReceiver %1 %2 %3").arg(rx).arg(tx).arg(mode);
    }
    void transmitRadio1() override { calls << QStringLiteral("transmitRadio1"); }
    void transmitRadio2() override { calls << QStringLiteral("transmitRadio2"); }
    void toggleTransmitRadio() override { calls << QStringLiteral("toggleTransmitRadio"); }
    bool keyboardFocusMatchesTransmitRadio() const override { return focusMatchesTransmit; }
    bool listeningOnRadio1() const override { return listening1; }
    bool listeningOnRadio2() const override { return listening2; }
    void listenToRadio1() override
    {
        calls << QStringLiteral("listenToRadio1");
        listening1 = true;
        listening2 = false;
    }
    void listenToRadio2() override
    {
        calls << QStringLiteral("listenToRadio2");
        listening1 = false;
        listening2 = true;
    }
    void listenToBothRadios() override
    {
        calls << QStringLiteral("listenToBothRadios");
        listening1 = listening2 = true;
    }
};

// Turning rotator 1 to 45.5 degrees is recorded as "1 45.5".
class RecordingRotators : public EntryRotators {
public:
    QStringList calls;
    void setBearing(int rotator, double degrees) override { calls << QStringLiteral("%1 %2").arg(rotator).arg(degrees); }
};

// Records questions as well as commands, in one list, so a test can check their order. Each speed
// question gets the same wpm, whatever the call or band.
class RecordingBandActivity : public EntryBandActivity {
public:
    QStringList calls;
    int wpm = 0;
    void showAndFocusTable(int band) override { calls << QStringLiteral("show %1").arg(band); }
    int wpmForCall(int band, const QString& call) const override
    {
        // The interface makes this question const, yet it has to be recorded, so the const is cast
        // away. That is valid as long as the object itself is not declared const.
        const_cast<RecordingBandActivity*>(this)->calls << QStringLiteral("wpm %1 %2").arg(band).arg(call);
        return wpm;
    }
    void clearNearbyEntries(int band, quint64 hz) override { calls << QStringLiteral("clear %1 %2").arg(band).arg(hz); }
    void createActivityWithQso(const QString& call, quint64 hz, const QString& mode) override
    {
        calls << QStringLiteral("create %1 %2 %3").arg(call).arg(hz).arg(mode);
    }
};

// Keeps the calls in the order they were checked; the line that asked is ignored.
class RecordingPartials : public EntryPartials {
public:
    QStringList calls;
    void doCheckPartials(const QString& call, QsoEntryController*) override { calls.append(call); }
};

// For tests that need radio states but no record of commands: everything except the state question
// is left to the base class.
class FixedRadios : public EntryRadios {
public:
    EntryRadioState states[3];
    EntryRadioState radio(int which) const override { return states[qBound(0, which, 2)]; }
};

// Characters are joined in the order they are sent, so 'C' followed by 'Q' reads "CQ".
class RecordingKeyer : public EntryKeyer {
public:
    bool keyboardMode = true;
    QString sent;
    bool isImmediateMorseMode() const override { return keyboardMode; }
    void sendCharacter(QChar c) override { sent += c; }
};

// A profile with the entry services reset to their stand-ins and the shared objects
// following the profile's settings.
struct EntryProfile {
    // As a member it is made before the constructor body runs and destroyed after the destructor
    // body, so the services are reset while the profile still exists.
    TestProfile profile;
    // The services go back to their defaults before the history loads, so the load does not run
    // with functions left by an earlier test. The load also drops what that test taught the shared
    // history.
    EntryProfile()
    {
        EntryServices::shared().reset();
        Buddies::sharedInstance();
        ExchangeArchiver::sharedExchangeArchiver().possiblyLoadDatabase();
    }
    // Functions a test installed may capture its fixture, so they must go before the fixture's
    // memory does.
    ~EntryProfile() { EntryServices::shared().reset(); }
};
