#pragma once
// Value transformers: conversions between stored values and the text a table cell or a bound
// control shows. Three are registered by name at start-up ("BoolToCheckMark",
// "HoursToHoursMinutes", "ZeroToEmpty"); the attributed-text one is used directly.
// Stateless and safe on any thread. An invalid QVariant stands for "nothing".
#include <memory>
#include <QColor>
#include <QFont>
#include <QString>
#include <QVariant>

class ValueTransformer {
public:
    virtual ~ValueTransformer() = default;
    virtual QVariant transformedValue(const QVariant& value) const = 0;
    virtual bool allowsReverseTransformation() const { return false; }
    virtual QVariant reverseTransformedValue(const QVariant& value) const { return {}; }

    // The registry of named transformers.
    static void setValueTransformer(const QString& name, std::shared_ptr<const ValueTransformer> transformer);
    static std::shared_ptr<const ValueTransformer> valueTransformerForName(const QString& name);
    // Registers "BoolToCheckMark", "HoursToHoursMinutes" and "ZeroToEmpty".
    static void registerStandardTransformers();
};

// yes -> "✔" (U+2714); no, nothing or a value without a boolean reading -> nothing.
class BoolToCheckMarkValueTransformer : public ValueTransformer {
public:
    static inline const QString kCheckMark = QStringLiteral("\u2714");
    static QString checkMark(const QVariant& value); // the forward text ("" for nothing)
    QVariant transformedValue(const QVariant& value) const override;
    bool allowsReverseTransformation() const override { return true; }
    QVariant reverseTransformedValue(const QVariant& value) const override;
};

// Seconds -> "hh:mm:ss" (hours may have more digits; negative gives 00:00:00) and back.
class SecondsToHourMinuteSecondTransformer : public ValueTransformer {
public:
    static QString hoursMinutesSeconds(double seconds);
    // "h:m:s" -> seconds; anything else 0.
    static double seconds(const QString& text);
    QVariant transformedValue(const QVariant& value) const override;
    bool allowsReverseTransformation() const override { return true; }
    QVariant reverseTransformedValue(const QVariant& value) const override;
};

// 0 -> ""; any other integer unchanged; nothing or a value without an integer reading -> nothing.
class ZeroToEmptyValueTransformer : public ValueTransformer {
public:
    QVariant transformedValue(const QVariant& value) const override;
};

// A text shown in the mono font of the display styles and the system's text colour.
struct AttributedText {
    QString text;
    QFont font;
    QColor color;
};
Q_DECLARE_METATYPE(AttributedText)

class StringToAttributedStringTransformer : public ValueTransformer {
public:
    QVariant transformedValue(const QVariant& value) const override;
    bool allowsReverseTransformation() const override { return true; }
    QVariant reverseTransformedValue(const QVariant& value) const override;
};
