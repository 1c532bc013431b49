#include <gtest/gtest.h>
#include <functional>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimeZone>

#include "LogTestSupport.h"
#include "log/LogStore.h"

namespace {

// Rows written many at once (a replaced log, a rescore) against the same rows written one by one:
// two real log files must hold the same bytes in every column.
class LogStoreBulkTest : public ::testing::Test, public LogFixtureBase {
protected:
    std::unique_ptr<LogStore> newStore(const QString& name)
    {
        auto store = std::make_unique<LogStore>();
        QLError e;
        EXPECT_TRUE(store->create(path(name), ContestCategory(), ContestEvent(), Me(), Summary(), {}, {}, &e))
            << e.recoverySuggestion.toStdString();
        return store;
    }

    // Rows of every shape the store meets: texts beyond Latin-1, null and empty texts, an exchange
    // kept as the bytes it was read from, a flag word kept as read, the highest flag bits.
    QList<PersistentQso> rows() const
    {
        QList<PersistentQso> out;
        for (int i = 0; i < 40; ++i) {
            PersistentQso q;
            q.identifier = QUuid::createUuid();
            q.timeStamp = QDateTime(QDate(2026, 12, 12), QTime(0, 0), QTimeZone::utc()).addSecs(i * 61);
            q.mainReceiveFrequency = 14000000 + quint64(i) * 100;
            q.subReceiveFrequency = i % 3 ? 0 : 7000000;
            q.setTransmitFrequency(q.mainReceiveFrequency);
            q.setModeKeepingReports(i % 5 == 0 ? QString() : QStringLiteral("CW"));
            q.receivedExchange.setCall(QStringLiteral("K%1AA").arg(i));
            q.receivedExchange.setName(i % 2 ? QStringLiteral("Jürgen 日本 %1").arg(i) : QString());
            q.receivedExchange.setReport(QStringLiteral("599"));
            q.sentExchange.setSerial(QString::number(i + 1));
            q.notes = i % 4 == 0 ? QString() : i % 4 == 1 ? QStringLiteral("") : QStringLiteral("«n» ü");
            q.operatorCall = i % 3 ? QStringLiteral("K1ABC") : QString();
            q.stationName = QStringLiteral("Run");
            q.flags = i == 7 ? 0xFFFFFFFFu : quint32(i * 37);
            out << q;
        }
        // Every hexadecimal digit of an identifier, in each of its groups.
        out[3].identifier = QUuid(QStringLiteral("{01234567-89ab-cdef-fedc-ba9876543210}"));
        out[5].identifier = QUuid(QStringLiteral("{fedcba98-7654-3210-0123-456789abcdef}"));
        out[11].receivedExchange = Exchange::fromStoredBytes(QByteArray("K9\xff\xfe^599^^^^^^^^^^"));
        out[13].unreadFlags = QVariant(QStringLiteral("not a number"));
        return out;
    }

    // Every column of every row with its SQLite type, as the file holds it.
    QStringList dump(const QString& name)
    {
        QStringList out;
        const QString connection = QStringLiteral("dump-") + name;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(path(name));
            EXPECT_TRUE(db.open());
            QSqlQuery q(db);
            QString columns = QStringLiteral("rowid");
            for (const char* c : {"identifier", "timeStamp", "mainReceiveFrequency", "subReceiveFrequency",
                                  "transmitFrequency", "mode", "receivedExchange", "sentExchange", "notes",
                                  "operatorCall", "stationName", "flags"})
                columns += QStringLiteral(", typeof(%1) || ':' || quote(%1)").arg(QLatin1String(c));
            EXPECT_TRUE(q.exec(QStringLiteral("SELECT %1 FROM PersistentQso ORDER BY rowid").arg(columns)));
            while (q.next()) {
                QStringList row;
                for (int c = 0; c < 13; ++c)
                    row << q.value(c).toString();
                out << row.join(u'|');
            }
            q.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);
        return out;
    }
};

