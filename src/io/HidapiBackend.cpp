// The system's USB HID devices through hidapi over hidraw: the devices are listed by hidapi
// (one entry per top-level collection, with its usage page and usage), followed by a udev
// monitor of the "hidraw" subsystem, and each opened device is read by a thread of its own.
// The report descriptor comes from sysfs.
#include "io/HidBackend.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <hidapi/hidapi.h>
#include <libudev.h>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "io/DeviceUtilities.h"

namespace {

// One mutex guards the watchers, the readers and the device maps, and it is held during each
// callback, so calls from the monitor thread and the reader threads never overlap. Reader threads
// are joined only after this class has released the lock, since a reader may be waiting for it to
// finish its last round.
class HidapiBackend : public HidBackend {
public:
    ~HidapiBackend() override
    {
        // The monitor goes first because its loop still uses the readers and the maps. The readers
        // are then taken out under the lock and joined outside it, and hid_exit comes last, once
        // every handle is closed.
        stopMonitor();
        std::vector<std::unique_ptr<Reader>> readers;
        {
            std::lock_guard lock(m_mutex);
            readers.swap(m_readers);
        }
        closeAll(readers);
        if (m_hidInitialised)
            hid_exit();
    }

    Outcome watch(HidBackendWatcher* watcher) override
    {
        std::lock_guard lock(m_mutex);
        if (m_startFailure)
            return *m_startFailure; // the system does not change its mind within a run
        if (!m_started) {
            // Runs under the lock, so the new monitor thread cannot deliver an event before the
            // watcher is in the list. A failed start is remembered and answered again, and what it
            // had already acquired stays for the destructor to release.
            const Outcome started = start();
            if (started.result != OpenResult::ok) {
                m_startFailure = started;
                return started;
            }
            m_started = true;
        }
        m_watchers.push_back(watcher);
        return {};
    }

    // A watcher with open devices must not call this from a callback: the calling thread would
    // still hold the lock, or be the very reader that is to be joined. May block for about one
    // read timeout while the readers finish.
    void unwatch(HidBackendWatcher* watcher) override
    {
        std::vector<std::unique_ptr<Reader>> closing;
        {
            std::lock_guard lock(m_mutex);
            std::erase(m_watchers, watcher);
            for (auto it = m_readers.begin(); it != m_readers.end();) {
                if ((*it)->watcher == watcher) {
                    (*it)->stop = true;
                    closing.push_back(std::move(*it));
                    it = m_readers.erase(it);
                } else {
                    ++it;
                }
            }
        }
        closeAll(closing); // the readers see their stop flag under the lock, so none calls in now
    }

    QList<HidDeviceInfo> devices() override
    {
        std::lock_guard lock(m_mutex);
        return enumerate(QString());
    }

    Outcome open(HidBackendWatcher* watcher, const HidDeviceInfo& device) override
    {
        const QByteArray path = device.path.toLocal8Bit();
        // Opened once just to learn the reason for a refusal, as hid_open_path answers a bare
        // null. errno is copied at once because later calls may overwrite it.
        const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0) {
            const int e = errno;
            const QString why = QString::fromLocal8Bit(std::strerror(e));
            return {e == EACCES || e == EPERM ? OpenResult::notPermitted : OpenResult::failed, why};
        }
        ::close(fd);
        hid_device* handle = hid_open_path(path.constData());
        if (!handle)
            return {OpenResult::failed, QStringLiteral("hidapi cannot open it")};
        auto reader = std::make_unique<Reader>();
        reader->watcher = watcher;
        reader->device = device;
        reader->handle = handle;
        // The Reader lives on the heap, so this pointer stays valid when the vector grows or the
        // reader is moved to another list.
        Reader* r = reader.get();
        // Held until the thread is stored in the Reader. Otherwise an unwatch on another thread
        // could find the reader without a thread to join and close the handle under it.
        std::lock_guard lock(m_mutex);
        m_readers.push_back(std::move(reader));
        r->thread = std::thread([this, r] { readLoop(r); });
        return {};
    }

    std::optional<QByteArray> reportDescriptor(const HidDeviceInfo& device) override
    {
        // "/dev/hidraw3" becomes "/sys/class/hidraw/hidraw3/device/report_descriptor", so the
        // device need not be open.
        QFile file(QStringLiteral("/sys/class/hidraw/") + QFileInfo(device.path).fileName()
                   + QStringLiteral("/device/report_descriptor"));
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return file.read(4096);
    }

