/*
 * Builds the widgets of the preferences pages and ties each one to its setting. Small helpers make
 * a check box, text field, date field or group of three: each reads the stored value first and
 * connects its signal afterwards, so that opening a page writes nothing back. Edits go straight to
 * the user-defaults store, and there is no apply step; the cluster password goes to SecretStore
 * instead. Where a change has further effects, the page calls its controller after storing the
 * value, and the buddy table and the mode tabs listen to the controller's signals in return. Pages
 * are returned without a parent, so the caller has to take charge of them.
 */
#include "ui/preferences/PreferencesSettingsPane.h"

#include <functional>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include "ui/preferences/PreferencesPaneControllers.h"
#include "entry/TextFieldFormatters.h"
#include "platform/UserDefaults.h"
#include "platform/SecretStore.h"
#include "net/DXClusterController.h"

namespace {

UserDefaults& defaults()
{
    return UserDefaults::standard();
}

// Makes a check box bound to one boolean setting. The key doubles as the object name, so the
// widget can be found by its setting. The optional callback runs after each change, when the new
// value is already stored, so it may read the setting.
QCheckBox* checkBox(QWidget* parent, const QString& key, const QString& label,
                    std::function<void()> after = {})
{
    auto* box = new QCheckBox(label, parent);
    box->setObjectName(key);
    box->setChecked(defaults().boolean(key));
    QObject::connect(box, &QCheckBox::toggled, box, [key, after](bool on) {
        defaults().setBool(key, on);
        // An empty std::function throws when called, and most boxes pass none.
        if (after)
            after();
    });
    return box;
}

// Makes a line edit whose formatter works in both directions: it turns the stored value into text
// for display and the text back into the value to store. The formatter is shared with the
// validator and the lambda, and so lives as long as either needs it.
QLineEdit* textField(QWidget* parent, const QString& key, std::shared_ptr<const TextFieldFormatter> formatter)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(key);
    edit->setText(formatter->stringForObjectValue(defaults().value(key)));
    edit->setValidator(new FormatterValidator(formatter, edit));
    // Stores when editing ends, by Return or loss of focus, not at each keystroke. Qt holds this
    // signal back while the validator does not accept the text, so a half-typed entry is not
    // stored.
    QObject::connect(edit, &QLineEdit::editingFinished, edit, [edit, key, formatter] {
        defaults().setValue(key, formatter->objectValueForString(edit->text()));
    });
    return edit;
}

// A date setting (kept as a date and time at midnight UTC).
QDateEdit* dateField(QWidget* parent, const QString& key, const QString& tip)
{
    auto* edit = new QDateEdit(parent);
    edit->setObjectName(key);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edit->setCalendarPopup(true);
    edit->setToolTip(tip);
    const QVariant v = defaults().value(key);
    // A plain date is taken as it stands, while a date and time is first converted to UTC.
    // Midnight UTC on the 5th is 19:00 on the 4th at five hours behind, so reading the local date
    // would move the day back. An invalid value leaves the widget's initial date, because setDate
    // ignores it.
    edit->setDate(v.typeId() == QMetaType::QDate ? v.toDate() : v.toDateTime().toUTC().date());
    // Connected after setDate, so loading the value does not store it again. Any time of day the
    // setting held is replaced by midnight at the first change.
    QObject::connect(edit, &QDateEdit::dateChanged, edit, [key](const QDate& date) {
        defaults().setValue(key, QDateTime(date, QTime(0, 0), Qt::UTC));
    });
    return edit;
}

