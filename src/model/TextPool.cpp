#include "model/TextPool.h"

#include <algorithm>

TextPool::TextPool(qsizetype limit) : m_limit(limit) {}

QString TextPool::text(QLatin1StringView text)
{
    if (text.isEmpty())
        return QString(text);
    m_widened.resize(text.size());
    std::transform(text.begin(), text.end(), m_widened.begin(),
                   [](char c) { return QChar(static_cast<unsigned char>(c)); });
    return p_text(m_widened);
}

QString TextPool::text(QStringView text)
{
    if (text.isEmpty())
        return text.toString();
    return p_text(QString::fromRawData(text.data(), text.size()));
}

QString TextPool::p_text(const QString& probe)
{
    if (const auto kept = m_texts.constFind(probe); kept != m_texts.cend())
        return *kept;
    // A text of its own: the probe may stand over characters the caller reuses.
    QString made(probe.constData(), probe.size());
    if (m_texts.size() < m_limit)
        m_texts.insert(made);
    return made;
}
