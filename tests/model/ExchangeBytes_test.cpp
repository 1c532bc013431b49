// The bytes an exchange is written as, pinned: the stored form the log keeps, the keyed archive
// and the stream form peers send. However an exchange holds its texts, these stay as they are.
#include "model/Exchange.h"
#include "model/TransientQso.h"

#include <gtest/gtest.h>
#include <QCborStreamWriter>
#include <functional>

namespace {
// Runs a table of ways to build an exchange, by setters, by reading stored bytes or by
// unarchiving, through one loop that compares its output with literal bytes. A case holds a
// builder, not a finished exchange, so the build happens inside the loop. The stored and data
// forms have separate columns because they differ when the bytes read were not UTF-8. The stream
// form has no literal: it is checked against the encoding of the exchange's own CBOR value.
struct BytesCase {
    const char* name;
    std::function<Exchange()> make;
    QByteArray stored;      // storedBytes(), and what appendStoredBytes() appends
    QByteArray asData;      // exchangeAsData()
    // Lower-case hex, as toHex() gives it; upper-case digits here would fail the comparison.
    const char* archiveHex; // archive()
};

QByteArray streamed(const Exchange& e)
{
    QByteArray out;
    QCborStreamWriter writer(&out);
    e.writeCbor(writer);
    return out;
}

// Leaves the fields between call and report unset, so the expected row has nine carets in a run:
// W1AW is field 0 and 599 is field 9.
Exchange typed()
{
    Exchange e;
    e.setCall(QStringLiteral("W1AW"));
    e.setReport(QStringLiteral("599"));
    e.setSerial(QStringLiteral("12"));
    e.setZone(QStringLiteral("5"));
    return e;
}

Exchange allTwelve()
{
    Exchange e;
    // Listed in Field order, since the loop casts the index to a Field; it needs an entry for each
    // index below kFieldCount. The values all differ, so two swapped fields would show.
    const char* const values[] = {"DL1ABC", "72", "Club", "M", "JO62", "NY", "JORG", "KW", "A", "59", "1234", "14"};
    for (int i = 0; i < Exchange::kFieldCount; ++i)
        e.setText(Exchange::Field(i), QString::fromLatin1(values[i]));
    return e;
}
} // namespace

