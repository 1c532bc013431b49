#pragma once
#include <functional>
#include <QList>
#include <QObject>
#include <QString>

#include "radio/RadioHubLinks.h"

class RadioController;

// The logic of the decoded-text window: the received and sent text as coloured runs, the
// trimming of the oldest text, sending a typed line through the transmitting radio and
// copying a word of the received text into the log's entry line. Main thread only.
class DecodedTextPanel : public QObject, public RadioDecodedTextSink {
    Q_OBJECT
public:
    static constexpr qsizetype kTrimAt = 10001;  // at this many characters or more …
    static constexpr qsizetype kTrimCount = 5000; // … the next append drops this many first

    struct Run {
        QString text;
        bool sent = false; // drawn in red
    };
    // Where grabbed words go: the focused field of the keyboard-focus entry line, the call
    // field of that line, and the log window made key again.
    struct EntryHooks {
        std::function<void(const QString&)> fillFocusedEntryField;
        std::function<void(const QString&)> fillCallField;
        std::function<void()> makeCurrentLogKey;
    };

    explicit DecodedTextPanel(RadioController* hub, QObject* parent = nullptr);

    void setEntryHooks(EntryHooks hooks) { m_hooks = std::move(hooks); }

    // RadioDecodedTextSink.
    void didReceiveDecodedText(const QString& text) override;
    void didSendText(const QString& text) override;

    void append(const QString& text, bool sent);
    QString receiveText() const;
    const QList<Run>& runs() const { return m_runs; }
    qsizetype length() const { return m_length; }
    void clearReceiveText();

    // Sends the line through the transmitting radio; the line is cleared in every case.
    void sendText(const QString& line);
    // The word of a selection for the focused field: trimmed, up to the first space, in capitals.
    static QString wordOfSelection(const QString& selection);
    void grabSelectedWordIntoLog(const QString& selection);
    void doubleClickedWord(const QString& word);
    // The characters decoded text never shows.
    static QString filteredDecodedText(const QString& text);

signals:
    // The text changed; removedFromStart characters went off the front (for the view to keep
    // its selection in place).
    void textChanged(qsizetype removedFromStart);
    void sendLineCleared();

private:
    RadioController* m_hub;
    EntryHooks m_hooks;
    QList<Run> m_runs;
    qsizetype m_length = 0;
};
