#pragma once
#include <QStringList>
#include <QWidget>

class QPlainTextEdit;

// The status-message window: a read-only list of time-stamped lines, kept scrolled to the
// newest line. It holds at most maximumLines lines, dropping the oldest.
class StatusMessagesWindow : public QWidget {
    Q_OBJECT
public:
    explicit StatusMessagesWindow(int maximumLines, QWidget* parent = nullptr);

    void setLines(const QStringList& lines);
    void appendLine(const QString& line);

    QString text() const;
    int lineCount() const;

private:
    QPlainTextEdit* m_view;
};
