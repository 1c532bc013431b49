#include <gtest/gtest.h>
#include <QSignalSpy>

#include "ui/log/LogTableColumns.h"
#include "ui/log/LogTableModel.h"
#include "LogTestSupport.h"

namespace {

class LogTableModelTest : public ::testing::Test, protected LogFixtureBase {
protected:
    QString callAt(const QAbstractItemModel& m, int row)
    {
        const int c = model->columnForIdentifier(QStringLiteral("call"));
        return m.data(m.index(row, c)).toString();
    }
    void attach()
    {
        model = std::make_unique<LogTableModel>(log.get());
        proxy = std::make_unique<LogTableProxy>();
        proxy->setSourceModel(model.get());
    }

    std::unique_ptr<Log> log = newLog();
    std::unique_ptr<LogTableModel> model;
    std::unique_ptr<LogTableProxy> proxy;
};

TEST_F(LogTableModelTest, ALoggedQsoAppearsOnTopWithoutAReset)
{
    logQso(*log, QStringLiteral("K1ABC"));
    logQso(*log, QStringLiteral("W2XY"));
    attach();
    ASSERT_EQ(proxy->rowCount(), 2);
    EXPECT_EQ(callAt(*proxy, 0), QStringLiteral("W2XY"));

    QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
    logQso(*log, QStringLiteral("DL1ZZ"));
    EXPECT_EQ(resets.count(), 0);
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.first().at(1).toInt(), 0);
    EXPECT_EQ(inserted.first().at(2).toInt(), 0);
    ASSERT_EQ(proxy->rowCount(), 3);
    EXPECT_EQ(callAt(*proxy, 0), QStringLiteral("DL1ZZ"));
    EXPECT_EQ(callAt(*proxy, 2), QStringLiteral("K1ABC"));
    const int serial = model->columnForIdentifier(QStringLiteral("sentSerial"));
    EXPECT_EQ(proxy->data(proxy->index(0, serial)).toString(), QStringLiteral("3"));

    // Deleting a QSO is not an append: the table follows the log all the same.
    ASSERT_TRUE(log->deleteQso(log->persistentQsos().first().rowId));
    ASSERT_EQ(proxy->rowCount(), 2);
    EXPECT_EQ(callAt(*proxy, 1), QStringLiteral("W2XY"));
    settle();
}

TEST_F(LogTableModelTest, SearchIsAPlainCaseInsensitiveSubstringOfTheCall)
{
    for (const char* call : {"K1ABC", "W1ABD", "DL1ZZ"})
        logQso(*log, QString::fromLatin1(call));
    attach();
    struct Case {
        const char* filter;
        QStringList calls; // newest first
    };
    const Case cases[] = {
        {"", {"DL1ZZ", "W1ABD", "K1ABC"}},
        {"ab", {"W1ABD", "K1ABC"}},
        {"1AB", {"W1ABD", "K1ABC"}},
        {"zz", {"DL1ZZ"}},
        {"?", {}}, // literal, not "any character"
        {"K1?BC", {}},
        {"*", {}}, // literal, not "anything"
        {"K1A*", {}},
        {"[A-Z]", {}},
        {"  dl1  ", {"DL1ZZ"}},
    };
    for (const Case& c : cases) {
        proxy->setCallFilter(QString::fromLatin1(c.filter));
        QStringList shown;
        for (int r = 0; r < proxy->rowCount(); ++r)
            shown << callAt(*proxy, r);
        EXPECT_EQ(shown, c.calls) << c.filter;
    }
    // A filter follows new QSOs, and removing it shows them all.
    proxy->setCallFilter(QStringLiteral("abc"));
    logQso(*log, QStringLiteral("N1ABC"));
    EXPECT_EQ(proxy->rowCount(), 2);
    proxy->removeFilters();
    EXPECT_EQ(proxy->rowCount(), 4);
    settle();
}

