#pragma once
// The exchange generators of the DX, national and club contests the simulator can practise.
#include "contest/practice/PracticeExchangeGenerator.h"

// "5NN" when the rules take a report, then the serial.
class GenericSerialNumberPracticeGenerator : public PracticeExchangeGenerator {
public:
    using PracticeExchangeGenerator::PracticeExchangeGenerator;
    QString generatorName() const override { return QStringLiteral("GenericSerialNumberPracticeGenerator"); }
    QString defineExchange(const QString& call, const MultiplierInfo* info, PracticeExchangeState& state) override;
    bool isReceivedExchangeCorrect(const Exchange& received, const QString& call, const MultiplierInfo* info,
                                   const QString& sent, const QString& original) override;
};

class CQWPXGenerator : public GenericSerialNumberPracticeGenerator {
public:
    using GenericSerialNumberPracticeGenerator::GenericSerialNumberPracticeGenerator;
    QString generatorName() const override { return QStringLiteral("CQWPXGenerator"); }
};

// Inside: the WAE area's calls; outside: every other call.
class WAEDCGenerator : public GenericSerialNumberPracticeGenerator {
public:
    using GenericSerialNumberPracticeGenerator::GenericSerialNumberPracticeGenerator;
    QString generatorName() const override { return QStringLiteral("WAEDCGenerator"); }
    QSet<QString> insideCalls() const override;
    bool isInsideCall(const QString& call) const override;
    QSet<QString> outsideCalls() const override;
    PracticeCallPools makeCallsGenerators() override;
};

// "5NN" when the rules take a report, then the station's ITU zone (rules of zone kind other
// than 0) or CQ zone. Made by the simulator for contests with zone multipliers.
class GenericZoneMultiplierPracticeGenerator : public PracticeExchangeGenerator {
public:
    explicit GenericZoneMultiplierPracticeGenerator(const ContestRulesBase* rules);
    QString generatorName() const override { return QStringLiteral("GenericZoneMultiplierPracticeGenerator"); }
    int zoneKind() const { return m_zoneKind; }
    void setZoneKind(int v) { m_zoneKind = v; }
    QString defineExchange(const QString& call, const MultiplierInfo* info, PracticeExchangeState& state) override;
    bool isReceivedExchangeCorrect(const Exchange& received, const QString& call, const MultiplierInfo* info,
                                   const QString& sent, const QString& original) override;

private:
    int m_zoneKind = 0;
};

// "5NN" and the two-digit year of licensing.
class EuropeanHFChampionshipPracticeGenerator : public PracticeExchangeGenerator {
public:
    using PracticeExchangeGenerator::PracticeExchangeGenerator;
    QString generatorName() const override { return QStringLiteral("EuropeanHFChampionshipPracticeGenerator"); }
    QString defineExchange(const QString& call, const MultiplierInfo* info, PracticeExchangeState& state) override;
    bool isReceivedExchangeCorrect(const Exchange& received, const QString& call, const MultiplierInfo* info,
                                   const QString& sent, const QString& original) override;
    // Tests: the calendar year the licence years count back from (0: the current year).
    void setCurrentYearForTesting(int year) { m_year = year; }

private:
    int m_year = 0;
};

// "5NN" and the society, headquarters or ITU zone of the IARU HF Championship and WRTC.
class WRTCPracticeGenerator : public PracticeExchangeGenerator {
public:
    using PracticeExchangeGenerator::PracticeExchangeGenerator;
    QString generatorName() const override { return QStringLiteral("WRTCPracticeGenerator"); }
    QString defineExchange(const QString& call, const MultiplierInfo* info, PracticeExchangeState& state) override;
    bool isReceivedExchangeCorrect(const Exchange& received, const QString& call, const MultiplierInfo* info,
                                   const QString& sent, const QString& original) override;
    PracticeCallPools makeCallsGenerators() override;
};

// "5NN", then a state or province inside (US and Canada), a power outside.
class ARRLDxPracticeGenerator : public PracticeExchangeGenerator {
public:
    using PracticeExchangeGenerator::PracticeExchangeGenerator;
    QString generatorName() const override { return QStringLiteral("ARRLDxPracticeGenerator"); }
    QSet<QString> insideCalls() const override;
    bool isInsideCall(const QString& call) const override;
    QSet<QString> outsideCalls() const override;
    QString defineExchange(const QString& call, const MultiplierInfo* info, PracticeExchangeState& state) override;
    bool isReceivedExchangeCorrect(const Exchange& received, const QString& call, const MultiplierInfo* info,
                                   const QString& sent, const QString& original) override;
    PracticeCallPools makeCallsGenerators() override;
    QString powerForCall(const QString& call, PracticeExchangeState& state) const;
    QString codeForCall(const QString& call, const MultiplierInfo* info, PracticeExchangeState& state) const;
};

