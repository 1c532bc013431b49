/*
 * Checks the forms an exchange is turned into and read from: bytes with a caret between texts,
 * display strings and a CBOR archive. Stored bytes are read both by the constructor and by
 * fromStoredBytes, and the tests hold the two against each other; they differ on input that is not
 * UTF-8. Given the row before or a pool, fromStoredBytes lets equal texts share storage, which
 * shows as equal character pointers. The display test also changes the shared defaults and a
 * provider held by the class.
 */
#include "model/Exchange.h"
#include "model/TextPool.h"
#include "platform/UserDefaults.h"
#include "support/TestProfile.h"

#include <gtest/gtest.h>
#include <QCborArray>

TEST(Exchange, StoredFormRoundTrips)
{
    Exchange fresh;
    EXPECT_EQ(fresh.exchangeAsData(), QByteArray(11, '^'));
    Exchange parsed(QByteArray(11, '^'));
    for (int i = 0; i < Exchange::kFieldCount; ++i)
        EXPECT_TRUE(parsed.text(Exchange::Field(i)).isEmpty());

    // Position alone tells which text is which: nine carets come before 599, so it has index 9,
    // the report; 12 has index 10, the serial; the last caret leaves the zone empty.
    Exchange e(QByteArray("^^^^^^^^^599^12^"));
    EXPECT_EQ(e.report(), "599");
    EXPECT_EQ(e.serial(), "12");
    EXPECT_EQ(e.zone(), "");
    EXPECT_EQ(e.exchangeAsData(), QByteArray("^^^^^^^^^599^12^"));

    Exchange accented;
    accented.setName(QString::fromUtf8("Jos\xc3\xa9 M\xc3\xbcller"));
    accented.setCall("EA3XYZ");
    const QByteArray data = accented.exchangeAsData();
    EXPECT_TRUE(data.contains("Jos\xc3\xa9"));
    EXPECT_EQ(Exchange(data).name(), accented.name());

    // Not UTF-8: twelve empty texts. Short forms: missing trailing texts are empty.
    Exchange bad(QByteArray("N2QXZ^\xff\xfe^x"));
    // One bad sequence voids the whole input here, even the call N2QXZ that reads well by itself.
    // fromStoredBytes treats such bytes differently: it keeps the texts and puts U+FFFD in place
    // of the bad byte.
    EXPECT_EQ(bad.exchangeAsData(), QByteArray(11, '^'));
    Exchange shortForm(QByteArray("N2QXZ^A"));
    EXPECT_EQ(shortForm.call(), "N2QXZ");
    EXPECT_EQ(shortForm.check(), "A");
    EXPECT_EQ(shortForm.zone(), "");
    Exchange longForm(QByteArray("a^b^c^d^e^f^g^h^i^j^k^l^m^n"));
    EXPECT_EQ(longForm.zone(), "l");
}

