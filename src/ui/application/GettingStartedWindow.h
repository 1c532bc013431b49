#pragma once
#include <QWidget>

// First steps for a new operator: set the station call, then create or open a log.
class GettingStartedWindow : public QWidget {
    Q_OBJECT
public:
    explicit GettingStartedWindow(QWidget* parent = nullptr);
};
