/*
 * Declares a form whose fixed widgets live as long as the window, while its entry rows are rebuilt
 * by layoutFields. Pointers from fieldForTag therefore hold only until the next layout.
 */
#pragma once
// The sent-exchange editor's window: the rules' description, one labelled entry field per
// sent-exchange field (in order), the automatic-grid check box and the CW template field.
#include <QMap>
#include <QWidget>

class Log;
class QCheckBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;

class SentExchangeEditorWindow : public QWidget {
    Q_OBJECT
public:
    explicit SentExchangeEditorWindow(QWidget* parent = nullptr);

    void layoutFields(const QList<int>& tags, const QString& description, const QString& templateText,
                      const Log* log);
    void setTemplateText(const QString& text);

    static QString labelForTag(int tag);
    QList<int> shownTags() const { return m_order; }
    // Gives null for a tag that is not laid out, so callers must check.
    QLineEdit* fieldForTag(int tag) const { return m_fields.value(tag); }
    QLineEdit* templateField() const { return m_template; }
    QLabel* descriptionLabel() const { return m_description; }
    QCheckBox* autosetGridButton() const { return m_autoset; }

signals:
    void fieldEdited(int tag, const QString& text);
    void templateEdited(const QString& text);
    void autosetGridToggled(bool on);
    void willClose();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* m_description;
    QWidget* m_stack;
    QVBoxLayout* m_stackLayout;
    QCheckBox* m_autoset;
    QLineEdit* m_template;
    // Entry fields by tag, owned by their rows in m_stack. The map sorts by tag, so it cannot give
    // the display order.
    QMap<int, QLineEdit*> m_fields;
    // Tags in the order shown, filled together with m_fields.
    QList<int> m_order;
};
