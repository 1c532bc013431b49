// Exchanges hold their texts in one block that copies and equal rows share. Every holder must
// still see its own texts: a change through one holder never shows through another, a text a
// caller holds stays readable, and copies may be read and dropped on other threads.
#include "model/Exchange.h"
#include "model/TextPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <random>
#include <thread>
#include <vector>

namespace {
using Texts = std::array<QString, Exchange::kFieldCount>;

// The texts of an exchange as plain values, null texts told from empty ones.
Texts textsOf(const Exchange& e)
{
    Texts t;
    for (int i = 0; i < Exchange::kFieldCount; ++i)
        t[i] = e.text(Exchange::Field(i));
    return t;
}

::testing::AssertionResult holds(const Exchange& e, const Texts& expected)
{
    for (int i = 0; i < Exchange::kFieldCount; ++i) {
        const QString& t = e.text(Exchange::Field(i));
        if (t != expected[i] || t.isNull() != expected[i].isNull())
            return ::testing::AssertionFailure()
                   << "text " << i << " is \"" << t.toStdString() << "\"" << (t.isNull() ? " (null)" : "")
                   << ", expected \"" << expected[i].toStdString() << "\"" << (expected[i].isNull() ? " (null)" : "");
    }
    // A walk over the held texts meets each text that is not empty once, and nothing else.
    QStringList met, kept;
    if (e.anyHeldText([&](const QString& t) { met << t; return false; }))
        return ::testing::AssertionFailure() << "a walk whose test never holds found a text";
    for (const QString& t : expected)
        if (!t.isEmpty())
            kept << t;
    met.sort();
    kept.sort();
    if (met != kept)
        return ::testing::AssertionFailure() << "the walk met \"" << met.join(u'|').toStdString() << "\", expected \""
                                             << kept.join(u'|').toStdString() << "\"";
    if (!kept.isEmpty() && !e.anyHeldText([&](const QString& t) { return t == kept.last(); }))
        return ::testing::AssertionFailure() << "the walk did not find \"" << kept.last().toStdString() << "\"";
    return ::testing::AssertionSuccess();
}

// What a setter leaves: the value with every "^" dropped.
QString dropCarets(const QString& v)
{
    if (!v.contains(u'^'))
        return v;
    QString d = v;
    d.remove(u'^');
    return d;
}

// Every kind of text: unset, set empty, set, set to what becomes empty, beyond ASCII.
const QList<QString>& values()
{
    static const QList<QString> list = {QString(),
                                        QStringLiteral(""),
                                        QStringLiteral("599"),
                                        QStringLiteral("W1AW"),
                                        QStringLiteral("A^B"),
                                        QStringLiteral("^"),
                                        QString::fromUtf8("J\xc3\xb6rg"),
                                        QStringLiteral("a longer text than most exchange texts are")};
    return list;
}

Exchange filled(const Texts& t)
{
    Exchange e;
    for (int i = 0; i < Exchange::kFieldCount; ++i)
        e.setText(Exchange::Field(i), t[i]);
    return e;
}

// Start states: nothing set, a few texts set, every text set, empty and null mixed.
QList<Texts> startStates()
{
    Texts none;
    Texts few;
    few[Exchange::Call] = QStringLiteral("K1ABC");
    few[Exchange::Report] = QStringLiteral("599");
    few[Exchange::Zone] = QStringLiteral("5");
    Texts all;
    for (int i = 0; i < Exchange::kFieldCount; ++i)
        all[i] = QStringLiteral("t%1").arg(i);
    Texts mixed = all;
    mixed[Exchange::Check] = QStringLiteral("");
    mixed[Exchange::Grid] = QString();
    mixed[Exchange::Zone] = QStringLiteral("");
    return {none, few, all, mixed};
}
} // namespace

// A copy shares the block; setting any text through either holder, to any kind of value, leaves
// the other holder as it was.
TEST(ExchangeSharing, SettingOneHolderLeavesTheOtherAsItWas)
{
    for (const Texts& start : startStates()) {
        for (int f = 0; f < Exchange::kFieldCount; ++f) {
            for (const QString& v : values()) {
                for (const bool throughCopy : {true, false}) {
                    SCOPED_TRACE(testing::Message() << "field " << f << " value \"" << v.toStdString() << "\""
                                                    << (throughCopy ? " through the copy" : " through the first"));
                    Exchange first = filled(start);
                    Exchange second = first;
                    Exchange& changed = throughCopy ? second : first;
                    const Exchange& kept = throughCopy ? first : second;
                    changed.setText(Exchange::Field(f), v);
                    Texts expected = start;
                    expected[f] = dropCarets(v);
                    EXPECT_TRUE(holds(changed, expected));
                    EXPECT_TRUE(holds(kept, start));
                    EXPECT_EQ(changed.exchangeAsData(), filled(expected).exchangeAsData());
                }
            }
        }
    }
}

