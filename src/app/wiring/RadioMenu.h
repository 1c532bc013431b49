#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class MenuRouter;
class QAction;
class RadioController;
class RadiosWindowController;

// The program's Radio menu: window, transmit radio, band, mode, offset, VFO and receiver
// commands, each enabled only while the transmit radio can carry it out (its capability
// flags), modes checked as the radio reports them.
class RadioMenu : public QObject {
    Q_OBJECT
public:
    RadioMenu(MenuRouter& router, RadioController* hub, RadiosWindowController* window,
              QObject* parent = nullptr);

    // Re-reads the flags of the transmit radio.
    void update();
    QAction* action(const QString& title) const;

private:
    struct Item {
        QAction* action;
        QString flag;      // empty: always enabled
        QString modeState; // non-empty: checked from that mode state
    };
    QAction* add(const QString& title, const QString& flag, std::function<void()> fn,
                 const QString& mode = {});

    MenuRouter& m_router;
    QPointer<RadioController> m_hub;
    QList<Item> m_items;
};