TEST_F(LogTableModelTest, OneEditedCellIsStoredBroadcastOnceAndRescoredAtAnyLogSize)
{
    // Larger than the threshold the old program used to skip the rescore at.
    UserDefaults::standard().setInteger(QStringLiteral("AutoRebuildChecksheetsThreshold"), 1);
    logQso(*log, QStringLiteral("K1ABC"));
    logQso(*log, QStringLiteral("W2XY"));
    attach();
    peers->changed.clear();
    const int call = model->columnForIdentifier(QStringLiteral("call"));

    // The newest QSO becomes a dupe of the first one: only a rescore can tell.
    ASSERT_TRUE(model->setData(model->index(0, call), QStringLiteral("k1abc")));
    ASSERT_EQ(peers->changed.size(), 1);
    EXPECT_EQ(peers->changed.first().receivedExchange.call, QStringLiteral("K1ABC"));
    EXPECT_TRUE(log->persistentQsos().last().isDuplicateQso());
    EXPECT_EQ(
        model->data(model->index(0, model->columnForIdentifier(QStringLiteral("isDuplicateQso")))).toString(),
        QStringLiteral("✔"));

    // The same text again changes nothing and sends nothing.
    EXPECT_FALSE(model->setData(model->index(0, call), QStringLiteral("K1ABC")));
    EXPECT_EQ(peers->changed.size(), 1);

    // With several rows selected the edit is stored but not sent.
    model->setBroadcastGate([] { return false; });
    const int notes = model->columnForIdentifier(QStringLiteral("notes"));
    ASSERT_TRUE(model->setData(model->index(1, notes), QStringLiteral("QRM")));
    EXPECT_EQ(peers->changed.size(), 1);
    EXPECT_EQ(log->persistentQsos().first().notes, QStringLiteral("QRM"));

    // A text the store cannot hold is refused with a message and changes nothing.
    EXPECT_FALSE(model->setData(model->index(1, call), QStringLiteral("K^1")));
    EXPECT_EQ(log->persistentQsos().first().receivedExchange.call, QStringLiteral("K1ABC"));
    EXPECT_EQ(profile.alerts().errors.size(), 1);

    // Cells without an attribute to write are read-only.
    EXPECT_FALSE(model->flags(model->index(0, model->columnForIdentifier(QStringLiteral("band")))) &
                 Qt::ItemIsEditable);
    settle();
}

TEST(LogTableColumns, RulesDecideTheContestColumnsAndTheCheckTitle)
{
    struct Case {
        const char* contest;
        QList<int> tags;
        bool checkIsAge;
        const char* column;
        bool shown;
        const char* checkTitle;
    };
    const Case cases[] = {
        {"CQ World Wide DX Contest CW", {0, 1}, false, "zone", true, "Check"},
        {"General Logging", {0}, false, "zone", false, "Check"},
        {"ARRL Field Day", {0, 5, 2}, false, "check", true, "Class"},
        {"Winter Field Day", {0, 5, 2}, true, "check", true, "Class"},
        {"ARRL 10 Meter Contest", {0, 5}, true, "check", true, "Age"},
        {"Some Sprint", {0, 3, 6, 2}, false, "serial", true, "Check"},
        {"Some Sprint", {0, 3, 6, 2}, false, "grid", false, "Check"},
        {"VHF Test", {0, 12}, false, "grid", true, "Check"},
        {"VHF Test", {0, 12}, false, "rover", false, "Check"},
    };
    for (const Case& c : cases) {
        LogTableRules r;
        r.contestName = QString::fromLatin1(c.contest);
        r.activeQsoEntryFieldTags = c.tags;
        r.checkIsAge = c.checkIsAge;
        EXPECT_EQ(LogTableColumns::ruleShows(QString::fromLatin1(c.column), r), c.shown)
            << c.contest << c.column;
        EXPECT_EQ(LogTableColumns::checkTitle(r), QString::fromLatin1(c.checkTitle)) << c.contest;
    }
    LogTableRules zones;
    zones.hasMultipliers[5] = true;
    EXPECT_TRUE(LogTableColumns::ruleShows(QStringLiteral("isZoneMultiplier"), zones));
    EXPECT_FALSE(LogTableColumns::ruleShows(QStringLiteral("isCountryMultiplier"), zones));

    // Thirteen menu tags name columns; 1, 4, 6, 9, 10, 13, 14 and 17 name none.
    EXPECT_EQ(LogTableColumns::menuTags().size(), 13);
    for (int tag : LogTableColumns::menuTags())
        EXPECT_FALSE(LogTableColumns::identifierForMenuTag(tag).isEmpty()) << tag;
    for (int tag : {1, 4, 6, 9, 10, 13, 14, 17})
        EXPECT_TRUE(LogTableColumns::identifierForMenuTag(tag).isEmpty()) << tag;
    EXPECT_EQ(LogTableColumns::identifierForMenuTag(12), QStringLiteral("txfreq"));
}

} // namespace
