/*
 * Lets code that drives an EntryMessageSender be tested without a real engine behind it. Commands
 * append their name, plus any number or yes/no argument, to one shared list, while the const
 * queries return public fields and leave nothing in that list. Commands do not change those
 * fields, so stopTransmitting() leaves transmitting as the test set it; setKeepAudioRouting() and
 * doMagicMessage() differ in that they also store their argument.
 */
#pragma once
// A message engine that records every call it gets, in order, and answers the state
// questions from fields the test sets.
#include <QString>
#include <QStringList>

#include "entry/EntryMessageSender.h"

class RecordingMessageSender : public EntryMessageSender {
public:
    // Arguments follow the name after single spaces, so changeRadioSpeed(1, 28) becomes
    // "changeRadioSpeed 1 28"; tests that compare entries depend on this exact text.
    QStringList calls;
    bool twoRadioRunAndPounce = false;
    bool normalCQMode = true;
    bool transmitting = false;
    bool transmittingOrDelayed = false;
    int keepRouting = 0;
    // The controller from the latest doMagicMessage() call, null before the first. It is not
    // owned, and the recorded text leaves it out, so a test has to compare this pointer itself.
    QsoEntryController* magicLine = nullptr;

    void stopTransmitting() override { calls << QStringLiteral("stopTransmitting"); }
    void sendMessage(int number) override { calls << QStringLiteral("sendMessage %1").arg(number); }
    void sendBeginQsoMessage() override { calls << QStringLiteral("sendBeginQsoMessage"); }
    void sendEndQsoMessage() override { calls << QStringLiteral("sendEndQsoMessage"); }
    void sendHisCallAndExchangeMessages() override
    {
        calls << QStringLiteral("sendHisCallAndExchangeMessages");
    }
    void sendExchangeAndLogit() override { calls << QStringLiteral("sendExchangeAndLogit"); }
    void sendShortAcknowledgeMessageAndLogit() override
    {
        calls << QStringLiteral("sendShortAcknowledgeMessageAndLogit");
    }
    void sendAcknowledgeMessageAndLogit() override
    {
        calls << QStringLiteral("sendAcknowledgeMessageAndLogit");
    }
    void sendHisCallAndAcknowledgeMessagesAndLogit() override
    {
        calls << QStringLiteral("sendHisCallAndAcknowledgeMessagesAndLogit");
    }
    void doMagicMessage(QsoEntryController* line) override
    {
        magicLine = line;
        calls << QStringLiteral("doMagicMessage");
    }
    void turnOffAlternatingCQ() override { calls << QStringLiteral("turnOffAlternatingCQ"); }
    void deleteNextMessageIfItsAltCQ(bool b) override
    {
        calls << QStringLiteral("deleteNextMessageIfItsAltCQ %1").arg(b ? "yes" : "no");
    }
    void abortCQ() override { calls << QStringLiteral("abortCQ"); }
    void abortRepeatCQ() override { calls << QStringLiteral("abortRepeatCQ"); }
    bool is2T2RRunAndPounce() const override { return twoRadioRunAndPounce; }
    bool isNormalCQMode() const override { return normalCQMode; }
    bool messageIsTransmitting() const override { return transmitting; }
    bool messageIsTransmittingOrDelayed() const override { return transmittingOrDelayed; }
    int keepAudioRouting() const override { return keepRouting; }
    void setKeepAudioRouting(int count) override
    {
        // Stored as well as recorded, so that a following keepAudioRouting() returns the new count
        // just as if the test had set the field.
        keepRouting = count;
        calls << QStringLiteral("setKeepAudioRouting %1").arg(count);
    }
    void incrementSpeed() override { calls << QStringLiteral("incrementSpeed"); }
    void decrementSpeed() override { calls << QStringLiteral("decrementSpeed"); }
    void changeRadioSpeed(int radio, int wpm) override
    {
        calls << QStringLiteral("changeRadioSpeed %1 %2").arg(radio).arg(wpm);
    }
    void setKeyerSpeed(int wpm) override { calls << QStringLiteral("setKeyerSpeed %1").arg(wpm); }
};
