#pragma once
// The system really refusing to open files, whoever runs the tests.
//
// UnreadableFiles: the files' modes made 0, so that the kernel refuses to open them ("Permission
// denied"). Root passes over a file's mode by its capabilities CAP_DAC_OVERRIDE and
// CAP_DAC_READ_SEARCH: while the object lives, this thread does without them (they stay
// permitted and come back at the end). Capabilities are per thread; the program opens its
// settings files on the window thread, the tests' own.
//
// DescriptorsInUse: every file descriptor the process may have in use (its RLIMIT_NOFILE
// lowered to the descriptors open, and those below it filled), so that any further open fails
// with "Too many open files".
#include "platform/ioerror.h"
#include "state/kit/textfile.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace testsupport {

class UnreadableFiles {
public:
    explicit UnreadableFiles(const QStringList &paths)
    {
        for (const QString &path : paths) {
            const QByteArray name = QFile::encodeName(path);
            struct stat st {};
            if (::stat(name.constData(), &st) == 0 && ::chmod(name.constData(), 0) == 0)
                m_modes.emplace_back(name, st.st_mode & 07777);
        }
        m_header.version = _LINUX_CAPABILITY_VERSION_3;
        m_header.pid = 0;
        if (::geteuid() == 0 && ::syscall(SYS_capget, &m_header, m_saved) == 0) {
            __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
            for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
                lowered[cap / 32].effective &= ~(1u << (cap % 32));
            m_lowered = ::syscall(SYS_capset, &m_header, lowered) == 0;
        }
    }
    ~UnreadableFiles() { restore(); }
    UnreadableFiles(const UnreadableFiles &) = delete;
    UnreadableFiles &operator=(const UnreadableFiles &) = delete;

    // Each file refuses to be opened for reading.
    bool refusing() const
    {
        for (const auto &[name, mode] : m_modes) {
            const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0) {
                ::close(fd);
                return false;
            }
            if (errno != EACCES)
                return false;
        }
        return !m_modes.empty();
    }
    // The modes and capabilities as they were.
    void restore()
    {
        if (m_lowered)
            ::syscall(SYS_capset, &m_header, m_saved);
        m_lowered = false;
        for (const auto &[name, mode] : m_modes)
            ::chmod(name.constData(), mode);
        m_modes.clear();
    }

private:
    std::vector<std::pair<QByteArray, mode_t>> m_modes;
    __user_cap_header_struct m_header{};
    __user_cap_data_struct m_saved[2]{};
    bool m_lowered = false;
};

class DescriptorsInUse {
public:
    DescriptorsInUse()
    {
        // The sanitizer's type check takes descriptors of its own the first time it meets a type:
        // the refusal the program raises is met once while they are free.
        try {
            kit::ReadFileBytes(QStringLiteral("/nonexistent/quintelle"));
        } catch (const platform::EFileNotFound &) {
        }
        ::getrlimit(RLIMIT_NOFILE, &m_previous);
        // The highest descriptor open now bounds the limit; the free ones below it are taken.
        int highest = 2;
        for (int fd = 0; fd < static_cast<int>(std::min<rlim_t>(m_previous.rlim_cur, 65536)); ++fd)
            if (::fcntl(fd, F_GETFD) != -1)
                highest = fd;
        rlimit lowered = m_previous;
        lowered.rlim_cur = static_cast<rlim_t>(highest) + 1;
        ::setrlimit(RLIMIT_NOFILE, &lowered);
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
            m_taken.push_back(fd);
    }
    ~DescriptorsInUse() { release(); }
    DescriptorsInUse(const DescriptorsInUse &) = delete;
    DescriptorsInUse &operator=(const DescriptorsInUse &) = delete;

    // A further open fails for want of a descriptor.
    static bool refusing()
    {
        const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
            return false;
        }
        return errno == EMFILE;
    }
    void release()
    {
        for (const int fd : m_taken)
            ::close(fd);
        m_taken.clear();
        ::setrlimit(RLIMIT_NOFILE, &m_previous);
    }

private:
    rlimit m_previous{};
    std::vector<int> m_taken;
};

} // namespace testsupport
