#pragma once
#include <QString>
#include <QValidator>

// The formatter of locator entry fields: upper case, and each character must fit the
// Maidenhead pattern at its place (field letters A-R, digits, subsquare letters A-X, digits;
// eight characters at most). A refused edit leaves the field as it was; the refused character
// is the error description. Typing and pasting go through the same check.
class GridFormatter : public QValidator {
    Q_OBJECT
public:
    explicit GridFormatter(QObject* parent = nullptr);

    // The index of the first character that does not fit its place, or -1 when all do.
    static qsizetype firstMisplacedCharacter(const QString& upperCaseText);

    State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

    // The refused character of the last refused edit; empty after an accepted one.
    QString errorDescription() const { return m_errorDescription; }

signals:
    void editRefused(const QString& character);

private:
    mutable QString m_errorDescription;
};
