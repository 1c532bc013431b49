// One message record written back by its number.
#include <QSqlQuery>

#include "log/LogStore.h"
#include "platform/Error.h"

// A true result means the statement ran, not that a row changed: a number with no row in the table
// also gives true.
bool LogStore::updateMessage(const MorseMessage& message, QLError* error)
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("UPDATE MorseMessage SET label = ?, content = ? WHERE number = ?"));
    q.addBindValue(message.label);
    q.addBindValue(message.content);
    q.addBindValue(message.number);
    if (!q.exec())
        return p_fail(error, QStringLiteral("Saving a message"));
    return true;
}
