#pragma once
#include <array>
#include <QChar>
#include <QStringView>
#include <utility>
#include <vector>

// A fixed set of keys, each with a number, that tells in one walk of a text which key is the
// longest one the text starts with. Keys compare by UTF-16 code unit, as QString does; the
// empty key is never an answer.
//
// The nodes lie level by level, the children of a node side by side and in code unit order,
// so a walk reads a few small neighbouring records per character. Immutable once built.
class PrefixTrie {
public:
    static constexpr quint32 kNone = ~quint32(0);

    PrefixTrie() { m_asciiRoot.fill(kNone); }

    // Builds from keys and their numbers; a key given twice keeps its last number.
    explicit PrefixTrie(std::vector<std::pair<QStringView, quint32>> keys);

    // The number of the longest key that text starts with, kNone when none does. fold maps
    // each character of the text before it is compared (the identity, or a case mapping that
    // keeps the length).
    template <typename Fold> quint32 longestPrefix(const QChar* text, qsizetype size, Fold fold) const
    {
        quint32 best = kNone;
        if (size <= 0)
            return best;
        const char16_t first = fold(text[0]);
        quint32 node = first < m_asciiRoot.size() ? m_asciiRoot[first] : childOf(0, first);
        for (qsizetype i = 1;; ++i) {
            if (node == kNone)
                return best;
            const Node& n = m_nodes[node];
            if (n.number != kNone)
                best = n.number;
            if (i == size)
                return best;
            node = childOf(n, fold(text[i]));
        }
    }
    quint32 longestPrefix(QStringView text) const
    {
        return longestPrefix(text.data(), text.size(), [](QChar c) { return c.unicode(); });
    }

    qsizetype nodeCount() const { return qsizetype(m_nodes.size()); }

private:
    // Nodes with many children find them through a table of the characters most calls are
    // made of (kDenseFirst up to, not including, kDenseFirst + kDenseSize): one byte per
    // character, the child's place among the node's children or kNoChild.
    static constexpr char16_t kDenseFirst = 0x20;
    static constexpr quint32 kDenseSize = 64;
    static constexpr quint32 kDenseFrom = 5; // children from which a node has a table
    static constexpr quint8 kNoChild = 0xFF;

    struct Node {
        quint32 firstChild = 0; // index of the first child; the others follow it
        quint32 childCount = 0;
        quint32 number = kNone; // the number of the key ending here
        quint32 dense = kNone;  // the node's table (at dense * kDenseSize), if it has one
    };

    quint32 childOf(const Node& n, char16_t c) const
    {
        const quint32 slot = quint32(c) - kDenseFirst;
        if (n.dense != kNone && slot < kDenseSize) {
            const quint8 place = m_dense[n.dense * kDenseSize + slot];
            return place == kNoChild ? kNone : n.firstChild + place;
        }
        const char16_t* labels = m_labels.data() + n.firstChild;
        for (quint32 i = 0; i < n.childCount; ++i) {
            if (labels[i] == c)
                return n.firstChild + i;
            if (labels[i] > c)
                break;
        }
        return kNone;
    }
    quint32 childOf(quint32 node, char16_t c) const { return childOf(m_nodes[node], c); }

    std::vector<Node> m_nodes;      // node 0 is the root (the empty key)
    std::vector<char16_t> m_labels; // the character leading to each node
    std::vector<quint8> m_dense;     // the tables of the nodes with many children
    std::array<quint32, 128> m_asciiRoot; // the root's children by ASCII character
};
