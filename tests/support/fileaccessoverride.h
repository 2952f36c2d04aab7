#pragma once

#include <QString>

#include <linux/capability.h>

// While it lives, the calling thread reads files as any user would: root's power to read
// and search every file (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH) is taken out of its
// effective capabilities and put back at the end, so that a test run as root meets a
// mode-000 file as refused. Without those powers there is nothing to take.
class WithoutFileAccessOverride
{
public:
    WithoutFileAccessOverride();
    ~WithoutFileAccessOverride();
    WithoutFileAccessOverride(const WithoutFileAccessOverride &) = delete;
    WithoutFileAccessOverride &operator=(const WithoutFileAccessOverride &) = delete;

    // False, with the reason, when the capabilities could not be read or changed.
    bool isActive() const;
    QString reason() const;

private:
    __user_cap_data_struct m_saved[2] = {};
    QString m_reason;
    bool m_changed = false;
};
