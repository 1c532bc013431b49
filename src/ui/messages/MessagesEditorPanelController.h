#pragma once
// The CW and data message editors: tool windows whose fields edit the message records of the
// open log directly (each edit is in the log at once and sent from there), and which save the
// log when closed. The CW editor also holds the voice texts, on a tab of their own.
#include <QList>
#include <QString>

#include "ui/AuxiliaryWindowController.h"

class Log;

class MessagesEditorPanelController : public AuxiliaryWindowController {
    Q_OBJECT
public:
    // One page of fields: its title and the record numbers it edits.
    struct Page {
        QString title;
        QList<qint64> numbers;
        bool morse = false;     // the CW formatter checks and upper-cases the texts
        bool withLabels = false; // the function keys' labels are edited too
    };

    MessagesEditorPanelController(const QString& windowName, QList<Page> pages, QObject* parent = nullptr);

    QList<Page> pages() const { return m_pages; }
    // The open log (none when no log is open).
    Log* log() const;
    QString content(qint64 number) const;
    QString label(qint64 number) const;
    // Edits of the open log's records (false with no log or no such record).
    bool setContent(qint64 number, const QString& text);
    bool setLabel(qint64 number, const QString& text);
    // The window closes: the open log is saved; with no log open nothing happens.
    void willClose();

signals:
    // Another log is open, or a record changed: the fields read the log again.
    void contentsChanged();

protected:
    QWidget* makeWindow() override;

private:
    void p_follow(Log* log);
    QList<Page> m_pages;
    QMetaObject::Connection m_logConnection;
    QMetaObject::Connection m_closeConnection;
};

class MorseMessagesEditorPanelController : public MessagesEditorPanelController {
    Q_OBJECT
public:
    explicit MorseMessagesEditorPanelController(QObject* parent = nullptr);
};

class DataMessagesEditorPanelController : public MessagesEditorPanelController {
    Q_OBJECT
public:
    explicit DataMessagesEditorPanelController(QObject* parent = nullptr);
};
