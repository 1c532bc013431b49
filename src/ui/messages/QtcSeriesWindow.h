#pragma once
// The QTC series window: the series table, the QTC table with a Send button beside each of its
// ten rows, the command buttons and the status line, over QtcSeriesWindowController. Tab,
// back-tab, a blank and Return in a cell go to the controller, which moves the editing.
#include <QList>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QTableView;
#include "messages/QtcSeriesWindowController.h"

class QtcSeriesWindow : public QWidget {
    Q_OBJECT
public:
    explicit QtcSeriesWindow(QtcSeriesWindowController* controller, QWidget* parent = nullptr);

    QtcSeriesWindowController* controller() const { return m_controller; }
    QTableView* seriesTable() const { return m_seriesTable; }
    QTableView* qtcsTable() const { return m_qtcsTable; }
    QPushButton* sendButton(int row) const { return m_sendButtons.value(row); }
    // The command button of an action name ("nextQtc", "endQtcSeries", ...).
    QPushButton* commandButton(const QString& action) const;
    QString statusText() const;

    // The key of a cell's editor (Tab, back-tab, blank, Return); true when it was used.
    bool editorKey(QWidget* editor, int key);
    void editorCreated(QWidget* editor, const QModelIndex& index);
    QWidget* currentEditor() const { return m_editor; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void p_edit(int tag, int column, int row);
    void p_followButtons();
    void p_followSelection();
    QTableView* p_table(int tag) const;

    QPointer<QtcSeriesWindowController> m_controller;
    QTableView* m_seriesTable;
    QTableView* m_qtcsTable;
    QList<QPushButton*> m_sendButtons;
    QList<QPushButton*> m_commands;
    QLabel* m_status;
    bool m_wasActive = false;
    bool m_following = false;
    // The cell being edited and the one the controller asked for while a key was handled.
    int m_editTag = 0;
    QPersistentModelIndex m_editIndex;
    QPointer<QWidget> m_editor;
    bool m_inKey = false;
    int m_pendingTag = 0, m_pendingColumn = -1, m_pendingRow = -1;
};
