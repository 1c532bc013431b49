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

bool LogStore::backupTo(const QString& path, QLError* error) const
{
    // SQLite writes a consistent copy of the open file, journal included; the path is bound.
    QSqlQuery q(db());
    if (!q.prepare(QStringLiteral("VACUUM INTO ?")))
        return p_fail(error, QStringLiteral("Backing up"));
    q.addBindValue(path);
    if (!q.exec())
        return p_fail(error, QStringLiteral("Backing up"));
    return true;
}
