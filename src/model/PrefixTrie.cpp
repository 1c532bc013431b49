#include "model/PrefixTrie.h"

#include <algorithm>

namespace {
bool codeUnitsBefore(QStringView a, QStringView b)
{
    return std::lexicographical_compare(a.utf16(), a.utf16() + a.size(), b.utf16(), b.utf16() + b.size());
}
} // namespace

PrefixTrie::PrefixTrie(std::vector<std::pair<QStringView, quint32>> keys)
{
    m_asciiRoot.fill(kNone);
    // Equal keys stay in the order given, so the last of each run is the one kept.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return codeUnitsBefore(a.first, b.first); });
    qsizetype kept = 0;
    for (qsizetype i = 0; i < qsizetype(keys.size()); ++i) {
        if (kept > 0 && keys[kept - 1].first == keys[i].first)
            keys[kept - 1] = keys[i];
        else
            keys[kept++] = keys[i];
    }
    keys.resize(kept);

    // Level by level: each node stands for the run of sorted keys that share its characters.
    struct Pending {
        qsizetype begin, end, depth;
    };
    std::vector<Pending> pending{{0, kept, 0}};
    m_nodes.emplace_back();
    m_labels.push_back(0);
    for (size_t node = 0; node < pending.size(); ++node) {
        auto [begin, end, depth] = pending[node];
        if (begin < end && keys[begin].first.size() == depth) {
            if (depth > 0)
                m_nodes[node].number = keys[begin].second;
            ++begin;
        }
        m_nodes[node].firstChild = quint32(m_nodes.size());
        while (begin < end) {
            const char16_t c = keys[begin].first.utf16()[depth];
            qsizetype next = begin + 1;
            while (next < end && keys[next].first.utf16()[depth] == c)
                ++next;
            if (node == 0 && c < m_asciiRoot.size())
                m_asciiRoot[c] = quint32(m_nodes.size());
            m_nodes.emplace_back();
            m_labels.push_back(c);
            pending.push_back({begin, next, depth + 1});
            ++m_nodes[node].childCount;
            begin = next;
        }
        Node& n = m_nodes[node];
        // A table's places are bytes: a node with more children than that goes without.
        if (n.childCount >= kDenseFrom && n.childCount < kNoChild) {
            n.dense = quint32(m_dense.size() / kDenseSize);
            m_dense.resize(m_dense.size() + kDenseSize, kNoChild);
            for (quint32 i = 0; i < n.childCount; ++i) {
                const quint32 slot = quint32(m_labels[n.firstChild + i]) - kDenseFirst;
                if (slot < kDenseSize)
                    m_dense[n.dense * kDenseSize + slot] = quint8(i);
            }
        }
    }
}
