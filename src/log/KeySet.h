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
//
// The log publishes a copy of its sets after every QSO it logs, and adds the next QSO's keys
// to its own: a set in one piece would be copied whole for each. So a set is a large part and a
// small one. While the large part is shared, new keys go to the small part, and only the small
// part is copied; once the small part has grown to about twice the square root of the large
// one, it joins it (the large part is copied then, once). While the large part is not shared,
// keys go straight into it.
class KeySet {
public:
    bool contains(QStringView key) const;
    // Adds key; false when the set holds it already.
    bool insert(QStringView key);
    qsizetype size() const { return countOf(m_large) + countOf(m_small); }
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
    using Part = QSharedDataPointer<Data>;
    static qsizetype countOf(const Part& part) { return part.constData() ? part.constData()->count : 0; }
    static quint32 hashOf(QStringView key);
    static bool holds(const Part& part, QStringView key, quint32 hash);
    static const Slot* findIn(const Data* data, QStringView key, quint32 hash);
    // Adds a key the part does not hold.
    static void addTo(Part& part, QStringView key, quint32 hash);
    static void grow(Data* data, size_t slots);
    Part m_large, m_small;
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
    // The slots of one part, then those of the next (none: a null next).
    const_iterator(const Data* data, const Data* next) : m_next(next)
    {
        start(data);
        skipEmpty();
    }
    void start(const Data* data)
    {
        m_slot = data ? data->table.data() : nullptr;
        m_end = data ? data->table.data() + data->table.size() : nullptr;
        m_text = data ? data->text.data() : nullptr;
    }
    void skipEmpty()
    {
        for (;;) {
            while (m_slot != m_end && m_slot->size < 0)
                ++m_slot;
            if (m_slot != m_end || !m_next)
                return;
            const Data* next = m_next;
            m_next = nullptr;
            start(next);
        }
    }
    const Slot* m_slot = nullptr;
    const Slot* m_end = nullptr;
    const char16_t* m_text = nullptr;
    const Data* m_next = nullptr;
};
