// Identifiers and text expansion: which text each identifier sends in each mode, and the tokens.
#include "messages/MessagesTestSupport.h"

#include "messages/MessageIds.h"

namespace {

class ExpansionTest : public EngineTest {
protected:
    // The text queued for an identifier in a mode (0 CW, 1 speech, 2 data) and its identifier.
    QPair<QString, qint64> prepared(qint64 id, int mode)
    {
        // prepareText() takes the identifier by reference and may replace it, so a copy goes in
        // and both results are returned. Message 14, for example, can come back as 54.
        qint64 out = id;
        const QString text = engine->prepareText(out, mode);
        return {text, out};
    }
    // Counts status lines that hold the text, so a line with the text twice still counts once.
    int countLines(const QString& text)
    {
        int n = 0;
        for (const QString& l : statusLines())
            n += l.contains(text) ? 1 : 0;
        return n;
    }
};

} // namespace

TEST_F(ExpansionTest, IdentifiersTakeTheirTextsInEachMode)
{
    ASSERT_TRUE(log->setMessageContent(205, QStringLiteral("Your call *")));
    // A label beginning with "qrg" in either case makes the message queue as 54. Message 14 has
    // the bare word and 15 has "Qrg up", and each still sends its own content.
    ASSERT_TRUE(log->setMessageLabel(14, QStringLiteral("qrg")));
    ASSERT_TRUE(log->setMessageContent(14, QStringLiteral("QSY")));
    ASSERT_TRUE(log->setMessageLabel(15, QStringLiteral("Qrg up")));
    setTemplate(QStringLiteral("05"));
    // Speech takes the record 200 higher, so 5 sends record 205. "*" stays in the text for the
    // keyer to fill with the call, and in CW "#" stays as well. Identifiers such as 22 join the
    // texts of several records, here "*" and the exchange with its report.
    const struct {
        qint64 id;
        int mode;
        const char* text;
        qint64 queuedAs;
    } cases[] = {
        {5, 0, "*", 5},
        {5, 1, "Your call *", 5},
        {5, 2, "\r* ", 5},
        {62, 2, "N1MM", 62}, // CW record 4 "~"
        {63, 2, "05", 63},   // CW record 2 "&", no report in data
        {60, 2, "\r* 599 001 001 ", 60},
        {14, 0, "QSY", 54},
        {15, 0, "USR 4", 54},
        {64, 2, "", 64},
        {64, 0, "05", 64},
        {65, 0, "", 65}, // the default exchange "&" has no second word
        {22, 0, "* 5NN 05", 22},
        {24, 1, "Your call * Thanks. N1MM.", 24},
        {51, 0, "", 51},
        {28, 0, "#", 28},
        {99, 0, "", 99},
    };
    for (const auto& c : cases) {
        const auto [text, id] = prepared(c.id, c.mode);
        EXPECT_EQ(text, QString::fromUtf8(c.text)) << c.id << " mode " << c.mode;
        EXPECT_EQ(id, c.queuedAs) << c.id << " mode " << c.mode;
    }
}

