#pragma once

#include <csignal>

#include <sys/resource.h>

// Lets no file grow past `bytes` while it lives, so a test can make a save
// fail half-way as a full disk would: writes past the limit fail with EFBIG
// (SIGXFSZ is ignored meanwhile). Restores the limit and the signal's
// handler when destroyed. ok() is false when the limit could not be set.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        if (getrlimit(RLIMIT_FSIZE, &m_saved) != 0)
            return;
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = m_saved;
        small.rlim_cur = bytes;
        m_ok = setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit()
    {
        if (m_oldHandler != SIG_ERR) {
            setrlimit(RLIMIT_FSIZE, &m_saved);
            std::signal(SIGXFSZ, m_oldHandler);
        }
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool ok() const { return m_ok; }

private:
    struct rlimit m_saved{};
    void (*m_oldHandler)(int) = SIG_ERR;
    bool m_ok = false;
};
