#pragma once
// The views of the six preference panes: controls bound to their settings, and the groups of
// options and tables whose behaviour the pane controllers hold.
class QWidget;
class PreferencesNewLogViewController;
class PreferencesActivitiesViewController;
class PreferencesDXClusterViewController;
class PreferencesLoggingViewController;
class PreferencesMessagesViewController;
class PreferencesOperatingViewController;

namespace PreferencesSettingsPane {
QWidget* makeNewLogPane(PreferencesNewLogViewController* pane);
QWidget* makeActivitiesPane(PreferencesActivitiesViewController* pane);
QWidget* makeDXClusterPane(PreferencesDXClusterViewController* pane);
QWidget* makeLoggingPane(PreferencesLoggingViewController* pane);
QWidget* makeMessagesPane(PreferencesMessagesViewController* pane);
QWidget* makeOperatingPane(PreferencesOperatingViewController* pane);
} // namespace PreferencesSettingsPane
