// The browser side of tst_tlscertificatetimelinekill: a recorder on the artifact that is
// handed an observation every millisecond, alternating between two chains and a few hosts,
// so that records are written without pause until the test kills this process.
// Arguments: the artifact, a folder for the "recording" marker (made once the first
// observation was accepted), and the PEM files of the chains, leaf first, one chain per
// argument.

#include "traffic/timelines/tlscertificatetimelinerecorder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSslCertificate>
#include <QTimer>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 4)
        return 2;
    QList<QList<QSslCertificate>> chains;
    for (const QString &pem : arguments.mid(3))
        chains.append(QSslCertificate::fromPath(pem));
    TlsCertificateTimelineRecorder recorder(arguments.at(1), nullptr, 50);

    quint64 recorded = 0;
    QTimer observer;
    QObject::connect(&observer, &QTimer::timeout, [&] {
        TlsCertificateObservation observation;
        observation.profileId = recorded % 7 == 0 ? QStringLiteral("split") : QStringLiteral("main");
        observation.url = QUrl(QStringLiteral("https://host%1.example.test/").arg(recorded % 5));
        observation.observedAtUtc = QDateTime::currentDateTimeUtc();
        observation.verifiedChain = chains.at(int(recorded % chains.size()));
        observation.receivedChain = observation.verifiedChain.mid(0, 2);
        if (!recorder.recordObservation(observation))
            QCoreApplication::exit(3);
        if (recorded++ == 0) {
            QFile marker(QDir(arguments.at(2)).filePath(QStringLiteral("recording")));
            marker.open(QIODevice::WriteOnly);
        }
    });
    observer.start(1);
    return app.exec();
}
