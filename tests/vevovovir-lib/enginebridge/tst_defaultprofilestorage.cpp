#include "enginebridge/defaultprofilestorage.h"

#include "localhttpserver.h"
#include "signalwait.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QQuickWebEngineProfile>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QtWebEngineQuick>

// Both programs point the default profile's storage below the user's home. In
// this engine the default profile is off the record: its pages keep nothing
// on disk, there or elsewhere in its folders.
class TestDefaultProfileStorage : public QObject
{
    Q_OBJECT

private slots:
    void pagesOfTheDefaultProfileStoreBelowHome()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        DefaultProfileStorage::pointDefaultProfileAt(home.path());
        const QString folder = home.path() + QStringLiteral("/Qt");
        QCOMPARE(DefaultProfileStorage::folderIn(home.path()), folder);

        // The widget-free pages share the default profile of the QML views.
        QWebEngineProfile *profile = QWebEngineProfile::defaultProfile();
        for (const bool offTheRecord : {QQuickWebEngineProfile::defaultProfile()->isOffTheRecord(),
                                        profile->isOffTheRecord()})
            QVERIFY(offTheRecord);
        QCOMPARE(QQuickWebEngineProfile::defaultProfile()->persistentStoragePath(), folder);
        QCOMPARE(profile->persistentStoragePath(), folder);

        LocalHttpServer server;
        server.setResponse("/", 200,
                           QByteArrayLiteral("<script>localStorage.setItem('kept', 'yes');"
                              "document.cookie = 'kept=yes; Max-Age=3600'</script>"),
                           {{"Content-Type", "text/html"}});
        QVERIFY(server.listen());
        {
            QWebEnginePage page(profile);
            bool loaded = false;
            connect(&page, &QWebEnginePage::loadFinished, this, [&](bool ok) { loaded = ok; });
            page.load(QUrl(server.url()));
            QVERIFY(SignalWait::until(&page, &QWebEnginePage::loadFinished, [&] { return loaded; },
                                      30000));
        }
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(profile->cachePath().isEmpty());
    }
};

int main(int argc, char *argv[])
{
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    TestDefaultProfileStorage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_defaultprofilestorage.moc"
