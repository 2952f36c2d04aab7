// The browser side of tst_cookietimelinekill: a recorder on the artifact with an
// off-the-record profile attached as "main", whose store gets a cookie set every few
// milliseconds, so that records are written without pause until the test kills this
// process. Arguments: the artifact, a folder for the markers, and the size in bytes the
// artifact with its write-ahead log must pass before the run finalises (0: never): committed records, however slowly
// a loaded machine lets the store's signals come. Markers: "attached" once the profile is
// attached, "finalizing" just before the finalisation.

#include "traffic/timelines/cookietimelinerecorder.h"

#include "enginetestsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkCookie>
#include <QQuickWebEngineProfile>
#include <QTimer>
#include <QWebEngineCookieStore>

namespace {

void mark(const QString &folder, const QString &name)
{
    QFile marker(QDir(folder).filePath(name));
    marker.open(QIODevice::WriteOnly);
}

} // namespace

int main(int argc, char *argv[])
{
    EngineTestSupport::prepare();
    const auto app = EngineTestSupport::createApplication(argc, argv);
    const QStringList arguments = app->arguments();
    if (arguments.size() < 4)
        return 2;
    const QString markers = arguments.at(2);
    const QString artifact = arguments.at(1);
    const qint64 finalizeAbove = arguments.at(3).toLongLong();

    QQuickWebEngineProfile profile;
    profile.setOffTheRecord(true);
    CookieTimelineRecorder recorder(artifact, nullptr, 100);
    if (!recorder.attachProfile(&profile, QStringLiteral("main")))
        return 3;
    mark(markers, QStringLiteral("attached"));

    // Ten names in turn: each round replaces the cookies of the round before.
    quint64 written = 0;
    QTimer setter;
    QObject::connect(&setter, &QTimer::timeout, [&] {
        const qint64 stored = QFileInfo(artifact).size()
                              + QFileInfo(artifact + QStringLiteral("-wal")).size();
        if (finalizeAbove != 0 && stored > finalizeAbove) {
            setter.stop();
            mark(markers, QStringLiteral("finalizing"));
            const bool sealed = recorder.finalize() && recorder.sqliteFinalized();
            QCoreApplication::exit(sealed ? 0 : 4);
            return;
        }
        QNetworkCookie cookie("kill" + QByteArray::number(written % 10),
                              "value-" + QByteArray::number(written));
        cookie.setPath(QStringLiteral("/"));
        cookie.setExpirationDate(QDateTime::currentDateTimeUtc().addDays(1));
        profile.cookieStore()->setCookie(cookie, QUrl(QStringLiteral("http://a.localhost/")));
        ++written;
    });
    setter.start(3);
    return app->exec();
}
