#pragma once
#include <QObject>
#include <QPointer>

class GettingStartedWindow;

// The window shown to a new operator (no station call set yet). It remembers no visibility.
class GettingStartedWindowController : public QObject {
    Q_OBJECT
public:
    explicit GettingStartedWindowController(QObject* parent = nullptr);
    ~GettingStartedWindowController() override;

    QString windowNibName() const { return QStringLiteral("GettingStartedWindow"); }
    void showWindow();
    bool isWindowVisible() const;

private:
    QPointer<QObject> m_window;
};
