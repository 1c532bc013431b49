#pragma once
// The exchange a log sends: built from the operator's exchange settings and the contest's
// rules, its message template (serial as "#") and the one-line prompt the log window shows.
// Plain functions over values, so they can be checked without a log.
#include <QDate>
#include <QList>
#include <QString>

#include "model/TransientQso.h"

class ContestRulesBase;

// What the sent exchange depends on in a contest's rules.
struct SentExchangeRules {
    QList<int> activeSentExchangeFieldTags;
    bool hasSentSerial = false;
    bool checkIsAge = false;
    int zoneKind = 0;        // 0 CQ zones, otherwise ITU zones
    int gridLocatorType = 0; // 0 four characters, 1 six, 2 eight
    QString sentInfoString;
    bool hasMyInfo = false; // the station's own call is in the country file
    quint64 myCqZone = 0, myItuZone = 0;
    bool isSweepstakes = false; // the exchange includes the sender's call

    // The station's own zones and the sent info are looked up only when building the exchange.
    static SentExchangeRules fromRules(const ContestRulesBase* rules, bool forBuilding = false);
};

// The operator's exchange settings ("SentExchange…").
struct SentExchangeSettings {
    QString call, precedence, name, power, clubStatus, clubName, grid;
    QDate birthDate, firstLicenseDate;

    static SentExchangeSettings fromDefaults();
};

// What the prompt shows besides the exchange.
struct SentExchangePromptInput {
    bool practiceEnabled = false;
    QString lineSentSerial; // the focus line's typed serial; empty when none
    qint64 nextSerialNumber = 1;
    bool leadingZeros = true;
    int serialPrecision = 3;
};

class SentExchangeBuilder {
public:
    static Exchange build(const SentExchangeRules& rules, const SentExchangeSettings& settings,
                             const QDate& today);
    // The grid cut to the locator type's length (longer texts only).
    static QString gridForLocatorType(const QString& grid, int type);
    // Age from the birth date, or the two-digit year of first licence; at least two digits.
    static QString checkText(bool checkIsAge, const QDate& birth, const QDate& firstLicense,
                             const QDate& today);
    // Upper case, fields separated by one blank, the serial as "#"; empty when nothing is sent.
    static QString messageTemplate(const SentExchangeRules& rules, const Exchange& sent);
    static QString prompt(const SentExchangeRules& rules, const Exchange& sent,
                          const SentExchangePromptInput& in);
    // A stored message without the obsolete sent-report token ("^" followed by a blank).
    static QString withoutObsoleteReportToken(const QString& message);
};