// The log's reading of stored bytes: plain ASCII is split straight from the bytes, anything else
// decoded as UTF-8; each gives the texts the whole-text reading gives, and a text equal to the
// previous row's shares its storage without tying the two together.
TEST(Exchange, StoredBytesReadAsTheWholeTextReadsThem)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList texts; // the twelve texts, or the first ones when the rest are empty
        bool notUtf8;
    };
    const QList<Case> cases = {
        {"none", QByteArray(), {}, false},
        {"empty", QByteArray(""), {}, false},
        {"zero-length in place", QByteArray::fromRawData(nullptr, 0), {}, false},
        {"all empty", QByteArray(11, '^'), {}, false},
        {"report and serial", QByteArray("^^^^^^^^^599^12^"), {"", "", "", "", "", "", "", "", "", "599", "12", ""}, false},
        {"short form", QByteArray("N2QXZ^A"), {"N2QXZ", "A"}, false},
        {"extra texts dropped", QByteArray("a^b^c^d^e^f^g^h^i^j^k^l^m^n"),
         {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"}, false},
        {"UTF-8", QByteArray("EA3XYZ^^^^^^Jos\xc3\xa9^^^599"),
         {"EA3XYZ", "", "", "", "", "", QString::fromUtf8("Jos\xc3\xa9"), "", "", "599"}, false},
        {"not UTF-8", QByteArray("K9\xff^599^^^^^^^^^^"), {QString::fromUtf8("K9\xef\xbf\xbd"), "599"}, true},
    };
    Exchange previous = Exchange::fromStoredBytes(QByteArray("N2QXZ^A^^^^^^^^599^12^"));
    const Exchange* const befores[] = {nullptr, &previous};
    for (const Case& c : cases) {
        for (const Exchange* before : befores) {
            const Exchange e = Exchange::fromStoredBytes(c.bytes, before);
            // value(i) gives a null string past the end of the list, and QString compares null and
            // empty as equal, so a short list also checks that the remaining texts are empty.
            for (int i = 0; i < Exchange::kFieldCount; ++i)
                EXPECT_EQ(e.text(Exchange::Field(i)), c.texts.value(i)) << c.name << " text " << i;
            EXPECT_EQ(e.wasNotUtf8(), c.notUtf8) << c.name;
            // Input that was not UTF-8 must come back byte for byte. Joining the decoded texts
            // would lose it: the byte ff after K9 was read as U+FFFD, which encodes as ef bf bd.
            EXPECT_EQ(e.storedBytes(), c.notUtf8 ? c.bytes : e.exchangeAsData()) << c.name;
            if (!c.notUtf8) {
                EXPECT_EQ(e.texts(), Exchange(c.bytes).texts()) << c.name;
            }
        }
    }

    Exchange shared = Exchange::fromStoredBytes(QByteArray("W1AW^A^^^^^^^^599^13^"), &previous);
    EXPECT_EQ(shared.report().constData(), previous.report().constData()) << "the repeated report is held once";
    EXPECT_EQ(shared.check().constData(), previous.check().constData());
    EXPECT_EQ(shared.serial(), QStringLiteral("13"));
    shared.setReport(QStringLiteral("579"));
    EXPECT_EQ(previous.report(), QStringLiteral("599")) << "an edit of one leaves the other as it was";
}

// Appending the stored form into a buffer gives the bytes storedBytes() gives, after whatever the
// buffer holds: texts beyond ASCII, null and empty texts, and bytes that were not UTF-8.
TEST(Exchange, AppendedStoredBytesAreTheStoredBytes)
{
    struct Case {
        const char* name;
        Exchange exchange;
    };
    Exchange plain;
    plain.setCall(QStringLiteral("W1AW"));
    plain.setReport(QStringLiteral("599"));
    plain.setZone(QStringLiteral(""));
    Exchange wide;
    wide.setCall(QStringLiteral("JA1XYZ"));
    wide.setName(QString::fromUtf8("Jos\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x93\xbb"));
    wide.setInfo(QString(QChar(0xd800))); // a lone surrogate, converted as toUtf8() converts it
    const QList<Case> cases = {
        {"all empty", Exchange()},
        {"ASCII", plain},
        {"beyond ASCII", wide},
        {"not UTF-8", Exchange::fromStoredBytes(QByteArray("K9\xff\xfe^599^^^^^^^^^^"))},
        {"not UTF-8, edited", [] {
             Exchange e = Exchange::fromStoredBytes(QByteArray("K9\xff\xfe^599^^^^^^^^^^"));
             e.setReport(QStringLiteral("579"));
             return e;
         }()},
    };
    for (const Case& c : cases) {
        QByteArray out("head|");
        c.exchange.appendStoredBytes(out);
        EXPECT_EQ(out, "head|" + c.exchange.storedBytes()) << c.name;
        QByteArray fresh;
        c.exchange.appendStoredBytes(fresh);
        EXPECT_EQ(fresh, c.exchange.storedBytes()) << c.name;
    }
    // Info has index 5 and name index 6, so five carets follow the call, one stands between info
    // and name, and five more close the row: eleven in all.
    EXPECT_EQ(wide.exchangeAsData(), wide.call().toUtf8() + "^^^^^" + wide.info().toUtf8() + "^" +
                                         wide.name().toUtf8() + "^^^^^")
        << "each text in UTF-8 as toUtf8() gives it";
}

// Reading through a pool gives the texts reading without one gives, and a text met again in any
// later row, not only the one before, is held once.
TEST(Exchange, StoredBytesReadThroughAPoolShareEveryRepeatedText)
{
    // W1AW returns in the fourth row after two other calls, and zone 5 returns in the third after
    // zone 4. The row just before can supply neither text, so the sharing has to come from the
    // pool.
    const QList<QByteArray> rows = {
        QByteArray("W1AW^^^^^^^^^599^1^5"),
        QByteArray("K1ABC^^^^^^Jos\xc3\xa9^^^599^2^4"),
        QByteArray("N2QXZ^^^^^^^^^599^3^5"),
        QByteArray("W1AW^^^^^^^^^599^4^14"),
    };
    TextPool pool;
    QList<Exchange> read;
    for (const QByteArray& bytes : rows) {
        read << Exchange::fromStoredBytes(bytes, read.isEmpty() ? nullptr : &read.last(), &pool);
        EXPECT_EQ(read.last().texts(), Exchange(bytes).texts()) << bytes.constData();
        EXPECT_EQ(read.last().storedBytes(), bytes) << bytes.constData();
    }
    EXPECT_EQ(read.at(3).call().constData(), read.at(0).call().constData()) << "a call worked again";
    EXPECT_EQ(read.at(2).zone().constData(), read.at(0).zone().constData()) << "a zone two rows back";
    EXPECT_NE(read.at(3).zone().constData(), read.at(0).zone().constData());
}

// A caret inside a text would read as a separator. BOB^^^5 stored as typed would push every later
// text three places on; the setter makes it BOB5, and the count of carets stays at eleven.
TEST(Exchange, TypedCaretNeverReachesTheStoredForm)
{
    Exchange e;
    e.setName("BOB^^^5");
    e.setInfo("^");
    EXPECT_EQ(e.name(), "BOB5");
    EXPECT_EQ(e.info(), "");
    EXPECT_EQ(e.exchangeAsData().count('^'), 11);
}

// The QSO counts do not travel with the texts: after copy() or an assignment the target holds
// zero.
TEST(Exchange, CopiesDropCountsAndWipedIgnoresReport)
{
    Exchange e;
    e.setCall("K1AR");
    e.additionalQSOs = 3;
    e.totalQSOs = 4;
    const Exchange c = e.copy();
    EXPECT_EQ(c.call(), "K1AR");
    EXPECT_EQ(c.additionalQSOs, 0u);
    EXPECT_EQ(c.totalQSOs, 0u);
    Exchange assigned;
    assigned = e;
    EXPECT_EQ(assigned.totalQSOs, 0u);

    Exchange w;
    // A report alone does not make an exchange count as filled, but a nonzero total does. wipe()
    // clears both.
    w.setReport("599");
    EXPECT_TRUE(w.isWiped());
    w.totalQSOs = 1;
    EXPECT_FALSE(w.isWiped());
    w.wipe();
    EXPECT_TRUE(w.isWiped());
    EXPECT_EQ(w.exchangeAsData(), QByteArray(11, '^'));
}

TEST(Exchange, DisplayStrings)
{
    TestProfile profile;
    // Widths for zero padding: at 3 the serial 7 shows as 007, at 2 the info 5 shows as 05.
    UserDefaults::standard().registerDefaults({{"SerialNumberPrecision", 3}, {"InfoNumberPrecision", 2}});
    struct Row {
        const char* serial;
        const char* info;
        const char* zone;
        bool infoMightBeSerial;
        const char* display;
    };
    // A serial loses what follows its digits before padding, so 12A gives 012, while info 5A stays
    // as typed. Info 5 takes the serial's width, 005, when the provider says it might be a serial.
    // A zone drops its leading zero, 05 to 5, but a single 0 stays, and info 0 is not padded.
    const Row rows[] = {
        {"7", "", "", false, "007"}, {"12A", "", "", false, "012"}, {"", "", "05", false, "5"},
        {"", "", "0", false, "0"},   {"", "5", "", false, "05"},    {"", "5", "", true, "005"},
        {"", "0", "", false, "0"},   {"", "5A", "", false, "5A"},   {"1", "NY", "3", false, "001 NY 3"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.serial) + "|" + r.info + "|" + r.zone);
        Exchange::setInfoMightBeSerialProvider([&] { return r.infoMightBeSerial; });
        Exchange e;
        e.setSerial(r.serial);
        e.setInfo(r.info);
        e.setZone(r.zone);
        e.setCall("N2QXZ");
        e.setReport("599");
        EXPECT_EQ(e.displayString(), r.display);
    }
    // The class still holds the provider after this test, but the rows its function refers to are
    // gone by then. Left in place, a later displayString() could read a dead array.
    Exchange::setInfoMightBeSerialProvider({});

    Exchange e;
    e.setPrecedence("A");
    e.setGrid("FN42");
    e.setCall("N2QXZ");
    EXPECT_EQ(e.displayString(), "A FN42");
    EXPECT_EQ(e.adifString(), "A FN42");
    EXPECT_EQ(e.description(), "N2QXZ A FN42");
    e.setZone("05");
    e.setSerial("3");
    EXPECT_EQ(e.sentExchangeDisplayString(), "A FN42 05"); // no serial, zone as typed
    // The value set here wins over the registered default at the next call, so serial 3 shows as
    // 0003. The zone 05 shows as 5, unlike in the sent form above.
    UserDefaults::standard().setInteger("SerialNumberPrecision", 4);
    EXPECT_EQ(e.displayString(), "0003 A FN42 5");

    // Blanks and tabs at the ends go; a run of blanks inside is folded by runs of 6, 4, 3 and 2
    // blanks in turn, which leaves a run longer than 40 blanks two.
    struct Blanks {
        QString precedence, name, grid, power;
        const char* display;
    };
    // With each run replaced by one blank, 41 blanks go to 11, 5, 3 and then 2, while 40 go to 10,
    // 4, 2 and then 1. A tab is removed only at the ends, so the one between X and Y stays.
    const Blanks blanks[] = {
        {"", "A" + QString(41, u' ') + "B", "", "", "A  B"},
        {"", "A" + QString(40, u' ') + "B", "", "", "A B"},
        {"", " \t X", "", "Y \t", "X Y"},
        {"", "A       B", "FN42", "", "A B FN42"},
        {"", "  ", "", "", ""},
        {"\t", "Q", "", "", "Q"},
        {"A\t", "", "", "", "A"},
        {"", "X \t Y", "", "", "X \t Y"},
    };
    for (const Blanks& b : blanks) {
        SCOPED_TRACE(b.display);
        Exchange x;
        x.setPrecedence(b.precedence);
        x.setName(b.name);
        x.setGrid(b.grid);
        x.setPower(b.power);
        EXPECT_EQ(x.displayString(), b.display);
        EXPECT_EQ(x.sentExchangeDisplayString(), b.display);
    }
}

