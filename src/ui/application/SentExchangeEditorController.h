#pragma once
// The sent-exchange editor: one entry field per sent-exchange field the log's rules use, in
// the rules' order, the rules' description of the sent exchange, the CW messages' sent-info
// template and the grid. Edits go straight to the current log.
#include <QList>
#include <QPointer>
#include <QString>

#include "ui/AuxiliaryWindowController.h"

class Log;
class SentExchangeEditorWindow;

class SentExchangeEditorController : public AuxiliaryWindowController {
    Q_OBJECT
public:
    explicit SentExchangeEditorController(QObject* parent = nullptr);
    ~SentExchangeEditorController() override;

    // The editor of a log, made on first use (a child of the log).
    static SentExchangeEditorController* editorForLog(Log* log);

    // The log edited: the one set, else the application's current log.
    void setLog(Log* log) { m_log = log; }
    Log* log() const;

    // Lays out the fields for the log's rules (done once, when the window first loads).
    void configureWindow();
    QList<int> fieldTags() const { return m_fieldTags; }
    QString sentExchangeDescription() const { return m_description; }
    QString templateText() const { return m_template; }

    // The text of a field in the log's sent exchange, and an edit of it (saved, then the
    // template and both entry lines are refreshed).
    static QString fieldText(const Log* log, int tag);
    void changeSentExchangeField(int tag, const QString& text);
    void changeSentExchange();
    // A valid locator is stored as "SentExchangeGrid" and handed to the log; others change nothing.
    bool changeGrid(const QString& grid);
    // The template field's text ("" when none) becomes the log's sent-info template.
    void changeSentExchangeMorseTemplate(const QString& text);
    // The log changed the template itself.
    void changeMorseTemplate(const QString& text);
    void willClose();

    SentExchangeEditorWindow* editorWindow() const;

protected:
    QWidget* makeWindow() override;

private:
    QPointer<Log> m_log;
    QList<int> m_fieldTags;
    QString m_description;
    QString m_template;
    QPointer<SentExchangeEditorWindow> m_editorWindow;
};