// Three exclusive options kept in three flags; the pane's action clears the other two.
QGroupBox* groupOfThree(QWidget* parent, const QString& title, const QStringList& keys,
                        const QStringList& labels, std::function<void(int)> action)
{
    auto* box = new QGroupBox(title, parent);
    auto* layout = new QVBoxLayout(box);
    // A button group is exclusive by default and gives each button its index as id. That id serves
    // as the tag, so the order of the keys is part of the contract with the controller.
    auto* group = new QButtonGroup(box);
    for (int i = 0; i < keys.size(); ++i) {
        // value() gives an empty label if the labels run short, whereas the keys are read with
        // at() and set the number of buttons.
        auto* b = new QRadioButton(labels.value(i), box);
        b->setObjectName(keys.at(i));
        b->setChecked(defaults().boolean(keys.at(i)));
        group->addButton(b, i);
        layout->addWidget(b);
    }
    // idClicked comes from a user's click, not from setChecked, so loading the flags does not run
    // the action. A click on the third button sets flag 2 to true and then calls action(2), which
    // clears flags 0 and 1. The flag must be set here, because keepOneOfThree only clears.
    QObject::connect(group, &QButtonGroup::idClicked, box, [keys, action](int tag) {
        defaults().setBool(keys.at(tag), true);
        action(tag);
    });
    return box;
}

// Each call makes a new formatter, so no two fields share one.
std::shared_ptr<const TextFieldFormatter> upcase()
{
    return std::make_shared<UpcaseFormatter>();
}

std::shared_ptr<const TextFieldFormatter> digits()
{
    return std::make_shared<DigitsFormatter>();
}

} // namespace

