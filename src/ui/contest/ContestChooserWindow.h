#pragma once
// The chooser's modal window: a pop-up button with the contest menu, the current choice, and
// OK and Cancel. Closing it by its title bar counts as Cancel.
#include <QDialog>

#include "contest/ContestChooserController.h"

class QLabel;
class QPushButton;

class ContestChooserWindow : public QDialog {
    Q_OBJECT
public:
    explicit ContestChooserWindow(const QString& windowName = QStringLiteral("ContestChooser"),
                                  QWidget* parent = nullptr);

    ContestChooserController& controller() { return m_controller; }
    QPushButton* contestNamesButton() const { return m_button; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }
    // Runs the window modally and answers the choice (or "Cancel").
    QString runModal();
    // Runs a chooser and answers its choice: the program's way to ask for a contest.
    static QString chooseContest(const QString& windowName, const QString& unrecognizedContestName = {});

    void reject() override;

private:
    void p_showChoice();

    ContestChooserController m_controller;
    QPushButton* m_button;
    QLabel* m_unrecognized;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};
