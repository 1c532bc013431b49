#pragma once
// The preferences window's controller: six panes chosen by a toolbar, the pane shown last
// remembered under "MBPreferencesSelection", and the window resized around each pane with its
// top edge kept in place.
#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

class PreferencesWindow;
class QWidget;

// A pane of the preferences window.
class MBPreferencesModule : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QString identifier() const = 0;
    virtual QString title() const = 0;
    virtual QIcon image() const { return {}; }
    // The pane's view, made on first use (owned by the pane until the window takes it).
    virtual QWidget* view() = 0;
    virtual void willBeDisplayed() {}
};

class MBPreferencesController : public QObject {
    Q_OBJECT
public:
    static inline const QString kSelectionKey = QStringLiteral("MBPreferencesSelection");

    // The single instance, created at the first call.
    static MBPreferencesController* sharedController();
    static void resetSharedControllerForTesting();

    PreferencesWindow* window() const { return m_window; }
    QList<MBPreferencesModule*> modules() const { return m_modules; }
    MBPreferencesModule* currentModule() const { return m_current.data(); }

    // Takes the panes over; the same list again does nothing.
    void setModules(const QList<MBPreferencesModule*>& modules);
    void showWindow();
    void showSettingsForIdentifier(const QString& identifier);
    void setSelectedPreferenceItemWithIdentifier(const QString& identifier);
    void selectModule(const QString& toolbarItemIdentifier);
    MBPreferencesModule* moduleForIdentifier(const QString& identifier) const;
    void changeToModule(MBPreferencesModule* module);
    void cancel();
    void close();

    // The window frame that holds content of the given size with the top and left edges of
    // the old frame kept.
    static QRect frameForContentSize(const QRect& oldFrame, const QSize& content);

signals:
    void moduleChanged(const QString& identifier);

private:
    MBPreferencesController();
    ~MBPreferencesController() override;

    PreferencesWindow* m_window;
    QList<MBPreferencesModule*> m_modules;
    QPointer<MBPreferencesModule> m_current;
};

namespace PreferencesController {
// Creates the six panes and gives them to the shared controller: New Log, Activities,
// DX Cluster, Logging, Messages, Operating.
void setupPreferences();
// The pane identifier of a "show settings" menu tag: 0 "ActivityPreferences",
// 1 "DXClusterPreferences", 2 "LoggingPreferences", 3 "MessagesPreferences",
// 4 "NewLogPreferences", 5 "OperatingPreferences"; empty for any other tag.
QString identifierForSettingsTag(int tag);
void showSettingsForTag(int tag);
} // namespace PreferencesController
