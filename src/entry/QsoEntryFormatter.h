#pragma once
// The keystroke filters of the entry fields. Every edit of a field (typing, paste, an input
// method's commit, a drop) is offered to the field's formatter as the proposed text; the
// formatter answers the text the field is to show, or refuses the edit and names the
// refused character, which the field hands to its delegate as a key command.
#include <QChar>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <vector>

// A set of characters: a bit per ASCII character plus a short list of others.
class EntryCharacterSet {
public:
    EntryCharacterSet() = default;
    explicit EntryCharacterSet(const QString& characters);
    bool contains(QChar c) const;
    bool isEmpty() const { return m_empty; }

private:
    std::array<quint64, 2> m_ascii{};
    std::vector<char16_t> m_other;
    bool m_empty = true;
};

// The answer to one proposed edit.
struct EntryFilterResult {
    QString text;        // what the field shows
    int cursor = 0;      // where the cursor goes
    bool accepted = true;  // false: the field keeps its text from before the edit
    QString description;   // the refused character, empty when nothing was refused
};

class QsoEntryFormatter {
public:
    QsoEntryFormatter() = default;
    virtual ~QsoEntryFormatter() = default;

    // The filter of one edit: the proposed text and cursor, and those from before the edit.
    EntryFilterResult filter(const QString& proposed, int proposedCursor, const QString& original,
                             int originalCursor) const;

    // The characters that keep their key-command meaning in keyboard mode.
    static QString specialCharacters();
    // Punctuation and symbols less "&*,./?°-_".
    static bool isSpecialCharacter(QChar c);
    // A → 1, E → 5, N → 9, T → 0, O → 0.
    static QString decutify(const QString& text);
    // Capitalises the first letter of each word and lower-cases the rest.
    static QString capitalizeWords(const QString& text);

    // Settings of a plain formatter (the subclasses keep sets of their own).
    bool acceptLowercase = false;
    bool capitalize = false;
    EntryCharacterSet acceptableCharacterSet;
    int maximumStringLength = 0;  // 0: no limit

protected:
    enum class Case { Upper, Capitalize, Keep };
    virtual bool remapsPeriod() const { return false; }
    virtual Case caseFolding() const;
    virtual QString convertCutNumbers(const QString& upper) const { return upper; }
    // Whether c may stand at position i; the default asks the character set.
    virtual bool takes(QChar c, int i) const;
    virtual bool isBaseClass() const { return true; }

private:
    bool p_sendMorseCharacterImmediately(const QString& proposed, int proposedCursor) const;
};

class CallEntryFormatter : public QsoEntryFormatter {
protected:
    bool remapsPeriod() const override;
    bool takes(QChar c, int i) const override;
    bool isBaseClass() const override { return false; }
};

class ZoneEntryFormatter : public QsoEntryFormatter {
protected:
    QString convertCutNumbers(const QString& t) const override { return decutify(t); }
    bool takes(QChar c, int i) const override;
    bool isBaseClass() const override { return false; }
};

class InfoEntryFormatter : public QsoEntryFormatter {
public:
    // Whether cut numbers apply now: the rules say the info might be a serial and the QSO of
    // the line with keyboard focus could not be a region multiplier.
    std::function<bool()> useCutNumbers;

protected:
    QString convertCutNumbers(const QString& t) const override;
    bool takes(QChar c, int i) const override;
    bool isBaseClass() const override { return false; }
};

class SerialNumberEntryFormatter : public QsoEntryFormatter {
protected:
    QString convertCutNumbers(const QString& t) const override { return decutify(t); }
    bool takes(QChar c, int i) const override;
    bool isBaseClass() const override { return false; }
};

class PrecedenceEntryFormatter : public QsoEntryFormatter {
protected:
    bool takes(QChar c, int i) const override;
    bool isBaseClass() const override { return false; }
};

class CheckEntryFormatter : public QsoEntryFormatter {
public:
    std::function<bool()> checkIsNumeric;

protected:
    QString convertCutNumbers(const QString& t) const override;
    bool takes(QChar c, int i) const override;
    bool isBaseClass() const override { return false; }
};

class NameEntryFormatter : public QsoEntryFormatter {
protected:
    Case caseFolding() const override { return Case::Capitalize; }
    bool takes(QChar c, int i) const override;
    bool isBaseClass() const override { return false; }
};

class PowerEntryFormatter : public QsoEntryFormatter {
protected:
    QString convertCutNumbers(const QString& t) const override;
    bool takes(QChar c, int i) const override;
    bool isBaseClass() const override { return false; }
};

class ClubStatusEntryFormatter : public QsoEntryFormatter {
protected:
    bool takes(QChar c, int i) const override;
    bool isBaseClass() const override { return false; }
};

class ClubNameEntryFormatter : public QsoEntryFormatter {
protected:
    bool takes(QChar c, int i) const override;
    bool isBaseClass() const override { return false; }
};

class ReportEntryFormatter : public QsoEntryFormatter {
protected:
    QString convertCutNumbers(const QString& t) const override;
    bool takes(QChar c, int i) const override;
    bool isBaseClass() const override { return false; }
};

class GridEntryFormatter : public QsoEntryFormatter {
protected:
    bool takes(QChar c, int i) const override;
    bool isBaseClass() const override { return false; }
};

class NotesEntryFormatter : public QsoEntryFormatter {
protected:
    Case caseFolding() const override { return Case::Keep; }
    bool takes(QChar c, int i) const override;
    bool isBaseClass() const override { return false; }
};

// The formatter of an entry-field tag (0 call ... 13 notes); null for an unknown tag.
std::unique_ptr<QsoEntryFormatter> makeEntryFormatterForTag(int tag);
