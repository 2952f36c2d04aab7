/*
 * Edits the effective capabilities of the calling thread and writes the saved set back on
 * destruction, which must therefore happen on the same thread.
 */
#include "fileaccessoverride.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr quint32 OverrideMask = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

// Of the calling thread (pid 0).
bool capabilities(__user_cap_data_struct *data, bool set)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(set ? SYS_capset : SYS_capget, &header, data) == 0;
}

QString systemError(const char *call)
{
    return QStringLiteral("%1 failed: %2")
        .arg(QLatin1String(call), QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

WithoutFileAccessOverride::WithoutFileAccessOverride()
{
    if (!capabilities(m_saved, false)) {
        m_reason = systemError("capget");
        return;
    }
    // Nothing to take: the reason stays empty, isActive answers true and the destructor writes
    // nothing.
    if ((m_saved[0].effective & OverrideMask) == 0)
        return;
    // Version 3 spreads the capability bits over two structs, and both bits wanted lie in the
    // first. The permitted set is kept, since the destructor can raise the effective bits only
    // from there.
    __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
    reduced[0].effective &= ~OverrideMask;
    if (!capabilities(reduced, true)) {
        m_reason = systemError("capset");
        return;
    }
    m_changed = true;
}

WithoutFileAccessOverride::~WithoutFileAccessOverride()
{
    if (m_changed)
        capabilities(m_saved, true);
}

bool WithoutFileAccessOverride::isActive() const
{
    return m_reason.isEmpty();
}

QString WithoutFileAccessOverride::reason() const
{
    return m_reason;
}
