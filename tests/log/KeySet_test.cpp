// The set the log keeps its dupe and multiplier keys in.
#include <gtest/gtest.h>
#include <vector>
#include <QSet>
#include <QString>

#include "log/KeySet.h"

namespace {
QSet<QString> contentsOf(const KeySet& s)
{
    QSet<QString> out;
    for (QStringView key : s) {
        EXPECT_FALSE(out.contains(key.toString())) << "twice: " << key.toString().toStdString();
        out.insert(key.toString());
    }
    return out;
}
} // namespace

// Keys a log makes (calls, bands and modes run together, prefixes of one another, keys that
// differ in one character, a key of one character) are each found once added, never before,
// and stay found while the table grows many times over.
TEST(KeySetTest, HoldsWhatWasAddedThroughEveryGrowth)
{
    KeySet set;
    QSet<QString> reference;
    const QStringList fixed = {"K1ABC#20CW", "K1ABC#20CW_", "K1ABC#20C", "K1ABD#20CW", "A", "K1ABC#40CW_NH",
                               QString::fromUtf8("SM5\xc3\x85\xc3\x84#20CW")};
    for (const QString& key : fixed) {
        EXPECT_FALSE(set.contains(key)) << key.toStdString();
        EXPECT_TRUE(set.insert(key)) << key.toStdString();
        reference.insert(key);
    }
    for (int i = 0; i < 5000; ++i) {
        const QString key = QStringLiteral("W%1XYZ#%2").arg(i).arg(i % 7 * 10);
        EXPECT_FALSE(set.contains(key));
        EXPECT_TRUE(set.insert(key));
        EXPECT_FALSE(set.insert(key)); // added once only
        reference.insert(key);
    }
    EXPECT_EQ(set.size(), reference.size());
    for (const QString& key : reference)
        EXPECT_TRUE(set.contains(key)) << key.toStdString();
    for (const char* absent : {"", "K1ABC", "K1ABC#20CW ", "k1abc#20cw", "W5000XYZ#60", "W4999XYZ#"})
        EXPECT_FALSE(set.contains(QString::fromLatin1(absent))) << absent;
    EXPECT_EQ(contentsOf(set), reference);
}

// A copy (the set published to other threads) keeps what it held when it was taken: keys added
// to the log's own set afterwards are not in it, and the log's set has them all.
TEST(KeySetTest, ACopyKeepsWhatItHeldWhenTaken)
{
    KeySet own;
    own.reserve(100);
    EXPECT_TRUE(own.isEmpty());
    for (int i = 0; i < 20; ++i)
        own.insert(QStringLiteral("DL%1AA#20CW").arg(i));
    const KeySet published = own;
    EXPECT_EQ(published, own);
    own.insert(QStringLiteral("DL1AA#20CW")); // already held: nothing changes
    EXPECT_EQ(published, own);
    for (int i = 20; i < 200; ++i)
        own.insert(QStringLiteral("DL%1AA#20CW").arg(i));
    EXPECT_EQ(published.size(), 20);
    EXPECT_FALSE(published.contains(QStringLiteral("DL20AA#20CW")));
    EXPECT_TRUE(own.contains(QStringLiteral("DL20AA#20CW")));
    EXPECT_TRUE(published.contains(QStringLiteral("DL19AA#20CW")));
    EXPECT_NE(published, own);
    // An emptied set (a rescore starts from one) leaves the copy as it was.
    own = KeySet();
    EXPECT_TRUE(own.isEmpty());
    EXPECT_FALSE(own.contains(QStringLiteral("DL1AA#20CW")));
    EXPECT_EQ(own.begin(), own.end());
    EXPECT_EQ(published.size(), 20);
}

// Two sets are equal when they hold the same keys, whatever order they were added in and
// however large their tables.
TEST(KeySetTest, EqualityIsOfTheKeysAlone)
{
    KeySet a, b, c;
    b.reserve(1000);
    for (int i = 0; i < 50; ++i) {
        a.insert(QStringLiteral("G%1ABC").arg(i));
        b.insert(QStringLiteral("G%1ABC").arg(49 - i));
        c.insert(QStringLiteral("G%1ABC").arg(i == 0 ? 50 : i));
    }
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(KeySet(), KeySet());
    EXPECT_NE(a, KeySet());
}

// The log publishes a copy after every QSO and adds the next QSO's keys to its own set: every
// copy keeps exactly the keys it was taken with, through the set's small part filling up and
// joining the large one many times, and the log's own set holds them all, each once.
TEST(KeySetTest, CopiesTakenAfterEveryKeyKeepWhatTheyHeld)
{
    KeySet own;
    for (int i = 0; i < 3000; ++i)
        own.insert(QStringLiteral("K%1AB#20CW").arg(i));
    std::vector<KeySet> published;
    QSet<QString> reference;
    for (QStringView key : own)
        reference.insert(key.toString());
    for (int i = 0; i < 1500; ++i) {
        published.push_back(own);
        const QString key = QStringLiteral("N%1CD#40CW").arg(i);
        EXPECT_TRUE(own.insert(key));
        EXPECT_FALSE(own.insert(key));
        EXPECT_FALSE(own.insert(QStringLiteral("K%1AB#20CW").arg(i))); // held by the large part
        reference.insert(key);
    }
    EXPECT_EQ(own.size(), 4500);
    EXPECT_EQ(contentsOf(own), reference);
    for (size_t n = 0; n < published.size(); n += 97) {
        const KeySet& copy = published[n];
        EXPECT_EQ(copy.size(), qsizetype(3000 + n));
        EXPECT_TRUE(copy.contains(QStringLiteral("K2999AB#20CW")));
        if (n > 0)
            EXPECT_TRUE(copy.contains(QStringLiteral("N%1CD#40CW").arg(n - 1))) << n;
        EXPECT_FALSE(copy.contains(QStringLiteral("N%1CD#40CW").arg(n))) << n;
        EXPECT_EQ(qsizetype(contentsOf(copy).size()), copy.size());
    }
    // A set in two parts equals one built whole.
    KeySet whole;
    for (const QString& key : reference)
        whole.insert(key);
    EXPECT_EQ(whole, own);
    EXPECT_EQ(own, whole);
}
