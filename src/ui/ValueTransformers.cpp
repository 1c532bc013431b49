/*
 * Converts stored values to display text and, for some types, back again, and keeps a table of
 * shared transformers by name. Input is read by its QVariant type: numbers directly, texts by
 * parsing after trimming, and what has no fitting reading mostly becomes an invalid QVariant.
 * Registration and lookup take the same mutex, while the conversions themselves work on their
 * arguments and take no lock.
 */
#include "ui/ValueTransformers.h"
#include "platform/VariantKinds.h"

#include <cmath>
#include <QHash>
#include <QMutex>

#include "entry/TextAdornments.h"

namespace {

QMutex g_mutex;
QHash<QString, std::shared_ptr<const ValueTransformer>>& registry()
{
    // Built on first use, so it does not depend on the order in which static objects are set up.
    // Callers hold g_mutex for as long as they use the reference.
    static QHash<QString, std::shared_ptr<const ValueTransformer>> r;
    return r;
}

bool isNumeric(const QVariant& v)
{
    return VariantKinds::isNumeric(v);
}

// A boolean reading: numbers, and texts that read as numbers or yes/true.
bool boolReading(const QVariant& v, bool* ok)
{
    *ok = true;
    if (isNumeric(v))
        return v.toDouble() != 0.0;
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        // Numbers are tried before words, so "0.0" reads as no and "2" as yes. Empty text also
        // counts as a valid no, unlike an unknown word, which clears ok.
        bool num = false;
        const double d = s.toDouble(&num);
        if (num)
            return d != 0.0;
        const QString lower = s.toLower();
        if (lower == u"yes" || lower == u"true" || lower == u"y" || lower == u"t")
            return true;
        if (lower == u"no" || lower == u"false" || lower == u"n" || lower == u"f" || lower.isEmpty())
            return false;
    }
    *ok = false;
    return false;
}

// Truncation toward zero to an unsigned count; negative and non-finite quotients give 0.
quint64 unsignedPart(double v)
{
    if (!std::isfinite(v) || v <= 0)
        return 0;
    // Converting a double beyond the range of quint64 is undefined, so values are capped a little
    // below 2^64, which is about 1.845e19.
    if (v >= 1.8e19)
        return std::numeric_limits<quint64>::max();
    return quint64(v);
}

} // namespace

void ValueTransformer::setValueTransformer(const QString& name,
                                           std::shared_ptr<const ValueTransformer> transformer)
{
    QMutexLocker lock(&g_mutex);
    // A null transformer removes the name; otherwise an earlier one under the same name is
    // replaced.
    if (transformer)
        registry().insert(name, std::move(transformer));
    else
        registry().remove(name);
}

std::shared_ptr<const ValueTransformer> ValueTransformer::valueTransformerForName(const QString& name)
{
    QMutexLocker lock(&g_mutex);
    // The caller gets a shared pointer of its own, so the transformer stays alive even if its name
    // is replaced or removed meanwhile. An unknown name gives null.
    return registry().value(name);
}

void ValueTransformer::registerStandardTransformers()
{
    setValueTransformer(QStringLiteral("BoolToCheckMark"),
                        std::make_shared<BoolToCheckMarkValueTransformer>());
    // Despite the registered name, the input is in seconds, not hours.
    setValueTransformer(QStringLiteral("HoursToHoursMinutes"),
                        std::make_shared<SecondsToHourMinuteSecondTransformer>());
    setValueTransformer(QStringLiteral("ZeroToEmpty"), std::make_shared<ZeroToEmptyValueTransformer>());
}

// ---- Check mark --------------------------------------------------------------------------------

QString BoolToCheckMarkValueTransformer::checkMark(const QVariant& value)
{
    bool ok = false;
    // boolReading must stand on the left of the &&, since it sets the ok that is tested after it.
    return boolReading(value, &ok) && ok ? kCheckMark : QString();
}

QVariant BoolToCheckMarkValueTransformer::transformedValue(const QVariant& value) const
{
    const QString mark = checkMark(value);
    return mark.isEmpty() ? QVariant() : QVariant(mark);
}

