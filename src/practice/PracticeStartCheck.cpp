/*
 * Collects the reasons why practice cannot start into one text, radio by radio, from a callback
 * that supplies each radio's state. Radio 2 counts only when both radios transmit.
 */
#include "practice/PracticeStartCheck.h"

#include "model/Bands.h"

namespace PracticeStartCheck {
namespace {
bool isCw(const PracticeRadioState& r)
{
    return r.radioMode == 3 || r.radioMode == 4;
}

QString radioProblems(int number, const PracticeRadioState& r)
{
    // A disabled radio gives this line alone; its mode and frequency are not judged.
    if (!r.enabled)
        return QStringLiteral("Radio %1 is not enabled.\n").arg(number);
    QString out;
    if (!isCw(r))
        out += QStringLiteral("Radio %1 mode is not CW.\n").arg(number);
    if (Bands::bandForFrequency(r.txFrequency) == 0)
        out += QStringLiteral("Radio %1 transmit frequency is outside ham bands.\n").arg(number);
    return out;
}
} // namespace

QString problems(bool hasGenerator, qint64 opMode, const std::function<PracticeRadioState(int)>& radio)
{
    QString out;
    if (!hasGenerator)
        out += QStringLiteral("The log's contest is not supported.\n");
    // The callback counts radios from 0, the messages from 1. Without a callback a default state
    // is judged.
    out += radioProblems(1, radio ? radio(0) : PracticeRadioState{});
    if (opMode == PracticeEnvironment::TwoTxTwoRx)
        out += radioProblems(2, radio ? radio(1) : PracticeRadioState{});
    return out;
}

bool contestIsSupported(bool hasGenerator, const PracticeRadioState& radio1)
{
    return hasGenerator && isCw(radio1);
}
} // namespace PracticeStartCheck
