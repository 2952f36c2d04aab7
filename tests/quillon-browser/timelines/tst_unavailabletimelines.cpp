#include "timelines/tlscertificatetimelinerecorder.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QtWebEngineQuick>

// The program's certificate timeline recorder of this build: it says once that
// it is missing, refuses every observation, and ends not finalised, so that the
// end of the session records an exception instead of an artifact.
class tst_UnavailableTimelines : public QObject
{
    Q_OBJECT

private slots:
    void certificateTimelineIsNeverFinalised();

private:
    QTemporaryDir m_dir;
};

void tst_UnavailableTimelines::certificateTimelineIsNeverFinalised()
{
    const QString path = m_dir.filePath(QStringLiteral("certificates.sqlite"));
    QTest::ignoreMessage(QtWarningMsg,
                         "The TLS certificate timeline is not available in this build");
    TlsCertificateTimelineRecorder recorder(path, nullptr, 2000);
    TlsCertificateObservation observation;
    observation.profileId = QStringLiteral("main");
    observation.url = QUrl(QStringLiteral("https://127.0.0.1/"));

    QVERIFY(!recorder.recordObservation(observation));
    QCOMPARE(recorder.lastError(),
             QStringLiteral("The TLS certificate timeline is not available in this build"));
    recorder.finalize();
    QVERIFY(!recorder.sqliteFinalized());
    QCOMPARE(recorder.sqliteLastError(), QStringLiteral("not finalised"));
    QCOMPARE(recorder.sqliteOutputPath(), path);
    QVERIFY(!QFileInfo::exists(path));
}

int main(int argc, char *argv[])
{
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    tst_UnavailableTimelines test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_unavailabletimelines.moc"
