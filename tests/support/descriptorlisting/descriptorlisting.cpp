/*
 * Walks /proc/self/fd and makes one line of each descriptor above standard error.
 */
#include "descriptorlisting.h"

#include <dirent.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

QByteArrayList inheritedDescriptors()
{
    QByteArrayList descriptors;
    DIR *listing = ::opendir("/proc/self/fd");
    if (!listing)
        return {QByteArray("unlisted")};
    while (const dirent *entry = ::readdir(listing)) {
        const int fd = std::atoi(entry->d_name);
        // Skips "." and "..", the standard three, and the descriptor that this listing itself
        // opened.
        if (entry->d_name[0] == '.' || fd <= STDERR_FILENO || fd == ::dirfd(listing))
            continue;
        char target[PATH_MAX] = {};
        const QByteArray link = QByteArray("/proc/self/fd/") + entry->d_name;
        // readlink() writes no terminator and returns -1 on failure, so the length comes from its
        // result; a failed link leaves the target empty.
        const ssize_t size = ::readlink(link.constData(), target, sizeof(target) - 1);
        descriptors.append(QByteArray(entry->d_name) + " -> "
                           + QByteArray(target, int(size > 0 ? size : 0)));
    }
    ::closedir(listing);
    return descriptors;
}
