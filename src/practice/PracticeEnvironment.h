#pragma once
// What the simulated stations need of the logger around them: the open log's contest rules and
// the simulator's exchange generator, the operating mode, the operator's location and the
// radios. The hub fills it when practice starts; tests fill it with the real rules and data.
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "model/QLLocation.h"

class ContestRulesBase;
class Countries;
class PracticeExchangeGenerator;

// One radio as the simulator reads it: its frequencies (hertz, 0 when unknown), mode and
// sub-receiver.
struct PracticeRadioState {
    quint64 txFrequency = 0;
    quint64 mainReceiveFrequency = 0;
    quint64 subReceiveFrequency = 0;
    qint64 qsoMode = 0;
    // The radio's own mode number: 3 CW, 4 CW reverse.
    quint64 radioMode = 3;
    bool enabled = true;
    bool hasSubReceiver = false;
    bool subReceiverOn = false;
};

struct PracticeEnvironment {
    enum OpMode : qint64 { TwoTxTwoRx = 0, OneTxOneRx = 1, OneTxTwoRx = 2 };

    std::shared_ptr<const ContestRulesBase> rules;
    PracticeExchangeGenerator* generator = nullptr;
    qint64 opMode = OneTxOneRx;
    // The operator's own call (the log's sent exchange call).
    QString myCall;
    std::optional<QLLocation> myLocation;
    // The country file used for the stations' locations; none: every path is direct.
    const Countries* countries = nullptr;
    // The radios, read when a station needs them (radio 0 and 1).
    std::function<PracticeRadioState(int radio)> radio;
    // "Radio1Submode" / "Radio2Submode" in 2T2R: 0 run.
    qint64 radio1Submode = 0;
    qint64 radio2Submode = 0;

    PracticeRadioState radioState(int which) const { return radio ? radio(which) : PracticeRadioState{}; }

    static PracticeEnvironment& current();
};
