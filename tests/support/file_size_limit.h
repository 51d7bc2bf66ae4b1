#pragma once
// A disk that really refuses writes, without privileges: the test process's own file-size limit.
// The kernel refuses every write that would take a file past it (write gives what fits, then
// EFBIG, "File too large"), whatever the file and however the program buffers it; SIGXFSZ is
// ignored so that the refusal comes back as an error instead of ending the process. The limit is
// per file offset, for every file the process writes, so it is lifted again in every path.
#include <csignal>
#include <sys/resource.h>

namespace testsupport {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_previous);
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        limit(bytes);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_signal);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    // A new limit; lift() gives back the one before.
    void limit(rlim_t bytes)
    {
        rlimit now = m_previous;
        now.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &now);
    }
    void lift() { ::setrlimit(RLIMIT_FSIZE, &m_previous); }

private:
    rlimit m_previous{};
    void (*m_signal)(int) = SIG_DFL;
};

} // namespace testsupport
