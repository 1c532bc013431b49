/*
 * Builds the default settings of the messages, the QTC texts and the voice keyer as one map, and
 * puts them into the user defaults. A table of numbered rows supplies labels and texts, from which
 * defaults() makes four keys a row. registerDefaults() registers that map first and stores the
 * fixed labels afterwards as set values. The phonetic keys get their words from phoneticWord(),
 * which can also be called on its own for a single character.
 */
#include "messages/MessageDefaults.h"

#include "platform/UserDefaults.h"

namespace {

// One message in both modes: the label is shared, while the CW and voice texts end up under
// different keys.
struct MessageRow {
    int number;
    const char* label;
    const char* cw;
    const char* voice;
};

// These are templates, expanded when a message is prepared: "{" and a number includes another
// message, "~" is the own call, "*" the other station's call and "&" the sent exchange. With the
// texts below, "{5 {2" becomes "* &" before the call and exchange are filled in. Numbers must be
// unique, as a later row would replace the keys of an earlier one.
const MessageRow kRows[] = {
    {1, "CQ", "CQ TEST ~ ~", "CQ contest ~ ~ contest."},
    {2, "Exchange", "&", "&"},
    {3, "Acknowledge", "TU ~", "Thanks. ~."},
    {4, "My Call", "~", "~"},
    {5, "His Call", "*", "*"},
    {6, "Call?", "CL", "Call?."},
    {7, "Again?", "?", "Again?."},
    {8, "Number?", "NR", "Number?"},
    {9, "Short Acknowledge", "TU", "Thanks."},
    {10, "Defend", "QRL", "The frequency is in use."},
    {11, "Unstack QSO", "R NW * &", "Thanks. Now * &."},
    {12, "User 1", "USR 1", "USR 1 "},
    {13, "User 2", "USR 2", "USR 2 "},
    {14, "User 3", "USR 3", "USR 3 "},
    {15, "User 4", "USR 4", "USR 4 "},
    {16, "User 5", "USR 5", "USR 5 "},
    {-6, "Magic Run Begin", "{1", "{1"},
    {-5, "Magic Run Continue", "{5 {2", "{5 {2"},
    {-4, "Magic Run End", "{3", "{3"},
    {-3, "Magic Pounce Begin", "{4", "{4"},
    {-2, "Magic Pounce Continue", "R {2", "Thanks. {2, contest."},
    {-1, "Magic Pounce End", "", ""},
};

// Indexed by the letter minus 'A', so the 26 words must stay in alphabetical order.
const char* const kLetterWords[] = {"Alfa",   "Bravo",   "Charlie", "Delta",  "Echo",   "Foxtrot", "Golf",
                                    "Hotel",  "India",   "Juliett", "Kilo",   "Lima",   "Mike",    "November",
                                    "Oscar",  "Papa",    "Quebec",  "Romeo",  "Sierra", "Tango",   "Uniform",
                                    "Victor", "Whiskey", "X-ray",   "Yankee", "Zulu"};
// Indexed by the value of the digit, so "Zero" has to stay first.
const char* const kDigitWords[] = {"Zero", "One", "Two",   "Three", "Four",
                                   "Five", "Six", "Seven", "Eight", "Nine"};

// The 37 phonetic characters by their key suffix: A to Z, 0 to 9, "Stroke".
QStringList phoneticSuffixes()
{
    QStringList out;
    for (char c = 'A'; c <= 'Z'; ++c)
        out << QString(QChar::fromLatin1(c));
    for (char c = '0'; c <= '9'; ++c)
        out << QString(QChar::fromLatin1(c));
    out << QStringLiteral("Stroke");
    return out;
}

} // namespace

// Takes "/" as well as the key suffix "Stroke". Lower case is raised first, so "b" gives index 1
// and "Bravo". An empty string, a longer one or another character yields an empty word.
QString MessageDefaults::phoneticWord(const QString& character)
{
    if (character == u"Stroke" || character == u"/")
        return QStringLiteral("Stroke");
    if (character.size() != 1)
        return {};
    const QChar c = character.at(0).toUpper();
    // The range test keeps accented letters and other scripts from indexing past the end of the
    // table.
    if (c >= u'A' && c <= u'Z')
        return QString::fromLatin1(kLetterWords[c.unicode() - 'A']);
    if (c >= u'0' && c <= u'9')
        return QString::fromLatin1(kDigitWords[c.unicode() - '0']);
    return {};
}