TEST(Exchange, ArchiveIsStrict)
{
    Exchange e;
    e.setCall("DL1ABC");
    e.setName(QString::fromUtf8("J\xc3\xb6rg"));
    e.totalQSOs = 2;
    QLError err;
    const auto back = Exchange::unarchive(e.archive(), &err);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->exchangeAsData(), e.exchangeAsData());
    EXPECT_EQ(back->totalQSOs, 0u);

    // Builds an archive by hand so that the fields entry can be of a wrong type. An undefined
    // value leaves the entry out altogether.
    auto withFields = [](const QCborValue& fields) {
        QCborMap m;
        m.insert(QStringLiteral("$class"), QStringLiteral("Exchange"));
        if (!fields.isUndefined())
            m.insert(QStringLiteral("fields"), fields);
        return m.toCborValue().toCbor();
    };
    EXPECT_FALSE(Exchange::unarchive(withFields(QCborArray{"A", 5}), &err));
    EXPECT_FALSE(err.recoverySuggestion.isEmpty());
    // A bare string in place of the array is refused, and so is a caret inside an element, which a
    // setter would have dropped.
    EXPECT_FALSE(Exchange::unarchive(withFields(QString("A^B")), &err));
    EXPECT_FALSE(Exchange::unarchive(withFields(QCborArray{"A^B"}), &err));
    EXPECT_FALSE(Exchange::unarchive(QByteArray(Exchange::kMaxArchiveBytes + 1, 'x'), &err));
    // A default QCborValue is undefined, so this archive has no fields entry at all; that is
    // accepted and gives twelve empty texts.
    const auto none = Exchange::unarchive(withFields(QCborValue()), &err);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->exchangeAsData(), QByteArray(11, '^'));
}
