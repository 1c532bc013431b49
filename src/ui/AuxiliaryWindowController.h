#pragma once
#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

// The base of the tool windows. Each remembers whether its window was open when the program
// quit, under the boolean setting "<window name>IsVisible", and reopens it at the next launch.
// The window itself is made on first use by the subclass (makeWindow), in a file of its own.
class AuxiliaryWindowController : public QObject {
    Q_OBJECT
public:
    explicit AuxiliaryWindowController(const QString& windowNibName, QObject* parent = nullptr);
    ~AuxiliaryWindowController() override;

    // The visibility key of a window name: the name followed by "IsVisible".
    static QString visibilityPreferenceKey(const QString& windowName);

    // The name the visibility key is made of: the window name unless a subclass that shows
    // several windows gives each its own.
    virtual QString uniqueWindowNibName() const { return m_windowNibName; }
    QString windowNibName() const { return m_windowNibName; }

    // Stores whether the window is visible now (no when it was never loaded).
    virtual void saveVisibilityState();
    // Shows the window when its key says it was visible.
    virtual void reopen();

    void showWindow(); // loads the window when needed, shows it and brings it forward
    void close();
    // Escape in a tool window does what Escape does in the log window.
    void cancel();

    bool isWindowLoaded() const { return !m_window.isNull(); }
    bool isWindowVisible() const;
    QWidget* window(); // loads it when needed

signals:
    void windowDidLoad();

protected:
    // Makes the window (top level, no parent). Called once.
    virtual QWidget* makeWindow() = 0;

private:
    QString m_windowNibName;
    QPointer<QObject> m_window;
};
