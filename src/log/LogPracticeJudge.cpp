/*
 * Keeps one judge for the whole process, empty until install() moves one in.
 */
#include "log/LogPracticeJudge.h"

namespace LogPracticeJudge {
namespace {
Judge& slot()
{
    static Judge j;
    return j;
}
} // namespace

void install(Judge judge)
{
    slot() = std::move(judge);
}

const Judge& judge()
{
    return slot();
}
} // namespace LogPracticeJudge
