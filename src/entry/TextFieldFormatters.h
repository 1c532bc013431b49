#pragma once
// Formatters of plain text fields (preferences, the log settings sheet, the sent-exchange
// editor): they force the case of what is typed, or admit only digits. Each answers three
// questions of its field: the text that shows a value, the value a finished text stands for,
// and what the field shows while a text is being edited. Stateless; no length limits.
#include <memory>
#include <QString>
#include <QValidator>
#include <QVariant>

#include "entry/QsoEntryFormatter.h" // EntryFilterResult

class TextFieldFormatter {
public:
    virtual ~TextFieldFormatter() = default;
    // The text of a value; a value of a kind the formatter does not show gives the empty text.
    virtual QString stringForObjectValue(const QVariant& value) const = 0;
    // The value of a finished text.
    virtual QVariant objectValueForString(const QString& text) const = 0;
    // The text being edited: the proposed text and cursor, and those from before the edit.
    // A refused edit keeps the original and names the refused character in description.
    virtual EntryFilterResult isPartialStringValid(const QString& proposed, int proposedCursor,
                                                   const QString& original, int originalCursor) const = 0;
};

// Each word's first letter in upper case, its other letters in lower case.
class CapitalizeFormatter : public TextFieldFormatter {
public:
    QString stringForObjectValue(const QVariant& value) const override;
    QVariant objectValueForString(const QString& text) const override;
    EntryFilterResult isPartialStringValid(const QString& proposed, int proposedCursor,
                                           const QString& original, int originalCursor) const override;
};

class UpcaseFormatter : public TextFieldFormatter {
public:
    QString stringForObjectValue(const QVariant& value) const override;
    QVariant objectValueForString(const QString& text) const override;
    EntryFilterResult isPartialStringValid(const QString& proposed, int proposedCursor,
                                           const QString& original, int originalCursor) const override;
};

// Digits only; cut-number letters typed are turned into digits ("5NN" -> "599").
class DigitsFormatter : public TextFieldFormatter {
public:
    QString stringForObjectValue(const QVariant& value) const override;
    QVariant objectValueForString(const QString& text) const override;
    EntryFilterResult isPartialStringValid(const QString& proposed, int proposedCursor,
                                           const QString& original, int originalCursor) const override;

protected:
    virtual QString numberText(qint64 value) const { return QString::number(value); }
};

// As DigitsFormatter; a number shows with at least four digits (930 -> "0930").
class TimeDigitsFormatter : public DigitsFormatter {
protected:
    QString numberText(qint64 value) const override;
};

// A validator that puts a formatter on a line edit: every edit is rewritten by the formatter,
// or refused (the field keeps its text). The refused character is kept in lastError().
class FormatterValidator : public QValidator {
public:
    FormatterValidator(std::shared_ptr<const TextFieldFormatter> formatter, QObject* parent = nullptr);
    State validate(QString& input, int& pos) const override;
    QString lastError() const { return m_lastError; }
    const TextFieldFormatter& formatter() const { return *m_formatter; }

private:
    std::shared_ptr<const TextFieldFormatter> m_formatter;
    mutable QString m_lastError;
};
