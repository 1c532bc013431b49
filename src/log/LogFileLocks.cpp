#include "log/LogFileLocks.h"

#include <QFile>
#include <QString>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Where SQLite's unix locking puts its locks (the file format's lock-byte page; the
// shared-memory index's lock bytes): the log file's shared locks are the 510 bytes after the
// pending and reserved bytes at 1 GiB, and the index's "in use" lock is the byte after its
// eight lock slots at 120.
constexpr off_t kPendingByte = 0x40000000;
constexpr off_t kSharedFirst = kPendingByte + 2;
constexpr off_t kSharedSize = 510;
constexpr off_t kIndexInUseByte = 120 + 8;

int readLocked(const QString& path, off_t start, off_t length)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct flock lock = {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

bool LogFileLocks::hold(const QString& path)
{
    release();
    m_log = readLocked(path, kSharedFirst, kSharedSize);
    m_index = m_log >= 0 ? readLocked(path + QStringLiteral("-shm"), kIndexInUseByte, 1) : -1;
    if (m_index < 0) {
        release();
        return false;
    }
    return true;
}

void LogFileLocks::release()
{
    // Closing the descriptors ends their locks and no other.
    for (int* fd : {&m_index, &m_log}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}
