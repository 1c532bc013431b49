#pragma once
// Keeps a window's size and position (and whether it is maximised) across restarts: one
// setting per window, "<name>WindowFrame", written when the window is hidden or closed and
// read back when it is first shown. A stored frame that no longer fits any screen is dropped,
// so a window never opens out of reach.
#include <QObject>
#include <QString>

class QWidget;

class WindowFrames : public QObject {
    Q_OBJECT
public:
    // The setting that holds the frame of the window called name.
    static QString settingKey(const QString& name);
    // Restores the stored frame of window now, if there is one, and stores it from then on.
    static void keep(QWidget* window, const QString& name);
    // Stores the window's frame now.
    static void save(QWidget* window, const QString& name);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WindowFrames(QWidget* window, const QString& name);
    QString m_name;
};
