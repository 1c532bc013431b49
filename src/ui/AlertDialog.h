#pragma once
#include "platform/AlertPresenter.h"

// Shows alerts, errors and file choices as modal dialogs on the desktop.
class AlertDialog : public AlertPresenter {
public:
    int runModal(const Alert& alert) override;
    void showError(const QLError& error) override;
    QString chooseFile(const FileChoice& choice) override;
};
