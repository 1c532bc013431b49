#pragma once
#include <iterator>
#include <vector>
#include <QSharedData>
#include <QSharedDataPointer>
#include <QString>
#include <QStringView>

// A set of texts: the log's dupe keys and multiplier keys. The texts sit together in one buffer
// and the table holds each one's hash, place and length, so a look-up is a probe of a flat table
// and one comparison, adding a text copies it into the buffer, and the whole set is freed with a
// few frees whatever its size. Copies share the set until one of them changes (as QSet does).
class KeySet {
public:
    bool contains(QStringView key) const;
    // Adds key; false when the set holds it already.
    bool insert(QStringView key);
    qsizetype size() const { return d.constData() ? d.constData()->count : 0; }
    bool isEmpty() const { return size() == 0; }
    // Room for keys keys without growing the table.
    void reserve(qsizetype keys);

    class const_iterator;
    const_iterator begin() const;
    const_iterator end() const;

    // The same texts, in whatever order.
    friend bool operator==(const KeySet& a, const KeySet& b);
    friend bool operator!=(const KeySet& a, const KeySet& b) { return !(a == b); }

private:
    struct Slot {
        quint32 hash = 0;
        quint32 offset = 0;
        qint32 size = -1; // below zero: empty
    };
    struct Data : QSharedData {
        std::vector<Slot> table; // a power of two in size, at most half full
        std::vector<char16_t> text;
        qsizetype count = 0;
    };
    static quint32 hashOf(QStringView key);
    const Slot* p_find(QStringView key, quint32 hash) const;
    void p_grow(size_t size);
    QSharedDataPointer<Data> d;
};

class KeySet::const_iterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = QStringView;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = QStringView;

    const_iterator() = default;
    QStringView operator*() const { return QStringView(m_text + m_slot->offset, m_slot->size); }
    const_iterator& operator++()
    {
        ++m_slot;
        skipEmpty();
        return *this;
    }
    const_iterator operator++(int)
    {
        const_iterator before = *this;
        ++*this;
        return before;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.m_slot == b.m_slot; }
    friend bool operator!=(const const_iterator& a, const const_iterator& b) { return a.m_slot != b.m_slot; }

private:
    friend class KeySet;
    const_iterator(const Slot* slot, const Slot* end, const char16_t* text) : m_slot(slot), m_end(end), m_text(text)
    {
        skipEmpty();
    }
    void skipEmpty()
    {
        while (m_slot != m_end && m_slot->size < 0)
            ++m_slot;
    }
    const Slot* m_slot = nullptr;
    const Slot* m_end = nullptr;
    const char16_t* m_text = nullptr;
};