TEST_F(LogStoreBulkTest, RowsWrittenAtOnceAreTheRowsWrittenOneByOne)
{
    QList<PersistentQso> single = rows();
    QList<PersistentQso> bulk = single;
    QLError e;
    {
        auto one = newStore(QStringLiteral("single.ql-binary"));
        auto many = newStore(QStringLiteral("bulk.ql-binary"));
        ASSERT_TRUE(one->begin(&e) && many->begin(&e));
        for (PersistentQso& q : single)
            ASSERT_TRUE(one->insertQso(q, &e));
        ASSERT_TRUE(many->insertQsos(bulk, &e)) << e.recoverySuggestion.toStdString();
        ASSERT_TRUE(one->commit(&e) && many->commit(&e));
        for (qsizetype i = 0; i < single.size(); ++i)
            EXPECT_EQ(bulk.at(i).rowId, single.at(i).rowId) << i;

        // A rescore's changes: some rows, in the log's order.
        const QList<int> changed = {0, 3, 11, 13, 20, 39};
        for (QList<PersistentQso>* list : {&single, &bulk})
            for (int i : changed) {
                PersistentQso& q = (*list)[i];
                q.flags ^= QsoFlag::Duplicate;
                q.notes = QStringLiteral("Dupe ✓ %1").arg(i);
                q.receivedExchange.setInfo(QStringLiteral("ON"));
            }
        ASSERT_TRUE(one->begin(&e) && many->begin(&e));
        for (int i : changed)
            ASSERT_TRUE(one->updateQso(single.at(i), &e));
        ASSERT_TRUE(many->updateQsos(bulk, changed, &e)) << e.recoverySuggestion.toStdString();
        ASSERT_TRUE(one->commit(&e) && many->commit(&e));
    }
    const QStringList expected = dump(QStringLiteral("single.ql-binary"));
    ASSERT_EQ(expected.size(), 40);
    EXPECT_EQ(dump(QStringLiteral("bulk.ql-binary")), expected);
}

// Updates of every kind a log makes, written at once, against the same updates one by one: a
// rescore's flags and notes (identifier and time as stored), a moved time, a new identifier, both,
// an exchange edit, a row whose flag word is kept as read, and a row the file does not hold.
TEST_F(LogStoreBulkTest, UpdatesOfEveryKindAreTheRowsUpdatedOneByOne)
{
    const struct {
        const char* name;
        std::function<void(PersistentQso&, int)> edit; // the row and its index
    } edits[] = {
        {"flags and notes", [](PersistentQso& q, int) {
             q.flags ^= QsoFlag::Duplicate;
             q.notes = QStringLiteral("Dupe ✓");
         }},
        {"time moved", [](PersistentQso& q, int) { q.timeStamp = q.timeStamp.addSecs(3600); }},
        {"time moved onto another row's", [](PersistentQso& q, int) { q.timeStamp = q.timeStamp.addSecs(61); }},
        {"new identifier", [](PersistentQso& q, int i) { q.identifier = QUuid(0xc0ffee00u + uint(i), 1, 2, 3, 4, 5, 6, 7, 8, 9, 10); }},
        {"new identifier and time", [](PersistentQso& q, int i) {
             q.identifier = QUuid(0xc0ffee00u + uint(i), 1, 2, 3, 4, 5, 6, 7, 8, 9, 10);
             q.timeStamp = q.timeStamp.addSecs(-30);
         }},
        {"exchange and frequency", [](PersistentQso& q, int) {
             q.receivedExchange.setInfo(QStringLiteral("日本"));
             q.setTransmitFrequency(q.transmitFrequency() + 500);
         }},
        {"nothing", [](PersistentQso&, int) {}},
    };
    for (const auto& e : edits) {
        SCOPED_TRACE(e.name);
        const QString oneName = QStringLiteral("single-%1.ql-binary").arg(&e - edits);
        const QString manyName = QStringLiteral("bulk-%1.ql-binary").arg(&e - edits);
        QList<PersistentQso> single = rows();
        QLError error;
        {
            auto one = newStore(oneName);
            auto many = newStore(manyName);
            ASSERT_TRUE(one->begin(&error) && many->begin(&error));
            for (PersistentQso& q : single)
                ASSERT_TRUE(one->insertQso(q, &error));
            QList<PersistentQso> bulk = single;
            ASSERT_TRUE(many->insertQsos(bulk, &error));
            ASSERT_TRUE(one->commit(&error) && many->commit(&error));

            // Rows 13 (flag word kept as read) and 39 (taken out of the file below) among them.
            const QList<int> changed = {0, 2, 13, 21, 39};
            for (QList<PersistentQso>* list : {&single, &bulk})
                for (int i : changed)
                    e.edit((*list)[i], i);
            for (QList<PersistentQso>* list : {&single, &bulk})
                (*list)[39].rowId = 1000;
            ASSERT_TRUE(one->begin(&error) && many->begin(&error));
            for (int i : changed)
                ASSERT_TRUE(one->updateQso(single.at(i), &error));
            ASSERT_TRUE(many->updateQsos(bulk, changed, &error)) << error.recoverySuggestion.toStdString();
            ASSERT_TRUE(one->commit(&error) && many->commit(&error));
        }
        const QStringList expected = dump(oneName);
        ASSERT_EQ(expected.size(), 40);
        EXPECT_EQ(dump(manyName), expected);
    }
}

