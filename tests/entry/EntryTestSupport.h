#pragma once
#include <QHash>
#include <QSet>
#include <QStringList>
#include <functional>

#include "support/TestProfile.h"
#include "entry/Buddies.h"
#include "entry/EntryHost.h"
#include "entry/EntryRules.h"
#include "entry/EntryServices.h"
#include "entry/ExchangeArchiver.h"
#include "entry/TextAdornments.h"

// Rules a test describes field by field.
class ScriptedRules : public EntryRules {
public:
    QList<int> tags = {0, 11, 10, 2};
    bool sentSerial = false;
    bool rovers = false;
    bool fieldDay = false;
    bool complete = true;
    int zone = 0;
    QString kind;
    QSet<int> multKinds;
    std::function<QHash<int, QString>(const EntryQso&)> guesses;
    std::function<QString(int, const EntryQso&, uint, const QString&)> keys;
    int points = -1;

    QList<int> activeQsoEntryFieldTags() const override { return tags; }
    bool hasSentSerial() const override { return sentSerial; }
    QHash<int, QString> guessesForQso(const EntryQso& q) const override { return guesses ? guesses(q) : QHash<int, QString>{}; }
    bool hasRovers() const override { return rovers; }
    bool isExchangeComplete(const EntryQso&, QLError*) const override { return complete; }
    QString infoKind(const EntryQso&) const override { return kind; }
    int zoneKind() const override { return zone; }
    bool isFieldDayContest() const override { return fieldDay; }
    bool hasMultipliersOfKind(int k) const override { return multKinds.contains(k); }
    QString multiplierHash(int k, const EntryQso& q, uint band, const QString& mode) const override
    {
        return keys ? keys(k, q, band, mode) : QString();
    }
    int qsoPoints(const EntryQso&) const override { return points; }
};

// A log side whose flags the test sets per call.
class ScriptedHost : public EntryHost {
public:
    ScriptedRules scripted;
    QHash<QString, quint32> flagsForCall;
    QSet<QString> worked[6];
    qint64 next = 1;
    qint64 kbFocus = 0, txFocus = 0;
    bool commiting = false;

    const EntryRules& rules() const override { return scripted; }
    void updateQsoFlags(EntryQso& q) const override { q.flags = flagsForCall.value(q.receivedExchange.call); }
    qint64 nextSerialNumber() const override { return next; }
    void setNextSerialNumber(qint64 n) override { next = n; }
    qint64 keyboardFocus() const override { return kbFocus; }
    qint64 transmitFocus() const override { return txFocus; }
    bool multiplierWorked(int kind, const QString& key) const override { return worked[kind].contains(key); }
    bool isCommitingQso() const override { return commiting; }
};

class RecordingPartials : public EntryPartials {
public:
    QStringList calls;
    void doCheckPartials(const QString& call, QsoEntryController*) override { calls.append(call); }
};

class FixedRadios : public EntryRadios {
public:
    EntryRadioState states[3];
    EntryRadioState radio(int which) const override { return states[qBound(0, which, 2)]; }
};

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
    TestProfile profile;
    EntryProfile()
    {
        EntryServices::shared().reset();
        Buddies::sharedInstance();
        ExchangeArchiver::sharedExchangeArchiver().possiblyLoadDatabase();
    }
    ~EntryProfile() { EntryServices::shared().reset(); }
};
