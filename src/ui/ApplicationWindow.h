#pragma once
#include <QMainWindow>

class MenuRouter;
class QMenuBar;

// The program's main window while no log is open: carries the application menus (built from
// the menu router, following it as commands are added) and a short hint. Closing it quits the
// program through the quit sequence (which may ask first).
class ApplicationWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit ApplicationWindow(MenuRouter& router, QWidget* parent = nullptr);

    // The hint follows the current log: its display name, or empty when none is open.
    void setCurrentLogName(const QString& name);
    QString hintText() const;

    // Builds a menu bar that follows the router; any main window of the program can use it.
    static QMenuBar* makeMenuBar(MenuRouter& router, QWidget* parent);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    class QLabel* m_hint = nullptr;
};
