#include "model/PrefixTrie.h"

#include <gtest/gtest.h>
#include <QString>
#include <QStringList>
#include <vector>

namespace {
// The answer asked length by length, longest first: what the trie must agree with.
quint32 longestByLengths(const QStringList& keys, const std::vector<quint32>& numbers, QStringView text)
{
    for (qsizetype len = text.size(); len >= 1; --len)
        for (qsizetype i = keys.size() - 1; i >= 0; --i) // the last of equal keys wins
            if (keys[i] == text.left(len))
                return numbers[size_t(i)];
    return PrefixTrie::kNone;
}

PrefixTrie trieOf(const QStringList& keys, const std::vector<quint32>& numbers)
{
    std::vector<std::pair<QStringView, quint32>> entries;
    for (qsizetype i = 0; i < keys.size(); ++i)
        entries.emplace_back(QStringView(keys[i]), numbers[size_t(i)]);
    return PrefixTrie(std::move(entries));
}
} // namespace

TEST(PrefixTrie, LongestKeyAtTheStartOfTheText)
{
    // A node with every letter and digit below it (children found past the first few), keys
    // inside other keys, an empty key, a key given twice, characters outside ASCII (one of them
    // a surrogate pair) at the root and further down, and a character above any other.
    QStringList keys = {"K", "KH6", "KH6X", "", "W", "W", "9A", QString::fromUtf8("Ä"), QString::fromUtf8("ÄÖ1"),
                        QString::fromUtf8("D\U0001D538"), QString::fromUtf8("D\uFFFF"), "D"};
    for (char c = '0'; c <= '9'; ++c)
        keys << QStringLiteral("D") + QLatin1Char(c) + QLatin1Char('Z');
    for (char c = 'A'; c <= 'Z'; ++c)
        keys << QStringLiteral("D") + QLatin1Char(c);
    std::vector<quint32> numbers;
    for (qsizetype i = 0; i < keys.size(); ++i)
        numbers.push_back(quint32(100 + i));
    const PrefixTrie trie = trieOf(keys, numbers);

    const char* texts[] = {"K",      "KH",     "KH6",    "KH6XA",      "KH6Y",   "KA1",  "W",  "W1AW",
                           "9A1A",   "9",      "",       "D",          "DZZ",    "DY",   "D9Z", "D9",
                           "D0Z1",   "DL1ABC", "Ä",      "ÄÖ1X",       "ÄÖ",     "ä",    "QQ", "D\U0001D538X",
                           "D\U0001D539", "D\uFFFFA", "/", "K/"};
    for (const char* t : texts) {
        const QString text = QString::fromUtf8(t);
        EXPECT_EQ(trie.longestPrefix(text), longestByLengths(keys, numbers, text)) << t;
    }
    EXPECT_EQ(trie.longestPrefix(u"W1AW"), 105u); // the second "W"
    EXPECT_EQ(trie.longestPrefix(u""), PrefixTrie::kNone);
    EXPECT_EQ(trie.longestPrefix(u"X"), PrefixTrie::kNone); // the empty key never answers

    // The text is mapped character by character as the walk reads it.
    const QString lower = QStringLiteral("kh6xa");
    const auto upper = [](QChar c) { return c.toUpper().unicode(); };
    EXPECT_EQ(trie.longestPrefix(lower.constData(), lower.size(), upper), 102u);
    EXPECT_EQ(trie.longestPrefix(lower), PrefixTrie::kNone);
}

TEST(PrefixTrie, EmptyAndSingleKeySets)
{
    const PrefixTrie none;
    EXPECT_EQ(none.longestPrefix(u"DL1ABC"), PrefixTrie::kNone);
    using Keys = std::vector<std::pair<QStringView, quint32>>;
    const PrefixTrie empty(Keys{});
    EXPECT_EQ(empty.longestPrefix(u"DL1ABC"), PrefixTrie::kNone);
    EXPECT_EQ(empty.nodeCount(), 1);
    const PrefixTrie onlyEmptyKey(Keys{{QStringView(u""), 7u}});
    EXPECT_EQ(onlyEmptyKey.longestPrefix(u"A"), PrefixTrie::kNone);
    const PrefixTrie one(Keys{{QStringView(u"VP2E"), 3u}});
    EXPECT_EQ(one.longestPrefix(u"VP2EAA"), 3u);
    EXPECT_EQ(one.longestPrefix(u"VP2"), PrefixTrie::kNone);
    EXPECT_EQ(one.nodeCount(), 5);
}
