// The log store's writes of the postal identity and the operator list.
#include <QSqlQuery>
#include <QVariant>

#include "log/LogStore.h"

// The statement has no WHERE clause, so it writes every row of Me; with no row there it changes
// nothing and still returns true.
bool LogStore::writeMe(const Me& m, QLError* error)
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("UPDATE Me SET address=?, call=?, city=?, clubName=?, country=?, email=?, "
                             "location=?, name=?, postalCode=?, state=?"));
    // Values bind by position, so this order must stay that of the column list above.
    for (const QString* v : {&m.address, &m.call, &m.city, &m.clubName, &m.country, &m.email, &m.location,
                             &m.name, &m.postalCode, &m.state})
        q.addBindValue(*v);
    if (!q.exec())
        return p_fail(error, QStringLiteral("Saving the station address"));
    return true;
}

bool LogStore::deleteAllOperators(QLError* error)
{
    return p_exec(QStringLiteral("DELETE FROM Operator"), error);
}