// An exchange made at once of its twelve texts is the one its setters make, for every kind of text
// in every place ("^" dropped, null and empty told apart). Made beside the exchange before, it
// shares that one's block exactly when every text is the same, and an edit of either stays in it.
TEST(ExchangeSharing, AnExchangeMadeAtOnceIsTheOneItsSettersMake)
{
    const auto same = [](const Texts& a, const Texts& b) {
        for (int i = 0; i < Exchange::kFieldCount; ++i) {
            const QString x = dropCarets(a[i]), y = dropCarets(b[i]);
            if (x != y || x.isNull() != y.isNull())
                return false;
        }
        return true;
    };
    const auto allNull = [](const Texts& t) {
        return std::all_of(t.cbegin(), t.cend(), [](const QString& s) { return s.isNull(); });
    };
    for (const Texts& start : startStates()) {
        for (int f = 0; f < Exchange::kFieldCount; ++f) {
            for (const QString& v : values()) {
                SCOPED_TRACE(testing::Message() << "text " << f << " \"" << v.toStdString() << "\"");
                Texts texts = start;
                texts[f] = v;
                const Exchange bySetters = filled(texts);
                Exchange::TextArray given = texts;
                const Exchange made = Exchange::fromTexts(std::move(given));
                EXPECT_TRUE(holds(made, textsOf(bySetters)));
                EXPECT_EQ(made.storedBytes(), bySetters.storedBytes());
                QByteArray appended("row ");
                made.appendStoredBytes(appended);
                EXPECT_EQ(appended, "row " + bySetters.storedBytes());

                // Beside the exchange before: the same texts, then the start's.
                for (const Texts& next : {texts, start}) {
                    Exchange::TextArray nextGiven = next;
                    Exchange row = Exchange::fromTexts(std::move(nextGiven), &made);
                    EXPECT_TRUE(holds(row, textsOf(filled(next))));
                    EXPECT_EQ(row.sharesTextsWith(made), same(next, texts) && !allNull(texts));
                    row.setReport(QStringLiteral("579"));
                    EXPECT_TRUE(holds(made, textsOf(bySetters))) << "an edit of the row leaves the one before";
                    EXPECT_EQ(row.report(), QStringLiteral("579"));
                }
            }
        }
    }
    Exchange::TextArray none;
    EXPECT_FALSE(Exchange::fromTexts(std::move(none)).sharesTextsWith(Exchange())) << "twelve null texts hold no block";
}

// Equal exchanges read row after row share one block; a row that differs in anything, even an
// empty text where the row before had none, holds its own, and an edit of a shared row stays in
// that row.
TEST(ExchangeSharing, EqualRowsReadInTurnShareOneBlock)
{
    struct Case {
        const char* name;
        QByteArray before;
        QByteArray row;
        bool shared;
    };
    const QList<Case> cases = {
        {"equal", "K1ABC^^^^^^^^^599^^5", "K1ABC^^^^^^^^^599^^5", true},
        {"equal beyond ASCII", "^^^^^^J\xc3\xb6rg^^^^^", "^^^^^^J\xc3\xb6rg^^^^^", true},
        {"one text differs", "K1ABC^^^^^^^^^599^^5", "K1ABC^^^^^^^^^599^^4", false},
        {"empty texts where there were none", "K1ABC", "K1ABC^^^^^^^^^^^", false},
        {"no texts where there were empty ones", "K1ABC^^^^^^^^^^^", "K1ABC", false},
    };
    for (TextPool* pool : {static_cast<TextPool*>(nullptr), new TextPool}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (pool ? " through a pool" : ""));
            const Exchange before = Exchange::fromStoredBytes(c.before, nullptr, pool);
            Exchange row = Exchange::fromStoredBytes(c.row, &before, pool);
            EXPECT_EQ(row.sharesTextsWith(before), c.shared);
            EXPECT_TRUE(holds(row, textsOf(Exchange::fromStoredBytes(c.row))));
            EXPECT_EQ(row.storedBytes(), Exchange::fromStoredBytes(c.row).storedBytes());
            const Texts beforeTexts = textsOf(before);
            row.setReport(QStringLiteral("579"));
            row.setZone(QString());
            EXPECT_TRUE(holds(before, beforeTexts)) << "an edit of the row leaves the row before as it was";
            EXPECT_EQ(row.report(), QStringLiteral("579"));
            EXPECT_TRUE(row.zone().isNull());
        }
        delete pool;
    }
    const Exchange none;
    EXPECT_FALSE(none.sharesTextsWith(Exchange())) << "no texts at all is no block to share";
}

