#include "log/KeySet.h"

#include <algorithm>
#include <QHashFunctions>

quint32 KeySet::hashOf(QStringView key)
{
    const size_t h = qHash(key, QHashSeed::globalSeed());
    return quint32(h ^ (quint64(h) >> 32));
}

const KeySet::Slot* KeySet::p_find(QStringView key, quint32 hash) const
{
    const Data* data = d.constData();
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

bool KeySet::contains(QStringView key) const
{
    if (!d.constData() || d.constData()->count == 0)
        return false;
    return p_find(key, hashOf(key))->size >= 0;
}

bool KeySet::insert(QStringView key)
{
    const quint32 hash = hashOf(key);
    // Asked without a copy: a shared set that holds the key stays shared.
    if (d.constData() && d.constData()->count > 0 && p_find(key, hash)->size >= 0)
        return false;
    if (!d.constData())
        d = new Data;
    Data* data = d.data(); // a shared set is copied here, before it changes
    if (size_t(data->count + 1) * 2 > data->table.size())
        p_grow(std::max<size_t>(16, data->table.size() * 2));
    Slot* slot = const_cast<Slot*>(p_find(key, hash));
    slot->hash = hash;
    slot->offset = quint32(data->text.size());
    slot->size = qint32(key.size());
    data->text.insert(data->text.end(), key.utf16(), key.utf16() + key.size());
    ++data->count;
    return true;
}

void KeySet::reserve(qsizetype keys)
{
    size_t size = 16;
    while (size < size_t(keys) * 2)
        size *= 2;
    if (d.constData() && d.constData()->table.size() >= size)
        return;
    if (!d.constData())
        d = new Data;
    p_grow(size);
    // Room for keys of the length a log's keys have (a call, a band and a mode).
    d->text.reserve(size_t(keys) * 16);
}

void KeySet::p_grow(size_t size)
{
    Data* data = d.data();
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
    if (!d.constData())
        return {};
    const Data* data = d.constData();
    return const_iterator(data->table.data(), data->table.data() + data->table.size(), data->text.data());
}

KeySet::const_iterator KeySet::end() const
{
    if (!d.constData())
        return {};
    const Data* data = d.constData();
    const Slot* end = data->table.data() + data->table.size();
    return const_iterator(end, end, data->text.data());
}

bool operator==(const KeySet& a, const KeySet& b)
{
    if (a.size() != b.size())
        return false;
    if (a.d.constData() == b.d.constData())
        return true;
    return std::all_of(a.begin(), a.end(), [&b](QStringView key) { return b.contains(key); });
}
