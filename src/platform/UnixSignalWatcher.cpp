/*
 * Carries Unix signals from the handler to the event loop through a socket pair. The constructor
 * opens the pair, attaches a notifier and only then installs handler(), which writes the signal
 * number as one byte to g_fds[0]; readPending() reads g_fds[1] and emits signalReceived() for each
 * byte. The descriptors and saved actions are process-wide, so g_fds[0] != -1 marks a live
 * watcher.
 */
#include "platform/UnixSignalWatcher.h"

#include <QLoggingCategory>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcSignals, "quorvel.signals")

namespace {
int g_fds[2] = {-1, -1};
// Indexed by signal number, hence 65 slots for 1 to 64.
struct sigaction g_previous[65];

void handler(int sig)
{
    const unsigned char byte = static_cast<unsigned char>(sig);
    // The interrupted code may be about to read errno, which write() can change.
    const int saved = errno;
    // Nothing else is safe here; a full pipe just drops the repeat.
    [[maybe_unused]] ssize_t n = ::write(g_fds[0], &byte, 1);
    errno = saved;
}
} // namespace

UnixSignalWatcher::UnixSignalWatcher(const QList<int>& signalNumbers, QObject* parent)
    : QObject(parent), m_signals(signalNumbers)
{
    if (g_fds[0] != -1) {
        qCWarning(lcSignals, "Error: a signal watcher exists already");
        // With its list empty, this watcher's destructor leaves the first one's handlers in place.
        m_signals.clear();
        return;
    }
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_fds) != 0) {
        qCWarning(lcSignals, "Error: cannot make the signal socket pair");
        g_fds[0] = g_fds[1] = -1;
        m_signals.clear();
        return;
    }
    ::fcntl(g_fds[0], F_SETFL, ::fcntl(g_fds[0], F_GETFL) | O_NONBLOCK);
    ::fcntl(g_fds[1], F_SETFL, ::fcntl(g_fds[1], F_GETFL) | O_NONBLOCK);
    m_notifier = new QSocketNotifier(g_fds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &UnixSignalWatcher::readPending);
    for (int sig : std::as_const(m_signals)) {
        struct sigaction sa {};
        sa.sa_handler = handler;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        if (sig > 0 && sig < 65)
            ::sigaction(sig, &sa, &g_previous[sig]);
    }
}

UnixSignalWatcher::~UnixSignalWatcher()
{
    // The old handlers go back before the descriptors close, so handler() does not write to a
    // closed one.
    for (int sig : std::as_const(m_signals))
        if (sig > 0 && sig < 65)
            ::sigaction(sig, &g_previous[sig], nullptr);
    if (m_notifier) {
        delete m_notifier;
        m_notifier = nullptr;
        ::close(g_fds[0]);
        ::close(g_fds[1]);
        g_fds[0] = g_fds[1] = -1;
    }
}

void UnixSignalWatcher::readPending()
{
    unsigned char buffer[64];
    // Reads until the non-blocking socket is empty, so one activation delivers everything queued.
    for (;;) {
        const ssize_t n = ::read(g_fds[1], buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n; ++i)
            emit signalReceived(int(buffer[i]));
    }
}