    int writeOutputReport(HidBackendWatcher* watcher, const HidDeviceInfo& device, const QByteArray& report) override
    {
        std::lock_guard lock(m_mutex);
        // A reader whose device went away stays in the list until unwatch or destruction. Skipping
        // stopped ones lets a device reopened at the same path be found behind its old entry.
        for (const auto& r : m_readers)
            if (r->watcher == watcher && r->device.path == device.path && !r->stop) {
                // Cleared first so that a stale value is not taken for this write's error; EIO
                // stands in when hidapi fails without setting errno.
                errno = 0;
                const int n = hid_write(r->handle, reinterpret_cast<const unsigned char*>(report.constData()),
                                        size_t(report.size()));
                if (n < 0)
                    return errno ? errno : EIO;
                return 0;
            }
        return ENODEV;
    }

private:
    struct Reader {
        HidBackendWatcher* watcher = nullptr;
        HidDeviceInfo device;
        hid_device* handle = nullptr;
        // Set by other threads and polled by the reader without the lock, hence atomic.
        std::atomic<bool> stop{false};
        std::thread thread;
    };

    Outcome start()
    {
        if (hid_init() != 0)
            return {OpenResult::failed, QStringLiteral("hidapi cannot start")};
        m_hidInitialised = true;
        m_udev = udev_new();
        if (!m_udev)
            return {OpenResult::failed, QStringLiteral("udev cannot be reached")};
        // The "udev" source delivers events after udev has run its rules, so the node's
        // permissions are normally in place when an arrival is reported. The filter is set before
        // receiving is enabled, to keep other subsystems' events out.
        m_monitor = udev_monitor_new_from_netlink(m_udev, "udev");
        if (!m_monitor || udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "hidraw", nullptr) < 0
            || udev_monitor_enable_receiving(m_monitor) < 0)
            return {OpenResult::failed, QStringLiteral("the udev monitor of hidraw devices cannot be opened")};
        if (::pipe2(m_wake, O_CLOEXEC) != 0)
            return {OpenResult::failed, QString::fromLocal8Bit(std::strerror(errno))};
        m_monitorThread = std::thread([this] { monitorLoop(); });
        return {};
    }

    // Also correct after a start that failed halfway: each resource is released only if it was
    // acquired.
    void stopMonitor()
    {
        // The monitor thread sleeps in poll without a timeout, so a byte through the pipe is what
        // wakes it to exit.
        if (m_monitorThread.joinable()) {
            const char byte = 0;
            (void)!::write(m_wake[1], &byte, 1);
            m_monitorThread.join();
        }
        if (m_wake[0] >= 0) {
            ::close(m_wake[0]);
            ::close(m_wake[1]);
        }
        if (m_monitor)
            udev_monitor_unref(m_monitor);
        if (m_udev)
            udev_unref(m_udev);
    }

    static void closeAll(std::vector<std::unique_ptr<Reader>>& readers)
    {
        // Each handle is closed only after its thread has ended, because the thread may be inside
        // hid_read_timeout with it. The caller must not hold m_mutex.
        for (auto& r : readers) {
            r->stop = true;
            if (r->thread.joinable())
                r->thread.join();
            hid_close(r->handle);
        }
        readers.clear();
    }

    // Under m_mutex. Every collection of the system's devices, or of one device node.
    QList<HidDeviceInfo> enumerate(const QString& onlyPath)
    {
        QList<HidDeviceInfo> out;
        // Forgets the old entries of what is about to be listed, so that the appends below do not
        // pile up duplicates.
        if (onlyPath.isEmpty())
            m_byPath.clear();
        else
            m_byPath.remove(onlyPath);
        hid_device_info* list = hid_enumerate(0, 0);
        for (hid_device_info* i = list; i; i = i->next) {
            HidDeviceInfo info;
            info.path = QString::fromLocal8Bit(i->path);
            if (!onlyPath.isEmpty() && info.path != onlyPath)
                continue;
            info.vendorId = i->vendor_id;
            info.productId = i->product_id;
            info.usagePage = i->usage_page;
            info.usage = i->usage;
            // The same path, usage page and usage, such as "/dev/hidraw3/1/6", get the same id on
            // each listing, also after a replug. Entries of m_ids are never dropped, and ids start
            // at 1, leaving 0 for "none".
            const QString key = info.path + QLatin1Char('/') + QString::number(info.usagePage) + QLatin1Char('/')
                                + QString::number(info.usage);
            auto it = m_ids.find(key);
            if (it == m_ids.end())
                it = m_ids.insert(key, ++m_nextId);
            info.id = *it;
            out.append(info);
        }
        hid_free_enumeration(list);
        for (const HidDeviceInfo& i : out)
            m_byPath[i.path].append(i);
        return out;
    }

    void monitorLoop()
    {
        pollfd fds[2] = {{udev_monitor_get_fd(m_monitor), POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        for (;;) {
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            // Checked before the device event, so a stop request wins over pending events.
            if (fds[1].revents)
                return;
            udev_device* dev = udev_monitor_receive_device(m_monitor);
            if (!dev)
                continue;
            const char* action = udev_device_get_action(dev);
            const char* node = udev_device_get_devnode(dev);
            if (action && node) {
                const QString path = QString::fromLocal8Bit(node);
                std::lock_guard lock(m_mutex);
                if (std::strcmp(action, "add") == 0) {
                    const QList<HidDeviceInfo> arrived = enumerate(path);
                    // Loops over a copy of the list, so a callback that changes m_watchers on this
                    // thread does not invalidate the iteration.
                    for (const HidDeviceInfo& info : arrived)
                        for (HidBackendWatcher* w : std::vector(m_watchers))
                            w->hidDeviceArrived(info);
                } else if (std::strcmp(action, "remove") == 0) {
                    // A removed node can no longer be enumerated, so its collections come from the
                    // last listing. A node that was never listed reports nothing.
                    const QList<HidDeviceInfo> gone = m_byPath.take(path);
                    // Marked before the watchers are told, so a write from within the callback
                    // already answers ENODEV.
                    for (const auto& r : m_readers)
                        if (r->device.path == path)
                            r->stop = true;
                    for (const HidDeviceInfo& info : gone)
                        for (HidBackendWatcher* w : std::vector(m_watchers))
                            w->hidDeviceRemoved(info);
                }
            }
            udev_device_unref(dev);
        }
    }

    void readLoop(Reader* r)
    {
        unsigned char buffer[4096];
        while (!r->stop) {
            // The 200 ms timeout bounds how long a stop request goes unnoticed; 0 means that
            // nothing arrived.
            const int n = hid_read_timeout(r->handle, buffer, sizeof buffer, 200);
            if (n == 0)
                continue;
            std::lock_guard lock(m_mutex);
            // Checked again because stop may have been set while this thread waited for the lock.
            // Without it a report could follow the removal the monitor has just announced.
            if (r->stop)
                return;
            // Only the watcher that opened the device is told here. The handle stays open until
            // closeAll has joined this thread.
            if (n < 0) { // the device went away under the reader
                r->stop = true;
                r->watcher->hidDeviceRemoved(r->device);
                return;
            }
            r->watcher->hidInputReport(r->device, QByteArray(reinterpret_cast<const char*>(buffer), n));
        }
    }

    // Recursive so that a callback can call devices(), open() or writeOutputReport() on the same
    // thread.
    std::recursive_mutex m_mutex; // held while a watcher is called
    bool m_started = false;
    std::optional<Outcome> m_startFailure;
    bool m_hidInitialised = false;
    udev* m_udev = nullptr;
    udev_monitor* m_monitor = nullptr;
    int m_wake[2] = {-1, -1};
    std::thread m_monitorThread;
    std::vector<HidBackendWatcher*> m_watchers;
    std::vector<std::unique_ptr<Reader>> m_readers;
    QHash<QString, HidDeviceId> m_ids;
    // What enumerate last saw at each node, kept for the removal event.
    QHash<QString, QList<HidDeviceInfo>> m_byPath;
    HidDeviceId m_nextId = 0;
};

} // namespace

std::shared_ptr<HidBackend> HidBackend::makeSystemBackend()
{
    return std::make_shared<HidapiBackend>();
}