// A text taken by reference stays valid while its exchange is not changed, whatever other
// holders of the same block do; and a setter may be given a text of its own exchange, or of one
// sharing its block, as it detaches or grows the block.
TEST(ExchangeSharing, TextsTakenByReferenceOutliveOtherHoldersChanges)
{
    for (const Texts& start : startStates()) {
        Exchange kept = filled(start);
        const QString& call = kept.call();
        const QString& zone = kept.zone();
        {
            Exchange other = kept;
            other.setCall(QStringLiteral("N2QXZ"));
            other.setZone(QStringLiteral("14"));
            other.wipe();
            Exchange third = kept;
            Exchange moved = std::move(third);
            moved.setReport(QStringLiteral("1"));
        }
        EXPECT_EQ(call, start[Exchange::Call]);
        EXPECT_EQ(zone, start[Exchange::Zone]);
        EXPECT_TRUE(holds(kept, start));

        // The value given is a text of the exchange itself, alone or shared.
        for (int f = 0; f < Exchange::kFieldCount; ++f) {
            for (int g = 0; g < Exchange::kFieldCount; ++g) {
                for (const bool shared : {false, true}) {
                    Exchange e = filled(start);
                    const Exchange holder = shared ? e : Exchange();
                    e.setText(Exchange::Field(f), e.text(Exchange::Field(g)));
                    Texts expected = start;
                    expected[f] = start[g];
                    EXPECT_TRUE(holds(e, expected)) << f << " from " << g << (shared ? " shared" : "");
                    if (shared) {
                        EXPECT_TRUE(holds(holder, start));
                    }
                }
            }
        }
    }
    // A text of a block the exchange alone holds, full, given back as a new text: the block is
    // remade while the value is read.
    Exchange c = filled(startStates().at(2));
    c.setText(Exchange::Info, c.info() + c.info());
    EXPECT_EQ(c.info(), QStringLiteral("t5t5"));
    Exchange d = filled(startStates().at(1));
    for (int f = 0; f < Exchange::kFieldCount; ++f)
        d.setText(Exchange::Field(f), d.call()); // each new text grows the block
    Texts allCalls;
    allCalls.fill(QStringLiteral("K1ABC"));
    EXPECT_TRUE(holds(d, allCalls));
}

// Copies of one exchange read, changed and dropped on several threads at once: each thread sees
// the texts it expects, and the exchange they were copied from never changes.
TEST(ExchangeSharing, CopiesReadAndChangedOnOtherThreads)
{
    Texts start = startStates().at(3);
    const Exchange source = filled(start);
    constexpr int kThreads = 4;
    constexpr int kRounds = 2000;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int r = 0; r < kRounds; ++r) {
                Exchange copy = source;
                Exchange second = copy;
                const auto field = Exchange::Field((t + r) % Exchange::kFieldCount);
                const QString mine = QString::number(t * kRounds + r);
                copy.setText(field, mine);
                Texts expected = start;
                expected[field] = mine;
                if (!holds(copy, expected) || !holds(second, start) || second.storedBytes() != source.storedBytes())
                    wrong.fetch_add(1);
                if (r % 3 == 0)
                    second = std::move(copy);
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_TRUE(holds(source, start));
}

// Any sequence of changes, copies, moves, wipes and rows read in turn leaves each exchange
// holding the texts a plain array of twelve texts would hold after the same steps.
TEST(ExchangeSharing, AnySequenceOfStepsHoldsWhatPlainTextsWould)
{
    constexpr int kHolders = 4;
    std::mt19937 random(20240611); // fixed: the same steps every run
    std::array<Exchange, kHolders> exchanges;
    std::array<Texts, kHolders> plain;
    const auto pick = [&](int n) { return int(random() % unsigned(n)); };
    TextPool pool;
    for (int step = 0; step < 20000; ++step) {
        const int a = pick(kHolders);
        const int b = pick(kHolders);
        const int what = pick(10);
        if (what < 5) {
            const auto f = Exchange::Field(pick(Exchange::kFieldCount));
            const QString& v = values().at(pick(int(values().size())));
            exchanges[a].setText(f, v);
            plain[a][f] = dropCarets(v);
        } else if (what == 5) {
            exchanges[a] = exchanges[b];
            plain[a] = plain[b];
        } else if (what == 6 && a != b) {
            exchanges[a] = std::move(exchanges[b]);
            plain[a] = plain[b];
            exchanges[b] = Exchange();
            plain[b] = Texts();
        } else if (what == 7) {
            exchanges[a].wipe();
            plain[a] = Texts();
        } else if (what == 8) {
            // b's row, read after a's: shares what is equal.
            const QByteArray bytes = exchanges[b].storedBytes();
            const Exchange read = Exchange::fromStoredBytes(bytes, &exchanges[a], pick(2) ? &pool : nullptr);
            const QStringList parts = QString::fromUtf8(bytes).split(u'^');
            Texts expected;
            for (int i = 0; i < Exchange::kFieldCount; ++i)
                expected[i] = i < parts.size() ? (parts[i].isEmpty() ? QStringLiteral("") : parts[i]) : QString();
            exchanges[b] = read;
            plain[b] = expected;
        } else {
            const Exchange copy = exchanges[a];
            exchanges[b] = copy;
            plain[b] = plain[a];
        }
        for (int i = 0; i < kHolders; ++i)
            ASSERT_TRUE(holds(exchanges[i], plain[i])) << "holder " << i << " after step " << step;
    }
}
