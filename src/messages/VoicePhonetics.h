#pragma once
// The words a voice message says for the bracketed parts of its text: "[K1AB/7]" is said
// "Kilo One Alfa Bravo Stroke Seven". The user's words are the "VoiceKeyerPhoneticFor…"
// settings; the fixed table holds the ICAO spelling alphabet.
#include <QByteArray>
#include <QHash>
#include <QString>

namespace VoicePhonetics {

// The fixed table: "A" to "Z", "0" to "9" and "/".
const QHash<QString, QString>& natoPhonetics();

// The whole text with every bracketed part said in words; a text that is one bracketed digit
// (with only punctuation around it) becomes that digit's single-number word alone.
QString substitutePhonetics(const QString& text);
// The inside of one bracketed part, character by character, with a "/P", "/M" or "/MM" ending
// said as "Portable", "Mobile" or "Maritime Mobile".
QString phoneticizeString(const QString& text);
// The word of one character ("" when it has none).
QString phoneticPreferenceForCharacter(char c);
// The word of a digit said alone.
QString phoneticPreferenceForSingleNumber(char digit);

} // namespace VoicePhonetics
