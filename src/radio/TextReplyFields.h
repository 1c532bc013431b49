#pragma once
// Fields of the replies text-protocol radios send (";"-terminated ASCII): digit runs, signed
// offsets, frequencies in eleven digits, and the reply as a diagnostic line may show it.
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

namespace TextReplyFields {
// A run of decimal digits; false when the run is empty or holds anything else.
bool readDigits(QByteArrayView text, quint64* out);
// A signed offset field: a sign and digits ("+0500", "-0020"), or digits alone.
bool readSigned(QByteArrayView text, qint64* out);
// The reply as it may stand in a diagnostic line: control and non-ASCII bytes as \xHH, and
// no longer than a line.
QString printable(QByteArrayView reply);
// A frequency in hertz as eleven digits with leading zeros ("00014025000").
QString freq11(quint64 hz);
} // namespace TextReplyFields
