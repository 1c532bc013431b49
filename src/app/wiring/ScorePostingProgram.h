#pragma once
// Puts live score posting into the running program: one poster for the current log, run by
// the application's score timer (its "doPostScore" point).
class ScorePoster;

namespace ScorePostingProgram {
void connect();
// The program's poster (made by connect; null before).
ScorePoster* poster();
} // namespace ScorePostingProgram
