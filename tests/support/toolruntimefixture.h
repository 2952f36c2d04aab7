#pragma once

#include "testarchive.h"
#include "toolreleaseserver.h"
#include "toolruntime/unixtoolruntime.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Releases of the tool runtime made from the tool fixture programs (an older and
// a newer build of each tool, see add_tool_fixture), the paths of both groups
// below a test's folder, and what a runtime folder holds, for tests of the tool
// runtime and of its callers.
class ToolRuntimeFixture
{
public:
    static const QString YtDlpOld; // the versions the fixture programs report
    static const QString YtDlpNew;
    static const QString DenoOld;
    static const QString DenoNew;
    static const QString TorOld;
    static const QString TorNew;

    // The groups' places below root: "<root>/product/<dir>" (nothing there) and
    // "<root>/user/<dir>", for this system's platform.
    static UnixToolRuntime::Paths paths(const QString &root, UnixToolRuntime::Group group);

    // The fixture programs' bytes.
    static QByteArray ytDlp(bool newer);
    static QByteArray deno(bool newer);
    static QByteArray tor(bool newer);

    // A video release as the publishers lay it out: the yt-dlp program and a ZIP
    // holding "deno" alone.
    static ToolReleaseServer::VideoRelease videoRelease(bool newer);
    // A Tor release whose bundle holds the members given (torBundle by default).
    static ToolReleaseServer::TorRelease torRelease(bool newer);
    static ToolReleaseServer::TorRelease torRelease(bool newer,
                                                    const QList<TestArchive::Member> &bundle);
    // The expert bundle's layout: "tor" (with the program and a library beside
    // it), "data" and "docs".
    static QList<TestArchive::Member> torBundle(const QByteArray &torProgram);

    // Looks the latest release up and downloads its assets, as refresh does.
    static UnixToolRuntime::Release lookUp(UnixToolRuntime::Group group, const QString &platform,
                                           QList<QByteArray> *files);

    // The user runtime folder as other processes see it: its entries and the
    // pointer's bytes.
    struct State
    {
        QStringList entries;
        QByteArray pointer;
        bool operator==(const State &other) const;
    };
    static State state(const QString &userDir);

    // Every file below a folder by relative path, with its SHA-256 as sha256sum
    // computes it: an oracle independent of the runtime's own hashing.
    static QStringList files(const QString &directory);
};
