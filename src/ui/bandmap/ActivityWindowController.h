#pragma once
// The band map window of one band: a table of the band's entries over the store's filter and
// sort models, the need and mode filter pop-ups, the column menu and the entries' context
// menu. What the clicks and menus do lives in ActivityActions.
#include <QPointer>
#include <QString>
#include <optional>

#include "bandmap/ActivityController.h"
#include "bandmap/ActivityTable.h"
#include "ui/AuxiliaryWindowController.h"

class QComboBox;
class QMenu;
class QTableView;

class ActivityWindowController : public AuxiliaryWindowController, public ActivityView {
    Q_OBJECT
public:
    explicit ActivityWindowController(ActivityController& store, QObject* parent = nullptr);
    ~ActivityWindowController() override;

    QString uniqueWindowNibName() const override;
    // The band's own setting keeps the visibility ("<band> ActivityWindowVisibility").
    void saveVisibilityState() override {}
    void reopen() override {}

    // ActivityView
    bool isVisible() const override { return isWindowVisible(); }
    bool isKey() const override;
    void show() override;
    void close() override { AuxiliaryWindowController::close(); }
    void orderFront() override;
    QString title() const override;
    void setTitle(const QString& title) override;
    void showActivities(const QList<Activity>& activities) override;
    void selectActivity(const Activity& activity) override;
    void deselectAll() override;

    // Filters.
    void changeFilterMenuChoice(const QString& title);
    void changeModeFilterMenuChoice(const QString& title);
    QString filterMenuChoiceTitle() const;
    QString modeFilterMenuChoiceTitle() const;
    void filterActivities();

    // Columns, by column-menu tag; tag 2 and tags above 7 do nothing.
    void toggleColumnVisibility(int tag);
    void changeColumnVisibility(int tag, bool visible);
    bool isColumnVisible(int tag) const;

    int rowIndexForActivity(const Activity& a) const;
    std::optional<Activity> selectedActivityIncludingRadio(bool includingRadio) const;
    void focusTable();

    // The table's click with the modifier keys held (Qt's): the row is selected, then acted on.
    void handleClickInTable(int row, Qt::KeyboardModifiers modifiers);

    // Actions of the context menu and the application's menu commands.
    void grabToPounce();
    void changePounce();
    void changeSubreceiver();
    void grabToRadioOne();
    void grabToRadioTwo();
    void grabToTransmitRadio();
    void grabToNotTransmitRadio();
    void deleteSelectedActivity();
    void rejectActivity();
    void changeModeTo(const QString& mode);

    ActivityController& store() { return m_store; }
    QTableView* tableView();
    QComboBox* filterChooserButton();
    QComboBox* modeFilterChooserButton();
    QMenu* columnVisibilityMenu() const { return m_columnMenu; }
    ActivityFilterModel* filterModel() const { return m_filter; }

protected:
    QWidget* makeWindow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void p_chooseFilter(int index);
    void p_chooseModeFilter(int index);
    void p_configureColumnVisibilityMenu();
    void p_setInitialTitle();
    ActivityDecoration p_decorate(const Activity& a) const;

    ActivityController& m_store;
    ActivityTableModel* m_model = nullptr;
    ActivityFilterModel* m_filter = nullptr;
    QPointer<QTableView> m_table;
    QPointer<QComboBox> m_need, m_mode;
    QMenu* m_columnMenu = nullptr;
    QMenu* m_rowMenu = nullptr;
};
