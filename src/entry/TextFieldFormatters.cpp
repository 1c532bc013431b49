/*
 * Turns typed or stored values of plain text fields into the form the field shows: capitalised
 * words, upper case, or digits. Live editing enters through FormatterValidator, which passes each
 * proposed text to its formatter and either writes the answer back to the line edit or reports the
 * edit as invalid. The formatters hold no state; the validator remembers only the last refusal.
 */
#include "entry/TextFieldFormatters.h"
#include "platform/VariantKinds.h"

#include "model/StringUtilities.h"

namespace {

bool isText(const QVariant& v)
{
    // An exact type test, because QVariant would readily convert a number to text and the case
    // formatters would then show it.
    return v.typeId() == QMetaType::QString;
}

bool isNumber(const QVariant& v)
{
    return VariantKinds::isNumeric(v);
}

EntryFilterResult replaced(const QString& text, int cursor)
{
    EntryFilterResult r;
    r.text = text;
    // The new text may differ in length from the proposed one (upper-casing "ß" gives "SS"), so
    // the cursor is clamped to its ends.
    r.cursor = qBound(0, cursor, int(text.size()));
    return r;
}

} // namespace

// ---- Capitalize --------------------------------------------------------------------------------

QString CapitalizeFormatter::stringForObjectValue(const QVariant& value) const
{
    return isText(value) ? QsoEntryFormatter::capitalizeWords(value.toString()) : QString();
}

QVariant CapitalizeFormatter::objectValueForString(const QString& text) const
{
    return QsoEntryFormatter::capitalizeWords(text);
}

EntryFilterResult CapitalizeFormatter::isPartialStringValid(const QString& proposed, int proposedCursor,
                                                            const QString&, int) const
{
    return replaced(QsoEntryFormatter::capitalizeWords(proposed), proposedCursor);
}

// ---- Upcase ------------------------------------------------------------------------------------

QString UpcaseFormatter::stringForObjectValue(const QVariant& value) const
{
    return isText(value) ? value.toString().toUpper() : QString();
}

QVariant UpcaseFormatter::objectValueForString(const QString& text) const
{
    return text.toUpper();
}

EntryFilterResult UpcaseFormatter::isPartialStringValid(const QString& proposed, int proposedCursor,
                                                        const QString&, int) const
{
    return replaced(proposed.toUpper(), proposedCursor);
}

// ---- Digits ------------------------------------------------------------------------------------

QString DigitsFormatter::stringForObjectValue(const QVariant& value) const
{
    if (isText(value))
        return value.toString().toUpper();
    // A floating-point value loses its fraction here: 930.7 is passed on as 930.
    if (isNumber(value))
        return numberText(value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float
                              ? qint64(value.toDouble())
                              : value.toLongLong());
    return {};
}

QVariant DigitsFormatter::objectValueForString(const QString& text) const
{
    return StringUtilities::integerValue(text);
}

EntryFilterResult DigitsFormatter::isPartialStringValid(const QString& proposed, int proposedCursor,
                                                        const QString& original, int originalCursor) const
{
    // Upper case comes first, then the conversion, then the check: "5nn" becomes "5NN", then
    // "599", and passes. One remaining non-digit refuses the whole edit, and the character
    // reported is the converted one, so "5x" names "X". An empty text passes, which lets the field
    // be cleared.
    const QString text = StringUtilities::decutify(proposed.toUpper());
    for (const QChar c : text) {
        if (c < u'0' || c > u'9') {
            EntryFilterResult r;
            r.text = original;
            r.cursor = originalCursor;
            r.accepted = false;
            r.description = QString(c);
            return r;
        }
    }
    return replaced(text, proposedCursor);
}

QString TimeDigitsFormatter::numberText(qint64 value) const
{
    // The sign is set apart so that the zeros pad the digits alone: -30 gives "-0030". Longer
    // numbers are not cut.
    if (value < 0)
        return QStringLiteral("-") + QString::number(-value).rightJustified(4, u'0');
    return QString::number(value).rightJustified(4, u'0');
}

// ---- Validator ---------------------------------------------------------------------------------

FormatterValidator::FormatterValidator(std::shared_ptr<const TextFieldFormatter> formatter, QObject* parent)
    : QValidator(parent), m_formatter(std::move(formatter))
{
}

QValidator::State FormatterValidator::validate(QString& input, int& pos) const
{
    // The line edit reverts a refused edit itself, so the original text is not needed here.
    const EntryFilterResult r = m_formatter->isPartialStringValid(input, pos, QString(), 0);
    // The formatter was given an empty original, so r.text of a refusal is not the field's old
    // text and must not be copied to input.
    if (!r.accepted) {
        m_lastError = r.description;
        return Invalid;
    }
    m_lastError.clear();
    input = r.text;
    pos = r.cursor;
    return Acceptable;
}
