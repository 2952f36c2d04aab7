// A browser of the kill test: one recording profile with the browser's
// interceptor, an acquisition database with its captured-traffic store and
// the application HAR started, a page of MixedPage's resources from a server
// of its own. Arguments: the HAR path, a marker folder and "hold" or
// "finalize". It writes "loaded" into the folder once the page's bodies are
// stored; then it holds the session open, or writes "finalizing" and
// finalises the HAR, exiting 0 when the HAR was published. The test kills it
// at one of those moments.

#include "traffic/interception/weburlrequestinterceptor.h"

#include "process/startup/configuration.h"

#include "database/acquisitiondatabase.h"
#include "database/requestresponse.h"
#include "firebird/firebirdruntime.h"
#include "session/sessioninfo.h"

#include "custodycontroller.h"
#include "enginetestsupport.h"
#include "interceptedprofile.h"
#include "localhttpserver.h"
#include "mixedpage.h"
#include "quillonfixture.h"
#include "signalwait.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QTextStream>

namespace {

void mark(const QString &folder, const QString &name)
{
    QFile file(QDir(folder).filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write the marker %s", qPrintable(name));
}

MixedPage::Options pageOptions()
{
    MixedPage::Options options;
    options.scripts = 10;
    options.images = 10;
    options.largeSize = 4LL * 1024 * 1024;
    return options;
}

// Until the large body is in the store. On a loaded machine it can reach
// the store long after the page has loaded.
bool waitForLargeBody(AcquisitionDatabase &database, const LocalHttpServer &server)
{
    return SignalWait::polling(
        [&] {
            QList<QObject *> rows;
            database.LoadRR(rows);
            bool stored = false;
            for (QObject *row : std::as_const(rows)) {
                const auto *exchange = qobject_cast<RequestResponse *>(row);
                if (exchange->requestUrl() == QUrl(server.url(QStringLiteral("/large.bin")))) {
                    const RequestResponseBodyStore::BodyKey key{
                        exchange->captureId(), RequestResponseBodyStore::Direction::Response,
                        exchange->redirectIndex(), 0};
                    stored = database.requestResponseBodyInfo(key).info.state
                             == RequestResponseBodyStore::State::Complete;
                }
            }
            qDeleteAll(rows);
            return stored;
        },
        120000, 200);
}

} // namespace

int main(int argc, char *argv[])
{
    EngineTestSupport::prepare();
    const auto app = EngineTestSupport::createApplication(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 4)
        return 2;
    const QString harPath = arguments.at(1);
    const QString markers = arguments.at(2);
    QuillonFixture fixture;
    QString error;
    if (!fixture.isValid() || !FirebirdRuntime::prepareDefault(&error))
        return 3;
    fixture.configuration()->applicationNetworkHar = true;
    auto database = AcquisitionDatabase::create(fixture.databasePath(),
                                                fixture.session()->acquisitionId(), 2, false);
    CustodyController controller(fixture, database);
    LocalHttpServer server;
    if (!database->isReady() || !server.listen())
        return 4;
    MixedPage::serve(server, pageOptions());
    InterceptedProfile session;
    InterceptedProfile::Options options;
    options.harPath = harPath;
    if (!session.start(fixture, &controller, database, options))
        return 5;
    EngineTestSupport::View view(session.profile());
    // A first load lets the bridge watch the view before the page comes.
    view.load(QUrl(QStringLiteral("about:blank")), 5000);
    if (!view.load(QUrl(server.url(QStringLiteral("/"))), 90000)) {
        qWarning() << "the page did not load";
        return 6;
    }
    if (!waitForLargeBody(*database, server)) {
        qWarning() << "the large body was not stored";
        return 6;
    }
    mark(markers, QStringLiteral("loaded"));
    if (arguments.at(3) == QLatin1String("hold"))
        return app->exec();
    mark(markers, QStringLiteral("finalizing"));
    const HarRecorder::Result result = session.interceptor()->finalizeHarCapture();
    QTextStream(stdout) << "finalized " << result.ok << ' ' << result.error << '\n';
    database->Close();
    return result.ok ? 0 : 1;
}
