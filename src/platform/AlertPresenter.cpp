/*
 * Hands out the current presenter through an atomic pointer, falling back to one that logs alerts
 * and errors, answers 0 without waiting and treats a file choice as cancelled.
 */
#include "platform/AlertPresenter.h"

#include <QLoggingCategory>
#include <atomic>

Q_LOGGING_CATEGORY(lcAlert, "quorvel.alert")

namespace {
class LoggingPresenter : public AlertPresenter {
public:
    int runModal(const Alert& alert) override
    {
        qCWarning(lcAlert, "%s: %s", qUtf8Printable(alert.messageText), qUtf8Printable(alert.informativeText));
        return 0;
    }
    void showError(const QLError& error) override
    {
        qCWarning(lcAlert, "%s: %s", qUtf8Printable(error.description), qUtf8Printable(error.recoverySuggestion));
    }
    QString chooseFile(const FileChoice&) override { return {}; }
};

LoggingPresenter& loggingPresenter()
{
    static LoggingPresenter p;
    return p;
}
std::atomic<AlertPresenter*> g_presenter{nullptr};
} // namespace

AlertPresenter& AlertPresenter::shared()
{
    AlertPresenter* p = g_presenter.load();
    return p ? *p : loggingPresenter();
}

// Only the pointer is stored, so the presenter must outlive its installation and any reference
// shared() gave out.
void AlertPresenter::setShared(AlertPresenter* presenter) { g_presenter.store(presenter); }
