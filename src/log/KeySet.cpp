/*
 * Keeps a set of texts in two open-addressed hash tables, a large and a small part, each shared
 * between copies until changed. A look-up hashes the key once and asks both parts. insert refuses
 * a key that either part holds, so the parts never overlap and their counts can be added up.
 */
#include "log/KeySet.h"

#include <algorithm>
#include <cmath>
#include <QHashFunctions>

// Folds the upper half into the lower 32 bits. The seed can differ between runs, so hashes must
// not be stored outside the process.
quint32 KeySet::hashOf(QStringView key)
{
    const size_t h = qHash(key, QHashSeed::globalSeed());
    return quint32(h ^ (quint64(h) >> 32));
}

// Probes onward from the hash's slot and returns the match or the first empty slot, where the key
// would go. The loop ends because a table is at most half full; the table must not be empty.
const KeySet::Slot* KeySet::findIn(const Data* data, QStringView key, quint32 hash)
{
    const size_t mask = data->table.size() - 1;
    const char16_t* text = data->text.data();
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& s = data->table[i];
        if (s.size < 0)
            return &s;
        if (s.hash == hash && s.size == key.size() &&
            std::equal(key.utf16(), key.utf16() + key.size(), text + s.offset))
            return &s;
    }
}

bool KeySet::holds(const Part& part, QStringView key, quint32 hash)
{
    const Data* data = part.constData();
    return data && data->count > 0 && findIn(data, key, hash)->size >= 0;
}

bool KeySet::contains(QStringView key) const
{
    if (isEmpty())
        return false;
    const quint32 hash = hashOf(key);
    return holds(m_large, key, hash) || holds(m_small, key, hash);
}

void KeySet::addTo(Part& part, QStringView key, quint32 hash)
{
    if (!part.constData())
        part = new Data;
    Data* data = part.data(); // a shared part is copied here, before it changes
    // Grows before the slot is sought, as growing moves the slots. With 16 slots and 8 keys, the
    // ninth gives 18 > 16 and the table goes to 32.
    if (size_t(data->count + 1) * 2 > data->table.size())
        grow(data, std::max<size_t>(16, data->table.size() * 2));
    Slot* slot = const_cast<Slot*>(findIn(data, key, hash));
    slot->hash = hash;
    slot->offset = quint32(data->text.size());
    slot->size = qint32(key.size());
    data->text.insert(data->text.end(), key.utf16(), key.utf16() + key.size());
    ++data->count;
}

bool KeySet::insert(QStringView key)
{
    const quint32 hash = hashOf(key);
    // Asked without a copy: a shared set that holds the key stays shared.
    if (holds(m_large, key, hash) || holds(m_small, key, hash))
        return false;
    const Data* large = m_large.constData();
    if (!large || large->ref.loadRelaxed() == 1) {
        addTo(m_large, key, hash);
        return true;
    }
    addTo(m_small, key, hash);
    // With 10000 keys in the large part the limit is 200; up to 1024 keys it is 64.
    const qsizetype limit = std::max<qsizetype>(64, qsizetype(2 * std::sqrt(double(large->count))));
    if (m_small.constData()->count >= limit) {
        // The small part joins the large one: the one copy of the large part.
        const Part small = m_small;
        // The local copy keeps the small part's data alive while its keys are moved over.
        m_small.reset();
        const Data* from = small.constData();
        for (const Slot& s : from->table)
            if (s.size >= 0)
                addTo(m_large, QStringView(from->text.data() + s.offset, s.size), s.hash);
    }
    return true;
}

void KeySet::reserve(qsizetype keys)
{
    // Rounds up to a power of two at least twice the keys: 100 keys give 256 slots.
    size_t size = 16;
    while (size < size_t(keys) * 2)
        size *= 2;
    if (m_large.constData() && m_large.constData()->table.size() >= size)
        return;
    if (!m_large.constData())
        m_large = new Data;
    Data* data = m_large.data();
    grow(data, size);
}

// size must be a power of two for the mask to work. The text buffer is untouched, so the offsets
// stay valid, and the keys are known to differ, so no texts are compared.
void KeySet::grow(Data* data, size_t size)
{
    std::vector<Slot> old(size);
    old.swap(data->table);
    const size_t mask = size - 1;
    for (const Slot& s : old) {
        if (s.size < 0)
            continue;
        size_t i = s.hash & mask;
        while (data->table[i].size >= 0)
            i = (i + 1) & mask;
        data->table[i] = s;
    }
}

KeySet::const_iterator KeySet::begin() const
{
    return const_iterator(m_large.constData(), m_small.constData());
}

KeySet::const_iterator KeySet::end() const
{
    // Past the last slot of the last part.
    const Data* last = m_small.constData() ? m_small.constData() : m_large.constData();
    if (!last)
        return {};
    const_iterator e;
    // Iterators compare by slot address alone, so the text pointer can stay null.
    e.m_slot = e.m_end = last->table.data() + last->table.size();
    return e;
}

bool operator==(const KeySet& a, const KeySet& b)
{
    if (a.size() != b.size())
        return false;
    if (a.m_large.constData() == b.m_large.constData() && a.m_small.constData() == b.m_small.constData())
        return true;
    // With equal sizes and no repeated keys, checking one direction is enough.
    return std::all_of(a.begin(), a.end(), [&b](QStringView key) { return b.contains(key); });
}
