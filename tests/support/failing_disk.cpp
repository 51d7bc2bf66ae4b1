#include "failing_disk.h"

#include "platform/filewrite.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <map>
#include <set>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

namespace {

class FailingDisk : public platform::WriteCalls {
public:
    WriteFault fault;
    qint64 offset = 0;

    QByteArray refusedFolder;

    // The descriptors opened before are known by the system's names only.
    void forgetFiles()
    {
        m_files.clear();
        m_temporaries.clear();
        m_unflushed.clear();
        m_made.clear();
        refusedFolder.clear();
    }

    int create(const QByteArray &name, const QByteArray &target) override
    {
        if (refused(name))
            return -1;
        const int fd = track(WriteCalls::create(name, target), target);
        if (fd >= 0) {
            m_temporaries.insert(fd);
            m_made.insert(name);
        }
        return fd;
    }
    int open(const QByteArray &name, int flags) override
    {
        return refused(name) ? -1 : track(WriteCalls::open(name, flags), name);
    }
    qsizetype write(int fd, const char *data, qsizetype size) override
    {
        struct stat st {};
        offset = ::fstat(fd, &st) == 0 ? static_cast<qint64>(st.st_size) : 0;
        const qint64 reaching = fault(QFile::decodeName(fileOf(fd)), size);
        if (reaching < 0)
            return WriteCalls::write(fd, data, size);
        const qsizetype written = WriteCalls::write(fd, data, std::min<qsizetype>(reaching, size));
        if (written < size) {
            errno = ENOSPC;
            return written;
        }
        // A whole file the disk took every byte of fails as they are flushed.
        if (m_temporaries.count(fd))
            m_unflushed.insert(fd);
        return written;
    }
    int fdatasync(int fd) override
    {
        if (m_unflushed.erase(fd)) {
            errno = ENOSPC;
            return -1;
        }
        return WriteCalls::fdatasync(fd);
    }
    // A folder that refuses files made in it refuses a name moved into it or out of it, and the
    // removal of a file it did not see made.
    int rename(const QByteArray &from, const QByteArray &to) override
    {
        if (refused(from) || refused(to))
            return -1;
        const int renamed = WriteCalls::rename(from, to);
        if (renamed == 0)
            m_made.erase(from);
        return renamed;
    }
    int unlink(const QByteArray &name) override
    {
        if (!m_made.erase(name) && refused(name))
            return -1;
        return WriteCalls::unlink(name);
    }
    int close(int fd) override
    {
        m_files.erase(fd);
        m_temporaries.erase(fd);
        m_unflushed.erase(fd);
        return WriteCalls::close(fd);
    }

private:
    bool refused(const QByteArray &name) const
    {
        if (refusedFolder.isEmpty() ||
            QFileInfo(QFile::decodeName(name)).absolutePath() != QFile::decodeName(refusedFolder))
            return false;
        errno = EACCES;
        return true;
    }
    // The file a descriptor writes: the name it was opened by, or for one opened before the disk
    // was put in place, the name the system knows it by.
    QByteArray fileOf(int fd) const
    {
        const auto file = m_files.find(fd);
        if (file != m_files.end())
            return file->second;
        char name[4096];
        const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), name, sizeof name);
        return n > 0 ? QByteArray(name, n) : QByteArray();
    }
    int track(int fd, const QByteArray &file)
    {
        if (fd >= 0)
            m_files[fd] = file;
        return fd;
    }
    std::map<int, QByteArray> m_files;  // the file each open descriptor writes
    std::set<int> m_temporaries;        // those of whole files
    std::set<int> m_unflushed;          // those whose flush fails
    std::set<QByteArray> m_made;        // the names of the temporaries made
};

FailingDisk &disk()
{
    static FailingDisk failing;
    return failing;
}

} // namespace

void SetWriteFault(WriteFault fault)
{
    disk().fault = std::move(fault);
    disk().forgetFiles();
    platform::SetFileCalls(disk().fault ? &disk() : nullptr);
}

qint64 WriteFaultOffset()
{
    return disk().offset;
}

void RefuseFolder(const QString &folder)
{
    disk().refusedFolder = QFile::encodeName(QFileInfo(folder).absoluteFilePath());
}

} // namespace testsupport
