#pragma once
// The grammar of the simulator's call-history file ("NAQPCW.txt"): pieces split at white
// space, each "call,name,location[,...]"; pieces beginning "#" or "!!" are comments.
#include <QByteArray>
#include <QList>
#include <QString>

namespace PracticeCallHistory {
struct Record {
    QString call;     // upper case, a valid call
    QString name;     // capitalised: first letter upper case, the rest lower case
    QString location; // as given
};
// The well-formed records of the text, in order; malformed pieces (and pieces with a byte
// that is not 7-bit text) are skipped.
QList<Record> parse(const QByteArray& bytes);
// Nothing but 7-bit text (no NUL).
bool isText(const QByteArray& bytes);
} // namespace PracticeCallHistory
