#include "log/LogStore.h"

#include <QSqlQuery>

bool LogStore::replaceOperators(const QList<Operator>& operators, QLError* error)
{
    QSqlQuery q(db());
    if (!q.exec(QStringLiteral("DELETE FROM Operator")))
        return p_fail(error, QStringLiteral("Saving the operators"));
    for (const Operator& op : operators)
        if (!addOperator(op, error))
            return false;
    return true;
}
