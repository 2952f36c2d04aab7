#pragma once

#include <sys/resource.h>

// Lowers the file-size limit of the process while it lives, so that writes past the
// limit fail as on a full disk (SIGXFSZ is ignored meanwhile). Lift it before
// anything else is written: the test log may be a file too.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();

    // False when the limit could not be lowered.
    bool active() const { return m_active; }

private:
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    rlimit m_previous{};
    void (*m_previousHandler)(int) = nullptr;
    bool m_active = false;
};