QVariant BoolToCheckMarkValueTransformer::reverseTransformedValue(const QVariant& value) const
{
    // The result is a valid boolean in each case: true for exactly the check mark, false for other
    // text or nothing.
    return value.typeId() == QMetaType::QString && value.toString() == kCheckMark;
}

// ---- Hours, minutes, seconds -------------------------------------------------------------------

QString SecondsToHourMinuteSecondTransformer::hoursMinutesSeconds(double v)
{
    // Each unit is cut off, not rounded, and taken out of the rest: 3725.9 gives 1 hour, leaves
    // 125.9, gives 2 minutes, leaves 5.9, and ends as "01:02:05". A negative value stays negative
    // through all three steps and so gives zeros.
    const quint64 hours = unsignedPart(v / 3600.0);
    const double rest = v - double(hours) * 3600.0;
    const quint64 minutes = unsignedPart(rest / 60.0);
    const quint64 seconds = unsignedPart(rest - double(minutes) * 60.0);
    char buffer[48];
    const int n = std::snprintf(buffer, sizeof buffer, "%.2llu:%.2llu:%.2llu", (unsigned long long)hours,
                                (unsigned long long)minutes, (unsigned long long)seconds);
    return QString::fromLatin1(buffer, n);
}

double SecondsToHourMinuteSecondTransformer::seconds(const QString& text)
{
    const QStringList parts = text.split(u':');
    if (parts.size() != 3)
        return 0;
    // A part that is not a whole number counts as 0, so "1:x:5" gives 3605. Parts are not limited
    // to 59: "0:90:0" gives 5400.
    const qint64 h = parts[0].trimmed().toLongLong();
    const qint64 m = parts[1].trimmed().toLongLong();
    const qint64 s = parts[2].trimmed().toLongLong();
    return double(h * 3600 + m * 60 + s);
}

QVariant SecondsToHourMinuteSecondTransformer::transformedValue(const QVariant& value) const
{
    if (isNumeric(value))
        return hoursMinutesSeconds(value.toDouble());
    if (value.typeId() == QMetaType::QString) {
        bool ok = false;
        const double v = value.toString().trimmed().toDouble(&ok);
        if (ok)
            return hoursMinutesSeconds(v);
    }
    return {};
}

QVariant SecondsToHourMinuteSecondTransformer::reverseTransformedValue(const QVariant& value) const
{
    // A value that is not text gives 0.0 rather than an invalid QVariant.
    return value.typeId() == QMetaType::QString ? seconds(value.toString()) : 0.0;
}

// ---- Zero to empty -----------------------------------------------------------------------------

QVariant ZeroToEmptyValueTransformer::transformedValue(const QVariant& value) const
{
    qint64 n = 0;
    if (isNumeric(value)) {
        n = value.toLongLong();
    } else if (value.typeId() == QMetaType::QString) {
        bool ok = false;
        // Text must read as a whole number: "1.5" fails and gives nothing.
        n = value.toString().trimmed().toLongLong(&ok);
        if (!ok)
            return {};
    } else {
        return {};
    }
    // A non-zero value goes back in its own type and spelling, so the text " 7 " keeps its spaces.
    // Zero gives a valid empty text, which differs from the invalid result for unreadable input.
    return n == 0 ? QVariant(QString()) : value;
}

// ---- Attributed text ---------------------------------------------------------------------------

QVariant StringToAttributedStringTransformer::transformedValue(const QVariant& value) const
{
    if (value.typeId() != QMetaType::QString)
        return {};
    AttributedText a;
    a.text = value.toString();
    // Font and colour are stored in the result as they are now; a later change of the display
    // style does not reach texts already transformed.
    a.font = TextAdornments::sharedTextAdornments().monoRegularFont();
    a.color = TextAdornments::textColor();
    return QVariant::fromValue(a);
}

QVariant StringToAttributedStringTransformer::reverseTransformedValue(const QVariant& value) const
{
    // canConvert alone would also accept types with a registered conversion, so the exact type is
    // required as well.
    if (!value.canConvert<AttributedText>() || value.typeId() != qMetaTypeId<AttributedText>())
        return {};
    return value.value<AttributedText>().text;
}
