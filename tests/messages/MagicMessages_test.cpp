// The magic message: the next message of a QSO from one key or Enter.
#include "messages/MessagesTestSupport.h"

#include "messages/MessageIds.h"
#include "support/Positions.h"

namespace {

class MagicTest : public EngineTest {
protected:
    // Presses the magic key and lets the keyer finish; the identifier sent, 0 for none.
    qint64 press()
    {
        // Whether anything was sent is judged by the growth of the keyer's item list. The
        // identifier is read before finish(), which reports the end to the engine and so triggers
        // what depends on it, such as logging the QSO.
        const int before = int(cw.items.size());
        engine->doMagicMessage();
        if (cw.items.size() == before)
            return 0;
        const qint64 id = cw.items.last()->messageID;
        cw.finish(*engine);
        return id;
    }
};

} // namespace

// The choice follows the line's state: an empty call sends -6, a call sends -5 and sets
// didSendExchange, and with that flag set the next press sends -4 and clears it.
TEST_F(MagicTest, VersionOneWalksTheRunCycle)
{
    set(QStringLiteral("MagicMessageProtocolVersion"), 1);
    EXPECT_EQ(press(), -6);
    typeCall(run(), QStringLiteral("K1ABC"));
    EXPECT_EQ(press(), -5);
    EXPECT_TRUE(run()->didSendExchange);
    EXPECT_EQ(press(), -4);
    EXPECT_FALSE(run()->didSendExchange);
    EXPECT_EQ(log->qsoCount(), 1); // the end message logs

    // After the unstack message: the end message, the phase untouched.
    typeCall(run(), QStringLiteral("W2XYZ"));
    run()->didSendExchange = true;
    positionOf(log)->setDidSendUnstackQsoMessage(true);
    // Called directly and not through press(), so the message has not ended when the flag is
    // checked.
    engine->doMagicMessage();
    EXPECT_EQ(cw.items.last()->messageID, -4);
    EXPECT_TRUE(run()->didSendExchange); // logging at the end wipes the line later
}

TEST_F(MagicTest, VersionOneOnAnEmptyPounceLineGoesBackToRunning)
{
    set(QStringLiteral("MagicMessageProtocolVersion"), 1);
    positionOf(log)->setTransmitFocus(1);
    positionOf(log)->setKeyboardFocus(1);
    // Leftover text in an otherwise empty line makes the wipe visible.
    pounce()->qso().notes = QStringLiteral("left over");
    EXPECT_EQ(press(), -6);
    EXPECT_TRUE(pounce()->qso().notes.isEmpty());
    EXPECT_EQ(positionOf(log)->transmitFocus(), 0);
    EXPECT_EQ(positionOf(log)->keyboardFocus(), 0);
}

TEST_F(MagicTest, VersionTwoChoosesByTheFocusedField)
{
    set(QStringLiteral("MagicMessageProtocolVersion"), 2);
    // The rules are changed and the old session released before the new log is made, under its own
    // file name. The entry fields are configured last, for the new log's run line.
    rulesTemplate->requireInfo = true;
    rulesTemplate->entryTags = {0, 2};
    log.reset();
    log = newLog(QStringLiteral("v2.ql-binary"));
    ASSERT_TRUE(log);
    run()->configureEntryFields();

    run()->setEditingTag(0);
    EXPECT_EQ(press(), 1); // empty call: F1
    typeCall(run(), QStringLiteral("K1ABC"));
    EXPECT_EQ(press(), MessageIds::HisCallAndExchange);
    run()->setEditingTag(2);
    // Info is required and still empty, so the magic key asks again and logs nothing. Once "MA" is
    // filled in, the same key in the same field acknowledges and logs.
    EXPECT_EQ(press(), MessageIds::Again); // incomplete
    EXPECT_EQ(log->qsoCount(), 0);
    run()->qso().receivedExchange.setInfo(QStringLiteral("MA"));
    EXPECT_EQ(press(), MessageIds::AcknowledgeAndLog);
    EXPECT_EQ(log->qsoCount(), 1);

    run()->setEditingTag(EntryTags::None);
    EXPECT_EQ(press(), 0);
}

TEST_F(MagicTest, VersionZeroAndUnknownVersionsSendNothing)
{
    // With a call in the line, sending nothing can only be due to the version.
    typeCall(run(), QStringLiteral("K1ABC"));
    set(QStringLiteral("MagicMessageProtocolVersion"), 0);
    EXPECT_EQ(press(), 0);

    // Static, so that the handler lambda can reach it without a capture; cleared because a static
    // outlives a single run of the test.
    static QStringList logged;
    logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& m) { logged.append(m); });
    set(QStringLiteral("MagicMessageProtocolVersion"), 7);
    // The result is kept and checked only after the former handler is back, so nothing the checks
    // print is caught.
    const qint64 sent = press();
    qInstallMessageHandler(previous);
    EXPECT_EQ(sent, 0);
    EXPECT_TRUE(logged.contains(QStringLiteral("Error: Unsupported Magic Message protocol: 7")));
}
