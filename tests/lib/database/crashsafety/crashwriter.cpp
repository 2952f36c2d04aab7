// Records chain-of-custody events with their evidence rows into an acquisition
// database until it is killed, printing the number of committed recordings on
// stdout after each commit.
//
// Usage: crashwriter <database file> <evidence file>

#include "database/acquisitiondatabase.h"
#include "database/event.h"
#include "database/evidencefile.h"
#include "session/sessioninfo.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSharedPointer>

#include <cstdio>

namespace {

const QString acquisitionId = QStringLiteral("A-20240101-120000000UTC");

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 3) {
        std::fprintf(stderr, "usage: crashwriter <database file> <evidence file>\n");
        return 2;
    }
    QSharedPointer<SessionInfo> session(
        new SessionInfo(QStringLiteral("1.0"), QStringLiteral("2024.01.01")));
    session->setCaseId(QStringLiteral("C-20240101-120000000UTC"));
    session->setAcquisitionId(acquisitionId);
    const QSharedPointer<AcquisitionDatabase> database =
        AcquisitionDatabase::create(arguments.at(1), acquisitionId, 0, false);
    if (!database->isReady())
        return 1;
    const QFileInfo evidence(arguments.at(2));
    EvidenceFile file(evidence.absoluteFilePath(), evidence.absolutePath(),
                      Enums::EvidenceType::Screenshot, QString());
    for (qint64 committed = 1;; ++committed) {
        Event event(Enums::EventType::User, QStringLiteral("crash-safety recording"), &file,
                    Enums::EvidenceType::Screenshot);
        if (!database->AddEvent(&event, session, QStringLiteral("127.0.0.1")))
            return 1;
        std::printf("%lld\n", static_cast<long long>(committed));
        std::fflush(stdout);
    }
}
