// Finalises one screen capture with real-time timestamping in a browser
// session of its own, for tests that kill it part-way. The work folder given
// as the only argument receives the session's data folder and, just before
// the finalisation starts, "plan.json" naming the evidence's paths.
// Exit code 0 when the finalisation succeeded, 1 when it failed, 2 when the
// session could not be prepared.

#include "evidence/recorder/acquisitionevidence.h"

#include "controller/quillon.h"

#include "session/storage.h"

#include "evidencecapture.h"
#include "finalizationservices.h"
#include "quillonfixture.h"

#include "process/startup/configuration.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSaveFile>

namespace {

using EvidenceCapture::Kind;

const QString EvidenceId = QStringLiteral("E-20261217-110000000UTC");
// Incompressible bytes beside the capture, so that the archive stages take
// a while and the killing moments spread over them.
constexpr qint64 FillerBytes = 24LL * 1024 * 1024;

bool writeFiller(const QString &path)
{
    QByteArray bytes(FillerBytes, Qt::Uninitialized);
    QRandomGenerator generator(7);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool writePlan(const QString &path, const Storage &storage, const QString &database)
{
    const QJsonObject plan{{QStringLiteral("directory"), storage.EvidenceDirectory()},
                           {QStringLiteral("archive"), storage.EvidenceArchive()},
                           {QStringLiteral("finalArchive"), storage.EvidenceFinalArchive()},
                           {QStringLiteral("database"), database}};
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(plan).toJson()) > 0
           && file.commit();
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    if (argc != 2)
        return 2;
    const QDir work(QString::fromLocal8Bit(argv[1]));
    FinalizationServices services;
    if (!services.setUp())
        return 2;
    const QJsonObject general{{QStringLiteral("datafolder"), work.filePath(QStringLiteral("data"))}};
    const QJsonObject configuration{{QStringLiteral("general"), general}};
    const QByteArray config =
        QJsonDocument(QJsonObject{{QStringLiteral("configuration"), configuration}}).toJson();
    QuillonFixture fixture(EvidenceCapture::sessionKind(Kind::ScreenCapture), {}, config);
    if (!fixture.isValid())
        return 2;
    fixture.configuration()->realtimeEvidenceTimestamp = true;
    AcquisitionEvidence evidence(fixture.open());
    EvidenceCapture::beginEvidence(*fixture.session(), EvidenceId, Kind::ScreenCapture);
    const Storage &storage = *fixture.storage();
    if (!EvidenceCapture::save(evidence, storage, Kind::ScreenCapture, false).saved
        || !writeFiller(storage.EvidenceDirectory() + QStringLiteral("/filler.bin"))
        || !writePlan(work.filePath(QStringLiteral("plan.json")), storage,
                      fixture.databasePath()))
        return 2;
    const bool finalized =
        evidence.FinalizeEvidence(QString(), QString(), QString(), QString(), QString(),
                                  QString(), EvidenceCapture::evidenceType(Kind::ScreenCapture));
    return finalized ? 0 : 1;
}
