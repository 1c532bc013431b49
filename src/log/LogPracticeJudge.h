#pragma once
// The contest simulator's judge of the QSOs the log stores while practice is on: called for
// each record before it is stored, it writes the verdict into the record's notes. The radio is
// 0, or 1 for the second radio's line. The program installs it; without it nothing is judged.
#include <functional>

class TransientQso;

namespace LogPracticeJudge {
using Judge = std::function<void(TransientQso& qso, int radio)>;
void install(Judge judge);
const Judge& judge();
} // namespace LogPracticeJudge