namespace PreferencesSettingsPane {

// The controller is not used: the fields of this page have no effect beyond their own settings.
// The first rows describe the station and its categories; the group below holds the values of the
// sent exchange.
QWidget* makeNewLogPane(PreferencesNewLogViewController*)
{
    auto* w = new QWidget;
    auto* form = new QFormLayout(w);
    form->addRow(QObject::tr("My call"), textField(w, QStringLiteral("MyCall"), upcase()));
    form->addRow(QObject::tr("My name"),
                 textField(w, QStringLiteral("MyName"), std::make_shared<CapitalizeFormatter>()));
    form->addRow(QObject::tr("Sent grid"), textField(w, QStringLiteral("SentExchangeGrid"), upcase()));
    form->addRow(QString(), checkBox(w, QStringLiteral("SentExchangeGridAutoset"),
                                     QObject::tr("Set the sent grid from this computer's location")));
    form->addRow(QObject::tr("Category operator"),
                 textField(w, QStringLiteral("CategoryOperator"), std::make_shared<CapitalizeFormatter>()));
    form->addRow(QObject::tr("Category power"),
                 textField(w, QStringLiteral("CategoryPower"), std::make_shared<CapitalizeFormatter>()));

    // What a new log sends, for the contests whose exchange has these fields. Filled once, they
    // give every new log a complete sent exchange; the log's own copy is changed in
    // Edit ▸ Sent Exchange….
    auto* sent = new QGroupBox(QObject::tr("Sent exchange of new logs"), w);
    sent->setObjectName(QStringLiteral("sentExchangeGroup"));
    auto* fields = new QFormLayout(sent);
    QLineEdit* call = textField(sent, QStringLiteral("SentExchangeCall"), upcase());
    // The placeholder shows only while the field is empty and is not stored, so the setting stays
    // empty.
    call->setPlaceholderText(QObject::tr("My call"));
    call->setToolTip(QObject::tr("The call sent in the exchange (Sweepstakes); empty sends My call."));
    fields->addRow(QObject::tr("Call sent"), call);
    fields->addRow(QObject::tr("Precedence"), textField(sent, QStringLiteral("SentExchangePrecedence"), upcase()));
    fields->addRow(QObject::tr("First licensed"), dateField(sent, QStringLiteral("SentExchangeFirstLicenseDate"),
                                                            QObject::tr("The check: the year of first licence")));
    fields->addRow(QObject::tr("Birth date"),
                   dateField(sent, QStringLiteral("SentExchangeBirthDate"),
                             QObject::tr("The age, for the contests whose check is the operator's age")));
    fields->addRow(QObject::tr("ARRL/RAC section"),
                   textField(sent, QStringLiteral("SentExchangeSection"), upcase()));
    // One setting serves several kinds of region, so the meaning of its text depends on the
    // contest. The CQ 160 field below has a key of its own, and changing one does not change the
    // other.
    QLineEdit* region = textField(sent, QStringLiteral("SentExchangeRegion"), upcase());
    region->setToolTip(QObject::tr("Sent in QSO parties and other contests that ask for a state, province or "
                                   "county: the county inside the party's state, the state or province outside."));
    fields->addRow(QObject::tr("State, province or county"), region);
    fields->addRow(QObject::tr("State or province (CQ 160)"),
                   textField(sent, QStringLiteral("MyAdministrativeRegionCode"), upcase()));
    fields->addRow(QObject::tr("Name sent"),
                   textField(sent, QStringLiteral("SentExchangeName"), std::make_shared<CapitalizeFormatter>()));
    fields->addRow(QObject::tr("Power sent"), textField(sent, QStringLiteral("SentExchangePower"), upcase()));
    fields->addRow(QObject::tr("Club status"), textField(sent, QStringLiteral("SentExchangeClubStatus"), upcase()));
    fields->addRow(QObject::tr("Club name"), textField(sent, QStringLiteral("SentExchangeClubName"), upcase()));
    fields->addRow(QObject::tr("IOTA reference"), textField(sent, QStringLiteral("SentExchangeIota"), upcase()));
    fields->addRow(QObject::tr("CWops member number"),
                   textField(sent, QStringLiteral("SentExchangeCWopsID"), upcase()));
    // A row given as a single widget spans both columns of the form, so the group gets the full
    // width.
    form->addRow(sent);
    return w;
}

// Builds the buddy table and the pounce options. The table holds no data of its own: adding and
// removing go to the controller, which changes its list and emits buddiesRearranged, and the
// reload then draws all rows anew.
QWidget* makeActivitiesPane(PreferencesActivitiesViewController* pane)
{
    auto* w = new QWidget;
    auto* layout = new QVBoxLayout(w);
    auto* table = new QTableWidget(0, 1, w);
    table->setObjectName(QStringLiteral("buddyTable"));
    table->setHorizontalHeaderLabels({QObject::tr("Buddy call")});
    table->horizontalHeader()->setStretchLastSection(true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // With one column and single selection, at most one item is selected, so the first selected
    // item gives the row to remove.
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    auto reload = [table, pane] {
        // setItem makes the table emit itemChanged, which would call setBuddyCall for every row
        // filled in and reset the editing row before it is read below. The model's own signals are
        // not blocked, so the view still repaints.
        const QSignalBlocker block(table);
        const QList<Buddy> buddies = pane->arrangedBuddies();
        table->setRowCount(int(buddies.size()));
        // The table owns its items, and setItem deletes the one it replaces, so reloading does not
        // leak.
        for (int r = 0; r < buddies.size(); ++r)
            table->setItem(r, 0, new QTableWidgetItem(buddies.at(r).call));
        // An editing row of -1 means that none is wanted. After addNewBuddy it is 0, so the new
        // first row becomes current and its editor opens at once.
        if (pane->editingRow() >= 0 && pane->editingRow() < table->rowCount()) {
            QTableWidgetItem* item = table->item(pane->editingRow(), 0);
            table->setCurrentItem(item);
            table->editItem(item);
        }
    };
    reload();
    // The table is the context object, so the connection ends with it. The controller can outlive
    // the page and build another, and must not call a reload that refers to a destroyed table.
    QObject::connect(pane, &PreferencesActivitiesViewController::buddiesRearranged, table, reload);
    QObject::connect(table, &QTableWidget::itemChanged, pane, [pane](QTableWidgetItem* item) {
        // Typing "ab1c" hands "AB1C" to the controller. setBuddyCall emits no signal, so the table
        // is not rebuilt in the middle of an edit.
        pane->setBuddyCall(item->row(), item->text().toUpper());
    });
    auto* add = new QPushButton(QObject::tr("Add"), w);
    add->setObjectName(QStringLiteral("addBuddy"));
    auto* remove = new QPushButton(QObject::tr("Remove"), w);
    remove->setObjectName(QStringLiteral("removeBuddy"));
    QObject::connect(add, &QPushButton::clicked, pane, [pane] { pane->addNewBuddy(); });
    QObject::connect(remove, &QPushButton::clicked, pane, [pane, table] {
        const QList<QTableWidgetItem*> selected = table->selectedItems();
        // With no selection the row is -1, which remove() ignores.
        pane->remove(selected.isEmpty() ? -1 : selected.first()->row());
    });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch();
    layout->addWidget(table);
    layout->addLayout(buttons);
    // Keys and labels go by position and must keep the order used in
    // changePounceFrequencySideEffect.
    layout->addWidget(groupOfThree(
        w, QObject::tr("When the pounce frequency changes"),
        {QStringLiteral("PounceFrequencyChangeSideEffectCreateActivity"),
         QStringLiteral("PounceFrequencyChangeSideEffectGrabActivity"),
         QStringLiteral("PounceFrequencyChangeSideEffectNone")},
        {QObject::tr("Create an activity"), QObject::tr("Grab the activity"), QObject::tr("Nothing")},
        [pane](int tag) { pane->changePounceFrequencySideEffect(tag); }));
    return w;
}

QWidget* makeDXClusterPane(PreferencesDXClusterViewController* pane)
{
    auto* w = new QWidget;
    auto* layout = new QVBoxLayout(w);
    auto* login = new QFormLayout;
    login->addRow(QObject::tr("Log-in call"), textField(w, QStringLiteral("InternetLoginCall"), upcase()));
    // The password is kept in the keyring only; the field never shows what is stored.
    auto* password = new QLineEdit(w);
    // This name only identifies the widget; unlike the names of the other fields, it is not a
    // setting that is read or written.
    password->setObjectName(QStringLiteral("InternetPasswordCall"));
    password->setEchoMode(QLineEdit::Password);
    password->setPlaceholderText(QObject::tr("none"));
    QObject::connect(password, &QLineEdit::editingFinished, password, [password] {
        const QString text = password->text();
        if (text.isEmpty())
            SecretStore::shared().removeSecret(DXClusterController::kPasswordSecretKey, [](bool, const QLError&) {});
        else
            SecretStore::shared().writeSecret(DXClusterController::kPasswordSecretKey, text, [](bool, const QLError&) {});
        password->clear();
    });
    login->addRow(QObject::tr("Password"), password);
    auto* note = new QLabel(QObject::tr("The cluster's telnet connection carries the password unencrypted."), w);
    // Without wrapping, the full sentence on one line would set the minimum width of the page.
    note->setWordWrap(true);
    login->addRow(QString(), note);
    layout->addLayout(login);
    // The tag reaches changeSpotModeGuessing, which lists the same three keys in the same order.
    layout->addWidget(groupOfThree(
        w, QObject::tr("Mode of a spot"),
        {QStringLiteral("SpotModeGuessingPhoneSubBand"), QStringLiteral("SpotModeGuessingCW"),
         QStringLiteral("SpotModeGuessingSSB")},
        {QObject::tr("By the phone sub-band"), QObject::tr("Always CW"), QObject::tr("Always SSB")},
        [pane](int tag) { pane->changeSpotModeGuessing(tag); }));
    return w;
}

QWidget* makeLoggingPane(PreferencesLoggingViewController* pane)
{
    auto* w = new QWidget;
    auto* layout = new QVBoxLayout(w);
    // Shared by the two boxes that hide report fields, since either one changes which fields an
    // entry line shows. The other boxes on this page only store their flag.
    auto relayout = [pane] { pane->changeHideSentReport(); };
    layout->addWidget(checkBox(w, QStringLiteral("HideSentReportField"),
                               QObject::tr("Hide the sent report field"), relayout));
    layout->addWidget(checkBox(w, QStringLiteral("HideReceivedReportField"),
                               QObject::tr("Hide the received report field"), relayout));
    layout->addWidget(
        checkBox(w, QStringLiteral("ShouldSpeakStatusChanges"), QObject::tr("Speak status changes")));
    layout->addWidget(checkBox(w, QStringLiteral("ConfirmQuit"), QObject::tr("Ask before quitting")));
    layout->addWidget(
        checkBox(w, QStringLiteral("ConfirmCloseLog"), QObject::tr("Ask before closing a log")));
    layout->addWidget(checkBox(w, QStringLiteral("ShowStatusMessagesAtStartup"),
                               QObject::tr("Show status messages at start-up")));
    layout->addStretch();
    return w;
}

// Holds one plain setting, so the controller is not needed and its parameter has no name.
QWidget* makeMessagesPane(PreferencesMessagesViewController*)
{
    auto* w = new QWidget;
    auto* layout = new QVBoxLayout(w);
    layout->addWidget(checkBox(w, QStringLiteral("SendSerialLeadingZeros"),
                               QObject::tr("Send serial numbers with leading zeros")));
    return w;
}

// Builds the mode choice, one tab of options for each mode, and two number fields that apply
// outside the tabs. A click on a mode passes through didChangeOperatingMode, which stores it and
// emits tabSelected to turn the tab. Nothing leads the other way: looking at another tab does not
// change the mode.
QWidget* makeOperatingPane(PreferencesOperatingViewController* pane)
{
    auto* w = new QWidget;
    auto* layout = new QVBoxLayout(w);
    // Position is the tag here: 0, 1 and 2 are the values stored as RadioConfiguration and also
    // the indices of the tabs below, so the buttons, the controller's keys and the tabs must keep
    // one order.
    layout->addWidget(
        groupOfThree(w, QObject::tr("Operating mode"),
                     {QStringLiteral("OperatingMode2T2R"), QStringLiteral("OperatingMode1T1R"),
                      QStringLiteral("OperatingMode1T2R")},
                     {QObject::tr("Two transmitters, two receivers (2T2R)"), QObject::tr("One radio (1T1R)"),
                      QObject::tr("One transmitter, two receivers (1T2R)")},
                     [pane](int tag) { pane->didChangeOperatingMode(tag); }));
    auto* tabs = new QTabWidget(w);
    tabs->setObjectName(QStringLiteral("configurationTabView"));
    auto* twoByTwo = new QWidget(tabs);
    auto* twoLayout = new QVBoxLayout(twoByTwo);
    twoLayout->addWidget(
        checkBox(twoByTwo, QStringLiteral("Enable2BSIQAudioRouting"), QObject::tr("2BSIQ audio routing")));
    twoLayout->addWidget(checkBox(twoByTwo, QStringLiteral("AutoEnableAlternatingCQ"),
                                  QObject::tr("Alternate CQ automatically")));
    twoLayout->addStretch();
    auto* one = new QWidget(tabs);
    auto* oneLayout = new QVBoxLayout(one);
    // This box and the one on the next tab have the same label but separate keys, so each mode
    // remembers its own choice.
    oneLayout->addWidget(checkBox(one, QStringLiteral("TransmitFocusFollowsKeyboardFocus1T1R"),
                                  QObject::tr("Transmit focus follows the keyboard focus")));
    oneLayout->addStretch();
    auto* oneByTwo = new QWidget(tabs);
    auto* otLayout = new QVBoxLayout(oneByTwo);
    otLayout->addWidget(checkBox(oneByTwo, QStringLiteral("TransmitFocusFollowsKeyboardFocus1T2R"),
                                 QObject::tr("Transmit focus follows the keyboard focus")));
    otLayout->addStretch();
    // The order of these calls fixes the tab indices that the controller sends: tag 2 has to show
    // the 1T2R tab.
    tabs->addTab(twoByTwo, QObject::tr("2T2R"));
    tabs->addTab(one, QObject::tr("1T1R"));
    tabs->addTab(oneByTwo, QObject::tr("1T2R"));
    // Catches up with a mode chosen before this page existed, when the signal had no tab widget to
    // reach; later changes arrive through the connection below.
    tabs->setCurrentIndex(pane->selectedTab());
    QObject::connect(pane, &PreferencesOperatingViewController::tabSelected, tabs,
                     &QTabWidget::setCurrentIndex);
    layout->addWidget(tabs);
    auto* form = new QFormLayout;
    form->addRow(QObject::tr("Call-again question mark after (1 radio)"),
                 textField(w, QStringLiteral("CallAgain1RAddQMarkThreshold"), digits()));
    form->addRow(QObject::tr("Fuzzy match distance limit"),
                 textField(w, QStringLiteral("FuzzyMatchDistanceLimit"), digits()));
    layout->addLayout(form);
    layout->addStretch();
    return w;
}

} // namespace PreferencesSettingsPane
