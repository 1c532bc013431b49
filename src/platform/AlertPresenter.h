#pragma once
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/Error.h"

// What the program asks of the operator: alerts with buttons, errors, and file choices.
// The application installs a widget presenter; tests install a recorder that answers.
struct Alert {
    enum class Style { Informational, Warning, Critical };
    QString messageText;
    QString informativeText;
    QStringList buttons;  // first is the default; empty means "OK"
    Style style = Style::Warning;
};

struct FileChoice {
    enum class Kind { Open, Save };
    Kind kind = Kind::Open;
    QString title;
    QString proposedName;
    QString directory;
    QStringList allowedSuffixes;  // e.g. {"txt"}
};

class AlertPresenter {
public:
    virtual ~AlertPresenter() = default;
    // Returns the index of the chosen button (0 = first).
    virtual int runModal(const Alert& alert) = 0;
    virtual void showError(const QLError& error) = 0;
    // Returns the chosen path, empty when cancelled.
    virtual QString chooseFile(const FileChoice& choice) = 0;

    static AlertPresenter& shared();
    // Installs a presenter (not owned); nullptr restores the default, which logs and answers
    // the default button (used where no window system runs).
    static void setShared(AlertPresenter* presenter);
};
