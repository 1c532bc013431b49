#pragma once
#include <QWidget>

class QTabWidget;
class RadioController;
class RadioTabView;

// The "Radios" window: one tab per radio ("RadioOne", "RadioTwo").
class RadiosWindow : public QWidget {
    Q_OBJECT
public:
    explicit RadiosWindow(RadioController* hub, QWidget* parent = nullptr);

    RadioTabView* tab(int which) const;
    QTabWidget* tabs() const { return m_tabs; }
    // Selects the tab of radio 0 for tag 0, of radio 1 for any other tag.
    void showRadioWindowTabForRadio(int tag);

private:
    QTabWidget* m_tabs;
    RadioTabView* m_views[2];
};
