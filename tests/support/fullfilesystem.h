#pragma once

#include <QString>
#include <QTemporaryDir>

// A small tmpfs (64 KiB unless given as "20m" etc.) mounted at a folder of its own in a private mount
// namespace that this test process enters, so that writes fail as on a really
// full disk: short writes, failed flushes of buffered tails. Needs root and
// unshare; without them available() is false and reason() says why. Create it
// before the test starts threads: unshare refuses a process with several.
class FullFileSystem
{
public:
    explicit FullFileSystem(const QByteArray &size = "64k");
    ~FullFileSystem();

    bool available() const;
    QString reason() const;
    QString filePath(const QString &name) const;
    // Every entry of the folder but the filler, hidden ones too.
    QStringList entries() const;

    // Takes all the space but spare bytes (whole pages) with a filler file.
    bool fill(qint64 spare);
    // Gives the filler's space back.
    void release();
    // Removes every file, the filler too.
    void empty();

private:
    FullFileSystem(const FullFileSystem &) = delete;
    FullFileSystem &operator=(const FullFileSystem &) = delete;

    QString fillerPath() const;

    QTemporaryDir m_folder;
    QString m_reason;
    bool m_mounted = false;
};