TEST_F(ExpansionTest, TheReportGoesBeforeTheExchangeToken)
{
    setTemplate(QStringLiteral("05"));
    ASSERT_TRUE(log->setMessageContent(2, QStringLiteral("TU &")));
    // Record 202 is the speech partner of 2, so the same wording is tested in both modes.
    ASSERT_TRUE(log->setMessageContent(202, QStringLiteral("TU &")));
    // The report goes directly before "&", not at the start of the message, and CW sends 599 as
    // 5NN.
    EXPECT_EQ(prepared(50, 0).first, QStringLiteral("TU 5NN 05"));
    EXPECT_EQ(prepared(50, 1).first, QStringLiteral("TU [599] 05"));
    ASSERT_TRUE(log->setMessageContent(202, QStringLiteral("TU [&]")));
    // When the text already has brackets around "&", the report joins it inside them and no second
    // pair is added.
    EXPECT_EQ(prepared(50, 1).first, QStringLiteral("TU [599 05]"));
    // Not for an identifier that does not take the report, nor before "&2".
    EXPECT_EQ(prepared(3, 0).first, QStringLiteral("TU N1MM"));
    setTemplate(QStringLiteral("K 05"));
    // "&2" picks the second word of the sent exchange, "05" out of "K 05", and takes no report.
    ASSERT_TRUE(log->setMessageContent(2, QStringLiteral("&2")));
    EXPECT_EQ(prepared(2, 0).first, QStringLiteral("05"));
    ASSERT_TRUE(log->setMessageContent(2, QStringLiteral("&")));
    EXPECT_EQ(prepared(2, 0).first, QStringLiteral("5NN K 05"));
    // Expanding the token alone adds no report; that belongs to preparing the whole message.
    EXPECT_EQ(engine->expandSentExchangeToken(QStringLiteral("&")), QStringLiteral("K 05"));
    // The report of the entry line when it has one.
    run()->qso().sentExchange.setReport(QStringLiteral("579"));
    // Only the nine is shortened: 579 goes out as 57N.
    EXPECT_EQ(prepared(2, 0).first, QStringLiteral("57N K 05"));
}

TEST_F(ExpansionTest, SerialNumbersInEachMode)
{
    // Gives the serial as each mode would send it. CW and speech expand "#" from a queue item,
    // because the prepared text still holds the token. Data has it expanded during preparation, so
    // that branch reads message 28, whatever id was passed, and trims the spacing data adds.
    auto serialFor = [&](qint64 id, int mode) {
        auto item = std::make_shared<MessageQueueItem>();
        item->messageID = id;
        item->qsoMode = mode;
        item->message = QStringLiteral("#");
        return mode >= 2 ? prepared(28, 2).first.trimmed() : engine->expandSentSerialToken(item);
    };
    Summary s = log->summary();
    s.nextSerialNumber = 7;
    QLError error;
    ASSERT_TRUE(log->setSummary(s, &error));
    const struct {
        bool leadingZeros;
        const char* cw;
        const char* speech;
        const char* data;
    } cases[] = {{true, "TT7", "007", "007"}, {false, "7", "7", "007"}};
    // For number 7, leading zeros give 007, which CW sends as TT7. With the setting off, CW and
    // speech shorten to 7, but data keeps its three digits.
    for (const auto& c : cases) {
        set(QStringLiteral("SendSerialLeadingZeros"), c.leadingZeros);
        EXPECT_EQ(serialFor(2, 0), QString::fromLatin1(c.cw));
        EXPECT_EQ(serialFor(2, 1), QString::fromLatin1(c.speech));
        EXPECT_EQ(serialFor(2, 2), QString::fromLatin1(c.data));
    }
    set(QStringLiteral("SendSerialLeadingZeros"), true);
    // A number of more than three digits needs no padding, and an empty one counts as 1.
    EXPECT_EQ(engine->cutifySerial(QStringLiteral("1234"), false), QStringLiteral("1234"));
    EXPECT_EQ(engine->cutifySerial(QString(), false), QStringLiteral("1"));

    // The unstack message sends the next QSO's number.
    set(QStringLiteral("SendSerialLeadingZeros"), false);
    s.nextSerialNumber = 41;
    ASSERT_TRUE(log->setSummary(s, &error));
    // With 41 as the next number, the unstack message is already meant for the QSO after it and
    // sends 42.
    EXPECT_EQ(serialFor(MessageIds::Unstack, 0), QStringLiteral("42"));
}

TEST_F(ExpansionTest, CallAgainTextFollowsTheCallLength)
{
    twoRadios();
    const struct {
        const char* call;
        const char* text;
    } cases[] = {{"", "?"}, {"K1", "*?"}, {"K1ABC", "*"}};
    // No call asks with "?" alone, a fragment such as K1 is repeated with a question mark, and a
    // longer call is sent by itself.
    for (const auto& c : cases) {
        run()->wipe();
        // The empty case leaves the line just wiped and types nothing.
        if (*c.call)
            typeCall(run(), QString::fromLatin1(c.call));
        EXPECT_EQ(engine->defineCallAgainMessage(), QString::fromLatin1(c.text)) << c.call;
    }
}