TEST(ExchangeBytes, StoredAndArchivedBytesAreThoseOfTheTexts)
{
    // Twelve fields joined by carets make eleven separators, which is why an exchange with none
    // set is eleven carets and not an empty array.
    const QList<BytesCase> cases = {
        {"none set", [] { return Exchange(); }, QByteArray(11, '^'), QByteArray(11, '^'), 
         "a2666669656c64738c6060606060606060606060606624636c6173736845786368616e6765"},
        {"typed", typed, "W1AW^^^^^^^^^599^12^5", "W1AW^^^^^^^^^599^12^5", 
         "a2666669656c64738c645731415760606060606060606335393962313261356624636c6173736845786368616e6765"},
        {"all twelve", allTwelve, "DL1ABC^72^Club^M^JO62^NY^JORG^KW^A^59^1234^14",
         "DL1ABC^72^Club^M^JO62^NY^JORG^KW^A^59^1234^14", 
         "a2666669656c64738c66444c3141424362373264436c7562614d644a4f3632624e59644a4f5247624b57614162353964313233346231346624636c6173736845786368616e6765"},
        {"set empty",
         [] {
             Exchange e;
             e.setCall(QStringLiteral("K1ABC"));
             // An empty text, and below it a null one set over 599, must both give the bytes of a
             // field never set.
             e.setZone(QStringLiteral(""));
             e.setReport(QStringLiteral("599"));
             e.setReport(QString());
             return e;
         },
         "K1ABC^^^^^^^^^^^", "K1ABC^^^^^^^^^^^", 
         "a2666669656c64738c654b3141424360606060606060606060606624636c6173736845786368616e6765"},
        {"beyond ASCII",
         [] {
             Exchange e;
             e.setName(QString::fromUtf8("J\xc3\xb6rg"));
             e.setInfo(QString::fromUtf8("\xe6\x97\xa5\xe6\x9c\xac"));
             return e;
         },
         "^^^^^\xe6\x97\xa5\xe6\x9c\xac^J\xc3\xb6rg^^^^^", "^^^^^\xe6\x97\xa5\xe6\x9c\xac^J\xc3\xb6rg^^^^^", 
         "a2666669656c64738c606060606066e697a5e69cac654ac3b6726760606060606624636c6173736845786368616e6765"},
        {"ASCII texts before one beyond ASCII",
         [] {
             // Set as call, report, name, yet written as call, name, report: position comes from
             // the field, not from the order of the setters.
             Exchange e;
             e.setCall(QStringLiteral("DL1ABC"));
             e.setReport(QStringLiteral("599"));
             e.setName(QString::fromUtf8("J\xc3\xb6rg"));
             return e;
         },
         "DL1ABC^^^^^^J\xc3\xb6rg^^^599^^", "DL1ABC^^^^^^J\xc3\xb6rg^^^599^^",
         "a2666669656c64738c66444c314142436060606060654ac3b67267606063353939606066"
         "24636c6173736845786368616e6765"},
        {"carets dropped",
         [] {
             Exchange e;
             // The caret separates fields, so one left inside a text would shift all fields after
             // it. BOB^^5 becomes BOB5, and a lone caret leaves the field empty.
             e.setName(QStringLiteral("BOB^^5"));
             e.setInfo(QStringLiteral("^"));
             e.setCall(QStringLiteral("^N2QXZ"));
             return e;
         },
         "N2QXZ^^^^^^BOB5^^^^^", "N2QXZ^^^^^^BOB5^^^^^", 
         "a2666669656c64738c654e3251585a606060606064424f423560606060606624636c6173736845786368616e6765"},
        {"read after an equal row",
         [] {
             const Exchange before = Exchange::fromStoredBytes("W1AW^^^^^^^^^599^12^5");
             // The earlier row is a local that is gone once the lambda returns, so the result has
             // to give its bytes without it.
             return Exchange::fromStoredBytes("W1AW^^^^^^^^^599^12^5", &before);
         },
         "W1AW^^^^^^^^^599^12^5", "W1AW^^^^^^^^^599^12^5", 
         "a2666669656c64738c645731415760606060606060606335393962313261356624636c6173736845786368616e6765"},
        {"read short", [] { return Exchange::fromStoredBytes("N2QXZ^A"); }, "N2QXZ^A^^^^^^^^^^",
         "N2QXZ^A^^^^^^^^^^", 
         "a2666669656c64738c654e3251585a6141606060606060606060606624636c6173736845786368616e6765"},
        {"read not UTF-8", [] { return Exchange::fromStoredBytes("K9\xff^599^^^^^^^^^^"); }, "K9\xff^599^^^^^^^^^^",
         "K9\xef\xbf\xbd^599^^^^^^^^^^", 
         "a2666669656c64738c654b39efbfbd63353939606060606060606060606624636c6173736845786368616e6765"},
        {"read not UTF-8, edited",
         [] {
             // Unedited, such a row is stored again with its 0xff byte intact, while the data form
             // has the replacement character EF BF BD. After the edit below, the stored form has
             // the replacement too, even though the call was not the field changed.
             Exchange e = Exchange::fromStoredBytes("K9\xff^599^^^^^^^^^^");
             e.setCheck(QStringLiteral("579"));
             return e;
         },
         "K9\xef\xbf\xbd^579^^^^^^^^^^", "K9\xef\xbf\xbd^579^^^^^^^^^^", 
         "a2666669656c64738c654b39efbfbd63353739606060606060606060606624636c6173736845786368616e6765"},
        {"unarchived",
         [] { return *Exchange::unarchive(allTwelve().archive()); },
         "DL1ABC^72^Club^M^JO62^NY^JORG^KW^A^59^1234^14", "DL1ABC^72^Club^M^JO62^NY^JORG^KW^A^59^1234^14", 
         "a2666669656c64738c66444c3141424362373264436c7562614d644a4f3632624e59644a4f5247624b57614162353964313233346231346624636c6173736845786368616e6765"},
    };
    for (const BytesCase& c : cases) {
        const Exchange e = c.make();
        EXPECT_EQ(e.storedBytes(), c.stored) << c.name;
        // Starts with text already in the buffer, to show that appending keeps it and adds nothing
        // between it and the row.
        QByteArray appended("row|");
        e.appendStoredBytes(appended);
        EXPECT_EQ(appended, "row|" + c.stored) << c.name;
        EXPECT_EQ(e.exchangeAsData(), c.asData) << c.name;
        EXPECT_EQ(e.archive().toHex(), QByteArray(c.archiveHex)) << c.name;
        EXPECT_EQ(streamed(e), e.toCbor().toCborValue().toCbor()) << c.name;
        // Made after each form of the original has been written, so the copy must agree with an
        // exchange already read from.
        const Exchange copied = e;
        EXPECT_EQ(copied.archive(), e.archive()) << c.name;
        EXPECT_EQ(copied.storedBytes(), c.stored) << c.name;
    }
}
