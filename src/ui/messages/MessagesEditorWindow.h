#pragma once
// The window of a message editor: a tab per page, one row per record with its number, its
// label (function keys) and its text.
#include <QHash>
#include <QWidget>

class QLineEdit;
class MessagesEditorPanelController;

class MessagesEditorWindow : public QWidget {
    Q_OBJECT
public:
    explicit MessagesEditorWindow(MessagesEditorPanelController* controller);
    // The text and label fields by record number.
    QLineEdit* contentField(qint64 number) const { return m_contents.value(number); }
    QLineEdit* labelField(qint64 number) const { return m_labels.value(number); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void p_reload();
    MessagesEditorPanelController* m_controller;
    QHash<qint64, QLineEdit*> m_contents;
    QHash<qint64, QLineEdit*> m_labels;
    QList<QWidget*> m_pages; // the tab pages, in their scroll areas
};
