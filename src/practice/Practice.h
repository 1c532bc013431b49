#pragma once
// The contest simulator as the rest of the program sees it: whether it is running. The
// simulator itself is not built yet, so it stays off unless switched on (tests).
#include <QObject>

class Practice : public QObject {
    Q_OBJECT
public:
    static Practice& sharedPractice();

    bool enabled() const { return m_enabled; }
    void setEnabled(bool on);

signals:
    void enabledChanged(bool on);

private:
    Practice() = default;
    bool m_enabled = false;
};
