/*
 * Manages the preferences window as a set of panes, one shown at a time. setModules takes
 * ownership of the panes and fills the toolbar; toolbar clicks, menu tags and the remembered
 * selection then all end in changeToModule, which swaps the view, resizes the window and stores
 * the choice. The namespace functions at the end create the standard panes and translate menu tags
 * to pane identifiers.
 */
#include "ui/preferences/PreferencesController.h"
#include <QCoreApplication>

#include "ui/ApplicationUi.h"
#include "ui/preferences/PreferencesPaneControllers.h"
#include "ui/preferences/PreferencesWindow.h"
#include "platform/UserDefaults.h"

namespace {
// The controller lives with the application object, so a new application object (tests)
// gets a new one.
QPointer<MBPreferencesController>& instance()
{
    // The weak pointer clears itself when the controller is deleted, by its parent or by the test
    // reset, and the next sharedController call then makes a new one.
    static QPointer<MBPreferencesController> shared;
    return shared;
}
} // namespace

MBPreferencesController* MBPreferencesController::sharedController()
{
    if (!instance()) {
        instance() = new MBPreferencesController;
        // Without an application object the controller has no parent and lives until it is deleted
        // explicitly.
        if (ApplicationUi* app = ApplicationUi::instance())
            instance()->setParent(app->applicationObject());
    }
    return instance().data();
}

void MBPreferencesController::resetSharedControllerForTesting()
{
    delete instance().data();
}

MBPreferencesController::MBPreferencesController() : m_window(new PreferencesWindow)
{
    m_window->resize(300, 200);
    connect(m_window, &PreferencesWindow::itemSelected, this, &MBPreferencesController::selectModule);
    connect(m_window, &PreferencesWindow::cancelRequested, this, &MBPreferencesController::cancel);
}

MBPreferencesController::~MBPreferencesController()
{
    // The window goes before the panes, so no view is still on display when its pane is deleted.
    delete m_window; // the views of the panes go with it
    qDeleteAll(m_modules);
}

void MBPreferencesController::setModules(const QList<MBPreferencesModule*>& modules)
{
    // Compares pointers and their order, so newly created panes of the same kinds count as a
    // different list.
    if (modules == m_modules)
        return;
    // Panes found in both lists survive; the others are deleted, as this class owns them.
    for (MBPreferencesModule* old : std::as_const(m_modules))
        if (!modules.contains(old))
            delete old;
    m_modules = modules;
    // Removes any former parent, which would otherwise delete the pane a second time besides the
    // destructor here.
    for (MBPreferencesModule* m : std::as_const(m_modules))
        m->setParent(nullptr);
    QList<PreferencesWindow::Item> items;
    for (MBPreferencesModule* m : std::as_const(m_modules))
        items.append({m->identifier(), m->title(), m->image()});
    m_window->setupToolbar(items);
    if (m_modules.isEmpty())
        return;
    // A pane remembered from an earlier run may be missing from this list; the first pane then
    // takes its place.
    MBPreferencesModule* shown = moduleForIdentifier(UserDefaults::standard().string(kSelectionKey));
    changeToModule(shown ? shown : m_modules.first());
}

void MBPreferencesController::showWindow()
{
    m_window->centreOnScreen();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

// An unknown identifier leaves the current pane in place, but the window is still shown.
void MBPreferencesController::showSettingsForIdentifier(const QString& identifier)
{
    setSelectedPreferenceItemWithIdentifier(identifier);
    showWindow();
}

void MBPreferencesController::setSelectedPreferenceItemWithIdentifier(const QString& identifier)
{
    if (MBPreferencesModule* m = moduleForIdentifier(identifier))
        changeToModule(m);
}

void MBPreferencesController::selectModule(const QString& toolbarItemIdentifier)
{
    setSelectedPreferenceItemWithIdentifier(toolbarItemIdentifier);
}

MBPreferencesModule* MBPreferencesController::moduleForIdentifier(const QString& identifier) const
{
    for (MBPreferencesModule* m : m_modules)
        if (m->identifier() == identifier)
            return m;
    return nullptr;
}

// An old frame at 100,50 of size 300 by 200 and content of 500 by 400 give a frame at 100,50 of
// size 500 by 400, so the window grows to the right and downwards.
QRect MBPreferencesController::frameForContentSize(const QRect& oldFrame, const QSize& content)
{
    return QRect(oldFrame.left(), oldFrame.top(), content.width(), content.height());
}

// The order matters: the new view is fetched first because its size sets the frame, and the old
// view is taken out before the window is resized. A module that is null or not in the list is
// ignored.
void MBPreferencesController::changeToModule(MBPreferencesModule* module)
{
    if (!module || !m_modules.contains(module))
        return;
    QWidget* view = module->view();
    const QRect frame = frameForContentSize(m_window->geometry(), m_window->contentSizeFor(view));
    m_window->removeCurrentView();
    m_window->setGeometry(frame);
    m_window->selectItem(module->identifier());
    m_window->setWindowTitle(QCoreApplication::translate("Preferences", "Preferences"));
    // Called before the view is put into the window, so the pane can refresh its contents before
    // they are seen.
    module->willBeDisplayed();
    m_current = module;
    m_window->setCurrentView(view);
    UserDefaults::standard().setString(kSelectionKey, module->identifier());
    // Emitted last, so listeners find currentModule and the stored selection already updated.
    emit moduleChanged(module->identifier());
}

void MBPreferencesController::cancel()
{
    if (ApplicationUi* app = ApplicationUi::instance())
        app->cancel();
}

void MBPreferencesController::close()
{
    m_window->close();
}

namespace PreferencesController {

// The list order is the toolbar order, and its first pane, New Log, is the fallback when no
// remembered one is found. A second call replaces and deletes the earlier panes.
void setupPreferences()
{
    MBPreferencesController::sharedController()->setModules(
        {new PreferencesNewLogViewController, new PreferencesActivitiesViewController,
         new PreferencesDXClusterViewController, new PreferencesLoggingViewController,
         new PreferencesMessagesViewController, new PreferencesOperatingViewController});
}

QString identifierForSettingsTag(int tag)
{
    // The position in this list is the menu tag and is independent of the toolbar order: tag 4 is
    // New Log, which stands first in the toolbar. value() returns an empty string for an index
    // such as -1 or 6.
    static const QStringList ids{
        QStringLiteral("ActivityPreferences"), QStringLiteral("DXClusterPreferences"),
        QStringLiteral("LoggingPreferences"),  QStringLiteral("MessagesPreferences"),
        QStringLiteral("NewLogPreferences"),   QStringLiteral("OperatingPreferences")};
    return ids.value(tag);
}

void showSettingsForTag(int tag)
{
    const QString id = identifierForSettingsTag(tag);
    // An unknown tag stops here, before sharedController could create a controller and window for
    // nothing.
    if (!id.isEmpty())
        MBPreferencesController::sharedController()->showSettingsForIdentifier(id);
}

} // namespace PreferencesController
