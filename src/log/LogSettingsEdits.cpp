/*
 * Writes a whole category or operator list to the store through p_commitChange; the category in
 * memory is replaced and published only after that succeeds, so a failed write leaves it
 * unchanged.
 */
#include "log/Log.h"

#include "platform/Error.h"

bool Log::setCategory(const ContestCategory& c, QLError* error)
{
    if (!p_commitChange([&](QLError* err) { return m_store.writeCategory(c, err); }, error))
        return false;
    m_category = c;
    p_publish();
    return true;
}

bool Log::setOperators(const QList<Operator>& operators, QLError* error)
{
    // Every log keeps at least one operator.
    if (operators.isEmpty())
        return failWith(error, QStringLiteral("Cannot remove the last operator"),
                        QStringLiteral("A log keeps at least one operator."), 0);
    return p_commitChange([&](QLError* err) { return m_store.replaceOperators(operators, err); }, error);
}
