/*
 * Asks for a log's contest in a modal dialog and returns the chosen name. The choice lives in
 * m_controller: a menu pick changes it there, and p_showChoice copies it back to the button and
 * the label. chooseContest makes the dialog, hands over the unrecognized name and runs it; OK ends
 * the controller's choice, while closing it otherwise cancels that choice.
 */
#include "ui/contest/ContestChooserWindow.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

ContestChooserWindow::ContestChooserWindow(const QString& windowName, QWidget* parent)
    : QDialog(parent), m_controller(windowName)
{
    setObjectName(windowName);
    setWindowTitle(windowName == QLatin1String("ChangeRulesChooser") ? tr("Change Contest Rules")
                                                                     : tr("New Log"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    m_unrecognized = new QLabel(this);
    m_unrecognized->setObjectName(QStringLiteral("unrecognizedContestName"));
    m_unrecognized->hide();
    layout->addWidget(new QLabel(tr("Choose the contest of the log:"), this));
    layout->addWidget(m_unrecognized);
    m_button = new QPushButton(this);
    m_button->setObjectName(QStringLiteral("contestNamesButton"));
    layout->addWidget(m_button);
    auto* buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(QDialogButtonBox::Ok);
    m_cancel = buttons->addButton(QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    connect(m_ok, &QPushButton::clicked, this, [this] {
        m_controller.endContestChooser();
        accept();
    });
    connect(m_cancel, &QPushButton::clicked, this, &ContestChooserWindow::reject);

    // The controller's load step comes before its menu title, groups and selected name are read.
    m_controller.windowDidLoad();
    auto* menu = new QMenu(m_button);
    menu->addAction(m_controller.menuTitle()); // a heading: no action
    for (const ContestChooserController::MenuGroup& group : m_controller.menuGroups()) {
        QMenu* sub = menu->addMenu(group.title);
        // Each action captures its own copy of the name, since the groups are gone when the
        // operator picks.
        for (const QString& name : group.contestNames)
            connect(sub->addAction(ContestChooserController::menuItemTitle(name)), &QAction::triggered, this,
                    [this, name] {
                m_controller.changeContestName(name);
                p_showChoice();
            });
    }
    m_button->setMenu(menu);
    p_showChoice();
}

void ContestChooserWindow::p_showChoice()
{
    m_button->setText(m_controller.selectedContestName());
    const QString unrecognized = m_controller.unrecognizedContestName();
    m_unrecognized->setText(tr("The log's contest: %1").arg(unrecognized));
    m_unrecognized->setVisible(!unrecognized.isEmpty());
}

// Escape and the window's close button also arrive here, as QDialog sends both to reject.
void ContestChooserWindow::reject()
{
    m_controller.cancelContestChooser();
    QDialog::reject();
}

QString ContestChooserWindow::runModal()
{
    // Shown again because the unrecognized name is set after the constructor has filled the label.
    p_showChoice();
    exec();
    if (!m_controller.isEnded()) // closed any other way: no choice
        m_controller.cancelContestChooser();
    // Read only after the choice was ended or cancelled, so the controller decides what a
    // cancelled dialog returns.
    return m_controller.selectedContestName();
}

QString ContestChooserWindow::chooseContest(const QString& windowName, const QString& unrecognizedContestName)
{
    ContestChooserWindow window(windowName);
    window.controller().setUnrecognizedContestName(unrecognizedContestName);
    return window.runModal();
}
