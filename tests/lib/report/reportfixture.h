/*
 * Builds an acquisition with fixed ids, times and hashes, so that report tests can search for
 * known text. The constructor sets up folder, session, storage and archive; tests then add
 * packages and companions, change the public members as they need and write the report to
 * reportPath. Objects made here get the acquisition as parent, and evidence belonging together
 * shares a uid.
 */
#pragma once

#include "database/evidence.h"
#include "session/acquisition.h"
#include "session/fileinfo.h"
#include "session/hashinfo.h"
#include "session/sessioninfo.h"
#include "session/storage.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <memory>

// A finished acquisition in a temporary data folder, with packages made on demand.
class ReportFixture
{
public:
    static constexpr char CaseId[] = "C-20261121-101530123UTC";
    static constexpr char AcquisitionId[] = "A-20261121-101530123UTC";

    // The type is the number the report chooses its sections by: the tests use 0 for web, 1 for
    // mobile, 2 for mail and 3 for screen.
    explicit ReportFixture(const int type)
        : session(QStringLiteral("6.4.1"), QStringLiteral("2026.11.21"))
    {
        // REPORT_KEEP_OUTPUT=1 keeps the folder (named in the "data folder" line) to look at.
        dir.setAutoRemove(qEnvironmentVariableIsEmpty("REPORT_KEEP_OUTPUT"));
        session.setCaseId(QString::fromLatin1(CaseId));
        session.setAcquisitionId(QString::fromLatin1(AcquisitionId));
        storage = std::make_unique<Storage>(&session, dir.path(), true);
        acquisition.setType(type);
        acquisition.setName(QStringLiteral("Fixture acquisition"));
        acquisition.metaValues.insert(QStringLiteral("AppName"), QStringLiteral("Sablonet"));
        acquisition.setArchive(fileInfo(QStringLiteral("acquisition-archive.zip")));
    }

    FileInfo *fileInfo(const QString &name)
    {
        auto *info = new FileInfo(&acquisition);
        info->setFileName(name);
        info->setSize(1234);
        // The time equals the one spelled in the ids, 10:15:30.123 for 101530123.
        info->setBirthTimeUTC(QDateTime(QDate(2026, 11, 21), QTime(10, 15, 30, 123), Qt::UTC));
        HashInfo *hashes = info->hashInfo();
        hashes->setMd5(QStringLiteral("md5md5"));
        // The two halves differ, so a test can tell a hash printed whole from one that lost or
        // swapped a half.
        hashes->setSha2_256(QString(32, QLatin1Char('a')) + QString(32, QLatin1Char('b')));
        hashes->setSha3_256(QStringLiteral("sha3sha3"));
        return info;
    }

    // The number shows up in each text of the package: 1 gives pkg001-archive.zip, Title-T001 and
    // a URL ending in p1, so a test can find one package among many.
    Evidence *addPackage(const int number, const QString &parentType)
    {
        auto *package = new Evidence(&acquisition);
        package->setUid(evidenceId(number));
        package->setType(QStringLiteral("Archive"));
        package->setParentType(parentType);
        package->setArchive(fileInfo(QStringLiteral("pkg%1-archive.zip").arg(number, 3, 10,
                                                                              QLatin1Char('0'))));
        package->setPageTitle(QStringLiteral("Title-T%1").arg(number, 3, 10, QLatin1Char('0')));
        package->setURL(QStringLiteral("https://site.test/p%1").arg(number));
        package->setUA(QStringLiteral("Agent-%1").arg(number));
        acquisition.addEvidenceArchive(package);
        // The list is a local copy, so the longer one has to be set back; the package is then both
        // an evidence archive and one of all evidences.
        QList<QObject *> all = acquisition.allEvidences();
        all.append(package);
        acquisition.setAllEvidences(all);
        return package;
    }

    Evidence *addCompanion(const Evidence *package, const QString &type, const QImage &image)
    {
        auto *shot = new Evidence(&acquisition);
        // The package's uid is what ties the companion to it.
        shot->setUid(package->uid());
        shot->setType(type);
        // A null image leaves the companion without a picture, the case of a preview that is not
        // available.
        if (!image.isNull())
            shot->setImage(image);
        acquisition.addEvidence(shot);
        return shot;
    }

    static QString evidenceId(const int number)
    {
        // Pads to three digits, so 7 ends in 530007UTC; numbers above 999 would lengthen the id.
        return QStringLiteral("E-20261121-101530%1UTC").arg(number, 3, 10, QLatin1Char('0'));
    }

    QString reportPath() const { return dir.filePath(QStringLiteral("report.pdf")); }

    // Members are destroyed in reverse order, so the acquisition and the storage go before the
    // session the storage points to, and the folder goes last.
    QTemporaryDir dir;
    SessionInfo session;
    std::unique_ptr<Storage> storage;
    Acquisition acquisition;
};
