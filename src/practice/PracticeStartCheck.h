#pragma once
// Whether practice can start: the log's contest must have an exchange generator and the radios
// that take part (radio 1, and radio 2 in 2T2R) must be enabled, in CW and in a ham band.
#include <QString>
#include <functional>

#include "practice/PracticeEnvironment.h"

namespace PracticeStartCheck {
// One line per problem, each ending in "\n"; empty when practice can start.
QString problems(bool hasGenerator, qint64 opMode, const std::function<PracticeRadioState(int)>& radio);
// Radio 1 is in CW or CW reverse and the contest has a generator.
bool contestIsSupported(bool hasGenerator, const PracticeRadioState& radio1);
} // namespace PracticeStartCheck
