#include "model/TextPool.h"

#include <gtest/gtest.h>
#include <QStringList>

// Equal texts come back as one text, whichever kind of view asks; different texts stay apart; an
// empty view gives what QString would give; past its limit the pool still answers, unshared.
TEST(TextPool, EqualTextsAreOneTextWhicheverViewAsks)
{
    TextPool pool;
    const QString first = pool.text(QLatin1StringView("599"));
    const QString again = pool.text(QLatin1StringView("599"));
    const QString wide = pool.text(QStringView(u"599"));
    EXPECT_EQ(first, QStringLiteral("599"));
    EXPECT_EQ(again.constData(), first.constData());
    EXPECT_EQ(wide.constData(), first.constData()) << "the same characters through a UTF-16 view";
    const QString other = pool.text(QLatin1StringView("59"));
    EXPECT_EQ(other, QStringLiteral("59"));
    EXPECT_NE(other.constData(), first.constData());
    const QString accented = pool.text(QStringView(u"Jos\u00e9"));
    EXPECT_EQ(pool.text(QLatin1StringView("Jos\xe9")).constData(), accented.constData())
        << "a Latin-1 text and its UTF-16 twin are the same text";
    EXPECT_EQ(pool.size(), 3);

    // Empty views are never kept: null stays null, empty stays empty.
    EXPECT_TRUE(pool.text(QLatin1StringView()).isNull());
    EXPECT_TRUE(pool.text(QStringView()).isNull());
    const QString empty = pool.text(QLatin1StringView("", qsizetype(0)));
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_FALSE(empty.isNull());
    EXPECT_EQ(pool.size(), 3);

    // A kept text is a text of its own: changing a copy leaves the pool's as it was.
    QString edited = pool.text(QLatin1StringView("599"));
    edited[0] = u'4';
    EXPECT_EQ(pool.text(QLatin1StringView("599")), QStringLiteral("599"));
}

TEST(TextPool, ManyTextsStayFoundAndTheLimitHolds)
{
    struct Case {
        const char* name;
        qsizetype limit;
        int texts;
        qsizetype kept;
        qsizetype reserved;
    };
    const Case cases[] = {
        {"grows past its first table", 1 << 16, 5000, 5000, 0},
        {"stops keeping at its limit", 100, 500, 100, 0},
        {"grows past the room reserved", 1 << 16, 5000, 5000, 1000},
        {"room for more than its limit", 100, 500, 100, 1000},
    };
    for (const Case& c : cases) {
        TextPool pool(c.limit);
        pool.reserve(c.reserved);
        QStringList first;
        for (int i = 0; i < c.texts; ++i)
            first << pool.text(QString::number(i * 7919));
        EXPECT_EQ(pool.size(), c.kept) << c.name;
        for (int i = 0; i < c.texts; ++i) {
            const QString again = pool.text(QString::number(i * 7919));
            EXPECT_EQ(again, first.at(i)) << c.name << " " << i;
            EXPECT_EQ(again.constData() == first.at(i).constData(), i < c.kept) << c.name << " " << i;
        }
    }
}
