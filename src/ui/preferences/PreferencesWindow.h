#pragma once
// The preferences window: a toolbar of panes (icon and label, fixed, not customisable) over
// the current pane's view.
#include <QIcon>
#include <QMainWindow>
#include <QPointer>

class QActionGroup;
class QToolBar;

class PreferencesWindow : public QMainWindow {
    Q_OBJECT
public:
    struct Item {
        QString identifier;
        QString label;
        QIcon image;
    };

    explicit PreferencesWindow(QWidget* parent = nullptr);

    void setupToolbar(const QList<Item>& items);
    QToolBar* toolbar() const { return m_toolbar; }
    QString selectedItemIdentifier() const;
    void selectItem(const QString& identifier);
    // The size the window takes to show a view as its content.
    QSize contentSizeFor(QWidget* view) const;
    void removeCurrentView();
    void setCurrentView(QWidget* view);
    QWidget* currentView() const { return m_view.data(); }
    void centreOnScreen();

signals:
    void itemSelected(const QString& identifier);
    void cancelRequested();

private:
    QToolBar* m_toolbar = nullptr;
    QActionGroup* m_group = nullptr;
    QPointer<QWidget> m_view;
};
