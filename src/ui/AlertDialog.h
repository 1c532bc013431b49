#pragma once
#include "platform/AlertPresenter.h"

// Shows alerts, errors and file choices as modal dialogs on the desktop.
class AlertDialog : public AlertPresenter {
public:
    AlertDialog();
    // File dialogs start in the folder of the last file chosen, else in the user's documents
    // folder (a choice naming its own folder keeps it).
    static QString startFolder(const FileChoice& choice);
    static void rememberFolderOf(const QString& chosenPath);
    static constexpr const char* kLastFolderKey = "LastFileDialogFolder";

    int runModal(const Alert& alert) override;
    void showError(const QLError& error) override;
    QString chooseFile(const FileChoice& choice) override;
};