// Rows that share their texts with the row before, as an imported log's do (the same sent
// exchange, station and mode objects down the list, a number kept over a run), written at once by
// each bulk write: a value that changes after a run, a text equal to the one before but not the
// same object, a row whose flag word the driver stores between two sharing rows, an exchange read
// from bytes that were not UTF-8 on consecutive rows, and an update that switches statements.
TEST_F(LogStoreBulkTest, RowsSharingTheirTextsWithTheRowBeforeAreWrittenAsTheirOwn)
{
    const auto sharing = [this] {
        QList<PersistentQso> out = rows();
        const Exchange sent = out.at(1).sentExchange;
        const QString station = QStringLiteral("Mult");
        const QString mode = QStringLiteral("SSB");
        for (qsizetype i = 0; i < out.size(); ++i) {
            PersistentQso& q = out[i];
            if (i < 30)
                q.sentExchange = sent; // the very texts, row after row
            if (i % 6 < 4)
                q.stationName = station;
            if (i % 9 < 5)
                q.setModeKeepingReports(mode);
            if (i % 10 < 7)
                q.receivedExchange = out.at(i - i % 10).receivedExchange; // runs of one exchange
            q.mainReceiveFrequency = 14000000 + quint64(i / 4) * 100;
            q.subReceiveFrequency = i / 8 % 2 ? 0 : 7000000;
            q.flags = quint32(i / 5);
        }
        // Equal texts that are other objects, after the shared ones.
        out[31].sentExchange = Exchange::fromStoredBytes(sent.storedBytes());
        out[32].stationName = QString(station.constData(), station.size());
        // The exchange that is not UTF-8 on two rows running, then a shared one again.
        out[12].receivedExchange = out.at(11).receivedExchange;
        out[14].receivedExchange = out.at(10).receivedExchange;
        return out;
    }();
    QList<int> everyOther;
    for (int i = 0; i < sharing.size(); i += 2)
        everyOther << i;
    const struct {
        const char* name;
        std::function<bool(LogStore&, QList<PersistentQso>&, QLError*)> write;
    } writes[] = {
        {"insert", [](LogStore& s, QList<PersistentQso>& l, QLError* e) { return s.insertQsos(l, e); }},
        {"insert with row ids",
         [](LogStore& s, QList<PersistentQso>& l, QLError* e) {
             for (qsizetype i = 0; i < l.size(); ++i)
                 l[i].rowId = i + 1;
             return s.insertQsosWithRowIds(l, e);
         }},
    };
    for (const auto& w : writes) {
        SCOPED_TRACE(w.name);
        const QString oneName = QStringLiteral("single-shared-%1.ql-binary").arg(&w - writes);
        const QString manyName = QStringLiteral("bulk-shared-%1.ql-binary").arg(&w - writes);
        QLError e;
        {
            auto one = newStore(oneName);
            auto many = newStore(manyName);
            QList<PersistentQso> single = sharing;
            QList<PersistentQso> bulk = sharing;
            ASSERT_TRUE(one->begin(&e) && many->begin(&e));
            for (PersistentQso& q : single)
                ASSERT_TRUE(one->insertQso(q, &e));
            ASSERT_TRUE(w.write(*many, bulk, &e)) << e.recoverySuggestion.toStdString();
            ASSERT_TRUE(one->commit(&e) && many->commit(&e));
            EXPECT_EQ(dump(manyName), dump(oneName));

            // Every other row updated, some with a moved time (the full update after the one that
            // keeps the indexes), the rest with the values shared down the list.
            for (QList<PersistentQso>* list : {&single, &bulk}) {
                for (int i : everyOther) {
                    PersistentQso& q = (*list)[i];
                    q.flags ^= QsoFlag::Duplicate;
                    if (i % 3 == 0)
                        q.timeStamp = q.timeStamp.addSecs(7);
                }
            }
            ASSERT_TRUE(one->begin(&e) && many->begin(&e));
            for (int i : everyOther)
                ASSERT_TRUE(one->updateQso(single.at(i), &e));
            ASSERT_TRUE(many->updateQsos(bulk, everyOther, &e)) << e.recoverySuggestion.toStdString();
            ASSERT_TRUE(one->commit(&e) && many->commit(&e));
        }
        const QStringList expected = dump(oneName);
        ASSERT_EQ(expected.size(), 40);
        EXPECT_EQ(dump(manyName), expected);
    }
}