QVariantMap MessageDefaults::defaults()
{
    QVariantMap d;
    // Labels and texts: CW under the number, voice under the number plus 200.
    for (const MessageRow& r : kRows) {
        const int voice = r.number + 200; // 194 to 199 for the magic messages
        // Message 2 fills Message2Label, Message2, Message202 and Message202Label. Message -6
        // fills Message-6Label, Message-6, Message194 and Message-194Label.
        d.insert(QStringLiteral("Message%1Label").arg(r.number), QString::fromUtf8(r.label));
        d.insert(QStringLiteral("Message%1").arg(r.number), QString::fromUtf8(r.cw));
        d.insert(QStringLiteral("Message%1").arg(voice), QString::fromUtf8(r.voice));
        // The voice labels of the magic messages carry the minus sign of their key.
        const QString voiceLabelKey = r.number > 0 ? QStringLiteral("Message%1Label").arg(voice)
                                                   : QStringLiteral("Message-%1Label").arg(voice);
        d.insert(voiceLabelKey, QString::fromUtf8(r.label));
    }

    // Special keys.
    d.insert(QStringLiteral("SpecialKeyAcknowledgeAndQSYAndLogIt"), QStringLiteral("R QSY ! ?"));
    d.insert(QStringLiteral("SpecialKeyVoiceAcknowledgeAndQSYAndLogIt"),
             QStringLiteral("Thanks. Can you QSY to [!]?"));
    d.insert(QStringLiteral("SpecialKeyMagicMessage"), QString());

    // Engine switches.
    d.insert(QStringLiteral("SendSerialLeadingZeros"), true);
    d.insert(QStringLiteral("CutifySerialLeadingZeros"), true);
    d.insert(QStringLiteral("EnableMessageChaining"), true);
    d.insert(QStringLiteral("CWBeaconInterval"), 4.0);
    d.insert(QStringLiteral("SSBBeaconInterval"), 4.0);
    d.insert(QStringLiteral("Radio2CWBeaconInterval"), 4.0);
    d.insert(QStringLiteral("Radio2SSBBeaconInterval"), 4.0);
    d.insert(QStringLiteral("TypingStopsBeaconCQ"), true);
    d.insert(QStringLiteral("DoNotSendQMark"), false);
    d.insert(QStringLiteral("IgnoreSpecialKeysInKeyboardMode"), false);
    d.insert(QStringLiteral("CorrectMode"), false);

    // Voice-recorder memories.
    const char* const dvr[] = {"CQDVRID",    "ExchangeDVRID",         "AcknowledgeDVRID", "MyCallDVRID",
                               "AgainDVRID", "ShortAcknowledgeDVRID", "DefendDVRID",      "User1DVRID"};
    // The position in the array is the memory number: CQDVRID gets 1 and User1DVRID gets 8, so
    // reordering the names would change the defaults. The bound must match the length of the
    // array.
    for (int i = 0; i < 8; ++i)
        d.insert(QString::fromLatin1(dvr[i]), i + 1);

    // QTC texts.
    const char* const qtc[][4] = {
        {"QTCSendNoQTCsMessage", "NIL", "QTCVoiceSendNoQTCsMessage", "You have no QTCs."},
        {"QTCSendBeginMessage", "QTC ", "QTCVoiceSendBeginMessage", "You have QTCs, "},
        {"QTCSendRepeatSeriesNumberAndCountMessage", "", "QTCVoiceSendRepeatSeriesNumberAndCountMessage",
         "You have QTCs, "},
        {"QTCSendEndSeriesMessage", "TU", "QTCVoiceSendEndSeriesMessage", "Thanks, [~] contest."},
        {"QTCReceiveQueryMessage", "QTC", "QTCVoiceReceiveQueryMessage", "QTC"},
        {"QTCReceiveReadyMessage", "QRV", "QTCVoiceReceiveReadyMessage", "Go ahead."},
        {"QTCReceiveAcknowledgeQTCMessage", "R", "QTCVoiceReceiveAcknowledgeQTCMessage", "Roger"},
        {"QTCReceiveAcknowledgeSeriesMessage", "TU", "QTCVoiceReceiveAcknowledgeSeriesMessage", "Thanks"},
        {"QTCReceiveRepeatSeriesNumberAndCountMessage", "AGN",
         "QTCVoiceReceiveRepeatSeriesNumberAndCountMessage", "Again?"},
        {"QTCReceiveRepeatQTCMessage", "AGN", "QTCVoiceReceiveRepeatQTCMessage", "Again?"},
        {"QTCReceiveRepeatTimeMessage", "TIME", "QTCVoiceReceiveRepeatTimeMessage", "Time?"},
        {"QTCReceiveRepeatCallMessage", "CALL", "QTCVoiceReceiveRepeatCallMessage", "Call?"},
        {"QTCReceiveRepeatSerialMessage", "NR", "QTCVoiceReceiveRepeatSerialMessage", "Number?"},
    };
    for (const auto& row : qtc) {
        // A row holds the CW key, the CW text, the voice key and the voice text, in this order.
        d.insert(QString::fromLatin1(row[0]), QString::fromUtf8(row[1]));
        d.insert(QString::fromLatin1(row[2]), QString::fromUtf8(row[3]));
    }

    // Voice keyer.
    const double rate = defaultSpeechRate();
    d.insert(QStringLiteral("Radio1VoiceKeyerType"), 0);
    d.insert(QStringLiteral("Radio2VoiceKeyerType"), 0);
    d.insert(QStringLiteral("VoiceKeyerDefaultVoice"), QVariantList());
    d.insert(QStringLiteral("VoiceKeyerDefaultOutputDevice"), QString());
    d.insert(QStringLiteral("VoiceKeyerDefaultPitchMultiplier"), 1.0);
    // The same rate goes into the general, the message and the radio keys, so all three levels
    // start out equal.
    d.insert(QStringLiteral("VoiceKeyerDefaultRate"), rate);
    // 201 to 216 are the voice numbers of messages 1 to 16. The magic messages, 194 to 199, get no
    // voice settings of their own.
    for (int n = 201; n <= 216; ++n) {
        d.insert(QStringLiteral("VoiceKeyerMessage%1Voice").arg(n), QVariantList());
        d.insert(QStringLiteral("VoiceKeyerMessage%1PitchMultiplier").arg(n), 1.0);
        d.insert(QStringLiteral("VoiceKeyerMessage%1Rate").arg(n), rate);
    }
    for (int r = 1; r <= 2; ++r) {
        // The prefix is completed by each suffix below: radio 2 and digit 7 give
        // Radio2VoiceKeyerPhoneticAppliedForOnly7.
        const QString radio = QStringLiteral("Radio%1VoiceKeyer").arg(r);
        d.insert(radio + QStringLiteral("Voice"), QVariantList());
        d.insert(radio + QStringLiteral("OutputDevice"), QString());
        d.insert(radio + QStringLiteral("PitchMultiplier"), 1.0);
        d.insert(radio + QStringLiteral("Rate"), rate);
        for (int digit = 0; digit <= 9; ++digit)
            d.insert(radio + QStringLiteral("PhoneticAppliedForOnly%1").arg(digit), false);
    }
    // Each character gets a general word and one for each radio. Suffix "A" puts "Alfa" under
    // VoiceKeyerPhoneticForA and under its Radio1 and Radio2 forms.
    for (const QString& suffix : phoneticSuffixes()) {
        const QString word = phoneticWord(suffix);
        d.insert(QStringLiteral("VoiceKeyerPhoneticFor") + suffix, word);
        d.insert(QStringLiteral("Radio1VoiceKeyerPhoneticFor") + suffix, word);
        d.insert(QStringLiteral("Radio2VoiceKeyerPhoneticFor") + suffix, word);
    }
    d.insert(QStringLiteral("VoiceKeyerWDT"), 1.2);
    return d;
}

// Takes rows 1 to 11 only, so that registerDefaults() leaves the stored labels of the user
// messages 12 to 16 and of the magic messages alone.
QVariantMap MessageDefaults::fixedLabels()
{
    QVariantMap fixed;
    for (const MessageRow& r : kRows)
        if (r.number >= 1 && r.number <= 11)
            fixed.insert(QStringLiteral("Message%1Label").arg(r.number), QString::fromUtf8(r.label));
    fixed.insert(QStringLiteral("Message206Label"), QStringLiteral("Call?"));
    fixed.insert(QStringLiteral("Message207Label"), QStringLiteral("Again?"));
    fixed.insert(QStringLiteral("Message208Label"), QStringLiteral("Number?"));
    return fixed;
}

void MessageDefaults::registerDefaults()
{
    UserDefaults& store = UserDefaults::standard();
    store.registerDefaults(defaults());
    const QVariantMap fixed = fixedLabels();
    // Writes on every call, so a changed label among these fourteen returns to its fixed text.
    for (auto it = fixed.cbegin(); it != fixed.cend(); ++it)
        store.setValue(it.key(), it.value());
}
