/*
 * Interns strings in an open-addressed hash table so that equal texts share one QString. Both
 * text() overloads turn their input into a UTF-16 view and hand it to p_text(), which returns the
 * kept string or stores a new one until the limit is reached. The table grows through p_rehash(),
 * and the search ends only because slotsFor() leaves free slots.
 */
#include "model/TextPool.h"

#include <algorithm>
#include <cstring>
#include <QHashFunctions>

TextPool::TextPool(qsizetype limit) : m_limit(limit), m_seed(QHashSeed::globalSeed()) {}

size_t TextPool::slotsFor(qsizetype count)
{
    // Room for count texts with a quarter of the table free.
    size_t room = 16;
    // 16 slots take 12 texts; a 13th needs 32, which take 24. Doubling keeps the power of two that
    // the masks rely on.
    while (room - room / 4 < size_t(count))
        room *= 2;
    return room;
}

void TextPool::reserve(qsizetype count)
{
    const size_t room = slotsFor(std::min(count, m_limit));
    if (room > m_slots.size())
        p_rehash(room);
}

void TextPool::p_rehash(size_t room)
{
    std::vector<Slot> kept(room);
    const size_t mask = room - 1;
    for (Slot& slot : m_slots) {
        if (slot.text.isNull())
            continue;
        // The stored hash is masked anew, since a larger table uses more of its bits.
        size_t i = slot.hash & mask;
        while (!kept[i].text.isNull())
            i = (i + 1) & mask;
        kept[i].hash = slot.hash;
        kept[i].text = std::move(slot.text);
    }
    m_slots.swap(kept);
}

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
    return p_text(text);
}

QString TextPool::p_text(QStringView probe)
{
    const size_t hash = qHash(probe, m_seed);
    // With no table yet this wraps round, but the first rehash below sets it again before use.
    size_t mask = m_slots.size() - 1;
    size_t i = hash & mask;
    if (!m_slots.empty()) {
        for (; !m_slots[i].text.isNull(); i = (i + 1) & mask) {
            const Slot& slot = m_slots[i];
            if (slot.hash == hash && slot.text.size() == probe.size() &&
                std::memcmp(slot.text.constData(), probe.data(), size_t(probe.size()) * sizeof(QChar)) == 0)
                return slot.text;
        }
    }
    // A text of its own: the probe may stand over characters the caller reuses.
    QString made(probe.data(), probe.size());
    if (m_count < m_limit) {
        if (m_slots.size() - m_slots.size() / 4 < size_t(m_count) + 1) {
            p_rehash(slotsFor(m_count + 1));
            mask = m_slots.size() - 1;
            // The rehash moved the texts, so the free slot found earlier no longer holds.
            for (i = hash & mask; !m_slots[i].text.isNull(); i = (i + 1) & mask) {
            }
        }
        m_slots[i].hash = hash;
        m_slots[i].text = made;
        ++m_count;
    }
    return made;
}