TEST_F(ExpansionTest, NestedMessagesAndTheirFaults)
{
    // Nesting keeps "*" for the keyer and expands "&" afterwards.
    ASSERT_TRUE(log->setMessageContent(-5, QStringLiteral("{5 {2")));
    setTemplate(QStringLiteral("05"));
    EXPECT_EQ(prepared(-5, 0).first, QStringLiteral("* 5NN 05"));

    // Clearing before each step makes the counts below belong to that step alone.
    StatusLog::shared().clear();
    ASSERT_TRUE(log->setMessageContent(12, QStringLiteral("TEST {x")));
    // The faulty token turns into "|" and the text after it survives. With only one character
    // left, both the missing digit and the short number are reported.
    EXPECT_EQ(prepared(12, 0).first, QStringLiteral("TEST |x"));
    EXPECT_EQ(countLines(QStringLiteral("First character after message N token isn't a digit")), 1);
    EXPECT_EQ(countLines(QStringLiteral("Expecting 1 or 2 digits after message N token")), 1);

    StatusLog::shared().clear();
    ASSERT_TRUE(log->setMessageContent(12, QStringLiteral("{x5")));
    // Here two characters follow the brace, so the length is in order and only the non-digit is
    // reported; the x is used up and the 5 remains.
    EXPECT_EQ(prepared(12, 0).first, QStringLiteral("|5"));
    EXPECT_EQ(countLines(QStringLiteral("First character after message N token isn't a digit")), 1);
    EXPECT_EQ(countLines(QStringLiteral("Expecting 1 or 2 digits")), 0);

    // A message that includes itself, and a template holding "&", both finish with one line.
    StatusLog::shared().clear();
    ASSERT_TRUE(log->setMessageContent(1, QStringLiteral("CQ {1")));
    // The outer text gives the first "CQ", the nested copy the second, and the token inside that
    // copy is cut off as "|", which ends the recursion.
    EXPECT_EQ(prepared(1, 0).first, QStringLiteral("CQ CQ |"));
    EXPECT_EQ(countLines(QStringLiteral("includes itself")), 1);
    StatusLog::shared().clear();
    setTemplate(QStringLiteral("5NN &"));
    // An "&" that comes from the template is left as it stands; expanding it again would never
    // end.
    EXPECT_EQ(engine->expandSentExchangeToken(QStringLiteral("&")), QStringLiteral("5NN &"));
    EXPECT_EQ(countLines(QStringLiteral("holds \"&\"")), 1);
}

TEST_F(ExpansionTest, QsyTokenPostsTheRequest)
{
    // Declared before the owner and so destroyed after it, since the observer writes here by
    // reference.
    QVariantMap seen;
    QObject owner;
    NotificationCenter::defaultCenter().addObserver(&owner, QStringLiteral("WillSendPleaseQSYMessage"),
                                                    [&](const Notification& n) { seen = n.userInfo; });
    typeCall(run(), QStringLiteral("K1ABC"));
    run()->qso().setTransmitFrequency(14025500);
    // Preparing the text is enough to post the request; nothing has been queued or keyed yet. The
    // posted frequency is the rounded one from the text, 14026 for 14025500 Hz.
    EXPECT_EQ(prepared(20, 0).first, QStringLiteral("R QSY 14026 ?"));
    EXPECT_EQ(seen.value(QStringLiteral("Call")).toString(), QStringLiteral("K1ABC"));
    EXPECT_EQ(seen.value(QStringLiteral("Radio")).toInt(), 0);
    EXPECT_EQ(seen.value(QStringLiteral("FrequencyInkHz")).toInt(), 14026);
}