// Operating class and section, drawn anew for every exchange.
class ARRLFieldDayPracticeGenerator : public PracticeExchangeGenerator {
public:
    explicit ARRLFieldDayPracticeGenerator(const ContestRulesBase* rules);
    QString generatorName() const override { return QStringLiteral("ARRLFieldDayPracticeGenerator"); }
    bool allowCutifiedExchange() const override { return false; }
    QString defineExchange(const QString& call, const MultiplierInfo* info, PracticeExchangeState& state) override;
    bool isReceivedExchangeCorrect(const Exchange& received, const QString& call, const MultiplierInfo* info,
                                   const QString& sent, const QString& original) override;
    PracticeCallPools makeCallsGenerators() override;
    // A transmitter count 1 to 20 by weight and a letter A to F ("3A").
    static QString randomOperatingClass();
    static QString randomSectionForCall(const QString& call, const MultiplierInfo* info);
};

// Name and serial (at most 150 before the first QSO).
class MediumSpeedTestGenerator : public PracticeExchangeGenerator {
public:
    explicit MediumSpeedTestGenerator(const ContestRulesBase* rules);
    QString generatorName() const override { return QStringLiteral("MediumSpeedTestGenerator"); }
    QString defineExchange(const QString& call, const MultiplierInfo* info, PracticeExchangeState& state) override;
    bool isReceivedExchangeCorrect(const Exchange& received, const QString& call, const MultiplierInfo* info,
                                   const QString& sent, const QString& original) override;
    PracticeCallPools makeCallsGenerators() override;
    static QString getName(PracticeExchangeState& state);
};

// Serial, precedence, call, age (check) and section.
class ARRLSweepstakesPracticeGenerator : public PracticeExchangeGenerator {
public:
    explicit ARRLSweepstakesPracticeGenerator(const ContestRulesBase* rules);
    QString generatorName() const override { return QStringLiteral("ARRLSweepstakesPracticeGenerator"); }
    QString defineExchange(const QString& call, const MultiplierInfo* info, PracticeExchangeState& state) override;
    bool isReceivedExchangeCorrect(const Exchange& received, const QString& call, const MultiplierInfo* info,
                                   const QString& sent, const QString& original) override;
    PracticeCallPools makeCallsGenerators() override;

private:
    WeightedObjectGenerator m_precedenceGenerator;
};

// "5NN", then a Russian station's oblast ("DK" when unknown), any other station's serial.
class RussianDXContestPracticeGenerator : public PracticeExchangeGenerator {
public:
    using PracticeExchangeGenerator::PracticeExchangeGenerator;
    QString generatorName() const override { return QStringLiteral("RussianDXContestPracticeGenerator"); }
    QString defineExchange(const QString& call, const MultiplierInfo* info, PracticeExchangeState& state) override;
    bool isReceivedExchangeCorrect(const Exchange& received, const QString& call, const MultiplierInfo* info,
                                   const QString& sent, const QString& original) override;
    static bool isRussian(const MultiplierInfo* info);
};

// "5NN" and a two-digit age.
class AllAsianDXPracticeGenerator : public PracticeExchangeGenerator {
public:
    using PracticeExchangeGenerator::PracticeExchangeGenerator;
    QString generatorName() const override { return QStringLiteral("AllAsianDXPracticeGenerator"); }
    QString defineExchange(const QString& call, const MultiplierInfo* info, PracticeExchangeState& state) override;
    bool isReceivedExchangeCorrect(const Exchange& received, const QString& call, const MultiplierInfo* info,
                                   const QString& sent, const QString& original) override;
};

// Name and location of the North American QSO Party, drawn anew for every exchange.
class NorthAmericaQsoPartyCwPracticeDelegate : public PracticeExchangeGenerator {
public:
    using PracticeExchangeGenerator::PracticeExchangeGenerator;
    QString generatorName() const override { return QStringLiteral("NorthAmericaQsoPartyCwPracticeDelegate"); }
    QString defineExchange(const QString& call, const MultiplierInfo* info, PracticeExchangeState& state) override;
    bool isReceivedExchangeCorrect(const Exchange& received, const QString& call, const MultiplierInfo* info,
                                   const QString& sent, const QString& original) override;
    PracticeCallPools makeCallsGenerators() override;
    static QString locationForCall(const QString& call, const MultiplierInfo* info);
};

// Placeholders sent when a list to draw from is empty.
namespace PracticePlaceholders {
inline const QString kName = QStringLiteral("OP");
inline const QString kLocation = QStringLiteral("DX");
} // namespace PracticePlaceholders
