// Downloads every mail of one day from an IMAP server as evidence, with the
// real mail controller and evidence recorder in a browser session of its own,
// for tests that kill it part-way. Arguments: the work folder (it receives the
// session's data folder and, just before the download starts, "plan.json"
// naming the acquisition database and folder), then the server's port, user,
// password, CA file and the day (yyyy-MM-dd).
// Exit code 0 when every mail was downloaded, 1 when not, 2 when the session
// could not be prepared.

#include "acquisitionkinds/mailcontroller.h"
#include "controller/quillon.h"
#include "process/startup/configuration.h"
#include "traffic/interception/tableviewmodel.h"

#include "sevenzip/sevenzipprocess.h"

#include "custodyrows.h"
#include "enginetestsupport.h"
#include "quillonfixture.h"
#include "signalwait.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSaveFile>

namespace {

constexpr int DownloadTimeoutMs = 600000;

bool writePlan(const QString &path, const QuillonFixture &fixture)
{
    const QJsonObject plan{{QStringLiteral("database"), fixture.databasePath()},
                           {QStringLiteral("acquisition"), fixture.acquisitionFolder()}};
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(plan).toJson()) > 0
           && file.commit();
}

QByteArray dataFolderConfig(const QDir &work)
{
    const QJsonObject general{{QStringLiteral("datafolder"), work.filePath(QStringLiteral("data"))}};
    const QJsonObject configuration{{QStringLiteral("general"), general}};
    return QJsonDocument(QJsonObject{{QStringLiteral("configuration"), configuration}}).toJson();
}

} // namespace

int main(int argc, char *argv[])
{
    EngineTestSupport::prepare();
    const auto app = EngineTestSupport::createApplication(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 7)
        return 2;
    const QDir work(arguments.at(1));
    const QDate day = QDate::fromString(arguments.at(6), Qt::ISODate);
    SevenZipProcess::Program = QStringLiteral("7zz");
    QuillonFixture fixture(
        QuillonFixture::Kind::Mail,
        {{QStringLiteral("NORVA_DO_REALTIME_EVIDENCE_TIMESTAMP"), QStringLiteral("0")}},
        dataFolderConfig(work));
    fixture.neighbours().useProgram(TestNeighbours::Neighbour::Mail);
    Configuration &configuration = *fixture.configuration();
    configuration.mailType = QStringLiteral("IMAP");
    configuration.mailServer = QStringLiteral("127.0.0.1");
    configuration.mailPort = arguments.at(2).toInt();
    configuration.mailUser = arguments.at(3);
    configuration.mailPassword = arguments.at(4);
    configuration.mailCaFile = arguments.at(5);
    if (!fixture.isValid() || !day.isValid())
        return 2;
    const QPointer<MailController> controller = fixture.open()->mailController();
    if (!controller)
        return 2;
    controller->login(QVariant());
    controller->setSince(day.startOfDay(Qt::UTC));
    controller->setBefore(day.startOfDay(Qt::UTC));
    controller->search(QVariant());
    const int listed = controller->model()->rowCount();
    controller->selectAll();
    if (listed == 0 || !writePlan(work.filePath(QStringLiteral("plan.json")), fixture))
        return 2;
    controller->take(QVariant());
    const bool ended = SignalWait::until(controller.data(), &MailController::canStopChanged,
                                         [&controller] { return !controller->canStop(); },
                                         DownloadTimeoutMs);
    const int downloaded = int(
        custodyRows(fixture.databasePath()).filter(QStringLiteral("|Mail downloaded|")).size());
    return ended && downloaded == listed ? 0 : 1;
}