// Exchanges written at once hold the stored form each exchange gives of itself, whatever their
// texts: every field filled, texts at the edge of ASCII and past it in each field (first, middle,
// last), empty and null texts, and the texts shared with the row before or not.
TEST_F(LogStoreBulkTest, ExchangesAreStoredInTheFormEachGivesOfItself)
{
    const QStringList texts = {QStringLiteral("K1AA"), QStringLiteral(""), QString(), QStringLiteral("\x7f~"),
                               QStringLiteral("\u0080"), QStringLiteral("ü"), QStringLiteral("日本 5"),
                               QStringLiteral("A B"), QStringLiteral("599"), QStringLiteral("😀X")};
    QList<PersistentQso> list;
    for (int i = 0; i < 3 * int(texts.size()); ++i) {
        PersistentQso q;
        q.identifier = QUuid::createUuid();
        q.timeStamp = QDateTime(QDate(2026, 12, 12), QTime(0, 0), QTimeZone::utc()).addSecs(i);
        for (int f = 0; f < Exchange::kFieldCount; ++f) {
            q.receivedExchange.setText(Exchange::Field(f), texts.at((i + f) % texts.size()));
            // Every field filled on the first rows, one text alone in a field on the others.
            if (i < texts.size() || f == i % Exchange::kFieldCount)
                q.sentExchange.setText(Exchange::Field(f), texts.at((i * 3 + f) % texts.size()));
        }
        // Runs of rows that share their exchanges' texts.
        if (i % 4 == 3)
            q.receivedExchange = list.last().receivedExchange;
        list << q;
    }
    QLError e;
    {
        auto store = newStore(QStringLiteral("exchanges.ql-binary"));
        ASSERT_TRUE(store->begin(&e));
        QList<PersistentQso> bulk = list;
        ASSERT_TRUE(store->insertQsos(bulk, &e)) << e.recoverySuggestion.toStdString();
        ASSERT_TRUE(store->commit(&e));
    }
    const QString connection = QStringLiteral("exchanges");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path(QStringLiteral("exchanges.ql-binary")));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT receivedExchange, sentExchange FROM PersistentQso ORDER BY rowid")));
        qsizetype row = 0;
        for (; q.next() && row < list.size(); ++row) {
            SCOPED_TRACE(row);
            EXPECT_EQ(q.value(0).toByteArray(), list.at(row).receivedExchange.storedBytes());
            EXPECT_EQ(q.value(1).toByteArray(), list.at(row).sentExchange.storedBytes());
            EXPECT_EQ(Exchange::fromStoredBytes(q.value(0).toByteArray()).texts(),
                      list.at(row).receivedExchange.texts());
        }
        EXPECT_EQ(row, list.size());
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
}

// A row SQLite refuses (an identifier already stored) fails the bulk write as it fails a single
// insert, with the same words.
TEST_F(LogStoreBulkTest, ARefusedRowFailsTheBulkWriteAsASingleInsertFails)
{
    QList<PersistentQso> list = rows();
    list[25].identifier = list.at(5).identifier;
    QLError single, bulk;
    {
        auto one = newStore(QStringLiteral("single.ql-binary"));
        ASSERT_TRUE(one->begin(&single));
        bool ok = true;
        for (PersistentQso q : list)
            ok = ok && one->insertQso(q, &single);
        EXPECT_FALSE(ok);
        one->rollback();
    }
    {
        auto many = newStore(QStringLiteral("bulk.ql-binary"));
        ASSERT_TRUE(many->begin(&bulk));
        EXPECT_FALSE(many->insertQsos(list, &bulk));
        many->rollback();
    }
    EXPECT_FALSE(single.recoverySuggestion.isEmpty());
    EXPECT_EQ(bulk.description, single.description);
    EXPECT_EQ(bulk.recoverySuggestion.replace(QStringLiteral("bulk.ql-binary"), QStringLiteral("single.ql-binary")),
              single.recoverySuggestion);
    EXPECT_TRUE(dump(QStringLiteral("bulk.ql-binary")).isEmpty());
}

} // namespace
