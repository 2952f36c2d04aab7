/*
 * Checks how ArchivedMediaReader gets the title, video URL and archive name of a stored video,
 * from a loose summary JSON or from the evidence's zip archive. summary() builds the JSON,
 * writeJson() stores it in a temporary folder and packSummary() puts it into an archive instead;
 * the tests then call the reader's static functions and compare the results. Other cases cover
 * refused paths and names, links, and records taken from an in-memory Acquisition. The tests share
 * constants and helpers but no fields, so none depends on an earlier one.
 */
#include "archive/bit7zwrapper.h"
#include "database/evidence.h"
#include "report/archivedmediareader.h"
#include "session/acquisition.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// This identifier is also the folder name inside StoredPath and the start of the archive's file
// name, so the three constants have to change together.
const QString EvidenceId = QStringLiteral("E-20261121-101530123UTC");
const QString StoredPath = QStringLiteral("Evidences/E-20261121-101530123UTC/video/clip.mp4");
const QString ArchiveName = QStringLiteral("Evidences/E-20261121-101530123UTC-archive.zip");
}

// A slot ending in _data fills the rows for the slot of the same name without that ending, which
// Qt Test then runs once per row. Names in QFETCH must match the column names.
class TestArchivedMediaReader : public QObject
{
    Q_OBJECT

private:
    // An empty title leaves out the Title key, and an empty url leaves Web Information as an empty
    // object, so tests can ask for a summary with a value missing. The fixed original name is a
    // Windows path with several dots, which the title fallback is tested against.
    static QJsonObject summary(const QString &fileName, const QString &title,
                               const QString &url)
    {
        QJsonObject metadata;
        if (!title.isEmpty())
            metadata.insert(QStringLiteral("Title"), title);
        return {{QStringLiteral("File information"),
                 QJsonObject{{QStringLiteral("File Name"), fileName},
                             {QStringLiteral("Original File Name"),
                              QStringLiteral("C:\\dl\\my.clip.part.mp4")}}},
                {QStringLiteral("Web Information"),
                 url.isEmpty() ? QJsonObject() : QJsonObject{{QStringLiteral("Video URL"), url}}},
                {QStringLiteral("YT-DLP Information"),
                 QJsonObject{{QStringLiteral("Metadata"), metadata}}}};
    }

    static void writeJson(const QString &path, const QJsonObject &object)
    {
        // Opening a QFile for writing does not create missing folders, so the parent path has to
        // exist first.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(object).toJson());
    }

    static int leftoverFolders()
    {
        // Callers compare two counts instead of expecting zero, so folders already present in the
        // system's temporary folder do not matter.
        return QDir(QDir::tempPath())
            .entryList({QStringLiteral("sablonet-report-video-*")}, QDir::Dirs)
            .size();
    }

    // Packs a summary into the evidence archive, as after the evidence was closed.
    static void packSummary(const QString &acquisition, const QJsonObject &object)
    {
        QTemporaryDir content;
        // Inside the archive the path is relative to the evidence folder: StoredPath without its
        // first two components, plus the summary suffix.
        writeJson(content.filePath(QStringLiteral("video/clip.mp4-summary.json")), object);
        Bit7zWrapper wrapper{QString()};
        QVERIFY(wrapper.compressDirectory(
            content.path(), acquisition + QLatin1Char('/') + ArchiveName,
            QString(), {}));
    }

private slots:
    void looseSummaryOfAnOpenAcquisition()
    {
        QTemporaryDir acquisition;
        // No archive exists in this test, so both values must come from the loose file. The title
        // is stored with a blank at each end and has to come back trimmed.
        writeJson(acquisition.filePath(StoredPath + QStringLiteral("-summary.json")),
                  summary(QStringLiteral("clip.mp4"), QStringLiteral(" My clip "),
                          QStringLiteral("https://video.test/v")));
        const ArchivedMediaInfo info = ArchivedMediaReader::readArchivedMediaInfo(
            acquisition.path(), EvidenceId, StoredPath, QStringLiteral("clip.mp4"));
        QVERIFY(info.found);
        QCOMPARE(info.title, QStringLiteral("My clip"));
        QCOMPARE(info.videoUrl, QStringLiteral("https://video.test/v"));
        // Field 1 is the URL and field 0 the title. A leading backslash on the stored path must
        // not change the result.
        QCOMPARE(ArchivedMediaReader::archivedMediaField(acquisition.path(), EvidenceId,
                                                         QStringLiteral("\\") + StoredPath,
                                                         QStringLiteral("clip.mp4"), 1),
                 QStringLiteral("https://video.test/v"));
    }

    void packedSummaryIsExtractedAndCleanedUp()
    {
        QTemporaryDir acquisition;
        // packSummary() does not create the archive's parent folder, and no loose summary is
        // written, so the reader has to extract.
        QDir(acquisition.path()).mkpath(QStringLiteral("Evidences"));
        packSummary(acquisition.path(), summary(QStringLiteral("clip.mp4"), QString(),
                                                QStringLiteral("https://video.test/p")));
        const int before = leftoverFolders();
        QCOMPARE(ArchivedMediaReader::archivedMediaField(acquisition.path(), EvidenceId,
                                                         StoredPath, QStringLiteral("clip.mp4"),
                                                         1),
                 QStringLiteral("https://video.test/p"));
        // No title: the original name's last component without its last suffix.
        QCOMPARE(ArchivedMediaReader::archivedMediaField(acquisition.path(), EvidenceId,
                                                         StoredPath, QStringLiteral("clip.mp4"),
                                                         0),
                 QStringLiteral("my.clip.part"));
        // Both calls above unpack a summary, and neither may leave its temporary folder behind.
        QCOMPARE(leftoverFolders(), before);
    }

    void looseSummaryWithoutUrlFallsBackToAnUnreadableArchive()
    {
        QTemporaryDir acquisition;
        // The loose summary matches but has no URL, so a request for field 1 goes on to the
        // archive. That file holds plain text, and the expected outcome is a warning and an empty
        // string.
        writeJson(acquisition.filePath(StoredPath + QStringLiteral("-summary.json")),
                  summary(QStringLiteral("clip.mp4"), QStringLiteral("Title"), QString()));
        QFile broken(acquisition.filePath(ArchiveName));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a zip");
        broken.close();
        // Has to be registered before the call that logs. Qt Test also fails the test if the
        // announced message never arrives, so this checks the warning as well as silencing it.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral(
                                 "^Report: cannot read archived video metadata")));
        QVERIFY(ArchivedMediaReader::archivedMediaField(acquisition.path(), EvidenceId, StoredPath,
                                                        QStringLiteral("clip.mp4"), 1)
                    .isEmpty());
    }

    void refusedPathsAndNames_data()
    {
        QTest::addColumn<QString>("storedPath");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("parent folder")
            << QStringLiteral("Evidences/E-20261121-101530123UTC/../x/clip.mp4")
            << QStringLiteral("clip.mp4");
        QTest::newRow("colon") << QStringLiteral("Evidences/E-20261121-101530123UTC/c:clip.mp4")
                               << QStringLiteral("clip.mp4");
        QTest::newRow("folder case") << QStringLiteral("Evidences/e-20261121-101530123utc/video/"
                                                       "clip.mp4")
                                     << QStringLiteral("clip.mp4");
        // The path is the correct one here, so the refusal comes from comparing Clip.mp4 with the
        // recorded clip.mp4 with case respected.
        QTest::newRow("file name case") << StoredPath << QStringLiteral("Clip.mp4");
    }
    void refusedPathsAndNames()
    {
        QFETCH(QString, storedPath);
        QFETCH(QString, fileName);
        QTemporaryDir acquisition;
        writeJson(acquisition.filePath(StoredPath + QStringLiteral("-summary.json")),
                  summary(QStringLiteral("clip.mp4"), QStringLiteral("T"), QStringLiteral("U")));
        const ArchivedMediaInfo info = ArchivedMediaReader::readArchivedMediaInfo(
            acquisition.path(), EvidenceId, storedPath, fileName);
        QVERIFY(!info.found);
        QVERIFY(info.title.isEmpty());
    }

    void secureArchiveNameNeedsARecordedPassword_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("expected");
        QTest::newRow("recorded") << QStringLiteral("secret") << QStringLiteral("file.7Z");
        // The summary still names an archive in this row; without a password the reader returns an
        // empty name, yet found stays true.
        QTest::newRow("empty") << QString() << QString();
    }
    void secureArchiveNameNeedsARecordedPassword()
    {
        QFETCH(QString, password);
        QFETCH(QString, expected);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("file.7Z-summary.json"));
        writeJson(path, {{QStringLiteral("File information"),
                          QJsonObject{{QStringLiteral("File Name"), QStringLiteral("file.7Z")},
                                      {QStringLiteral("Secure Archive Name"),
                                       QStringLiteral("file.7Z")},
                                      {QStringLiteral("Archive Password"), password}}}});
        const ArchivedMediaInfo info = ArchivedMediaReader::readSummaryMediaInfo(
            path, folder.path(), QStringLiteral("file.7Z"));
        QVERIFY(info.found);
        QCOMPARE(info.secureArchiveName, expected);
    }

    void linkedSummaryIsNotRead()
    {
        QTemporaryDir folder;
        QTemporaryDir outside;
        const QString real = outside.filePath(QStringLiteral("s.json"));
        writeJson(real, summary(QStringLiteral("clip.mp4"), QStringLiteral("T"), QString()));
        const QString link = folder.filePath(QStringLiteral("s.json"));
        QVERIFY(QFile::link(real, link));
        // The link lies in the folder but is no regular file, and its target is regular but lies
        // elsewhere, so both are refused. The target passes once its own folder is given as the
        // root.
        QVERIFY(!ArchivedMediaReader::isRegularFileInside(link, folder.path()));
        QVERIFY(!ArchivedMediaReader::isRegularFileInside(real, folder.path()));
        QVERIFY(ArchivedMediaReader::isRegularFileInside(real, outside.path()));
        QVERIFY(!ArchivedMediaReader::readSummaryMediaInfo(link, folder.path(),
                                                           QStringLiteral("clip.mp4"))
                     .found);
    }

    void payloadRecordsFromTheModelWithoutDatabase()
    {
        Acquisition acquisition;
        QList<QObject *> all;
        const auto add = [&](const QString &uid, const QString &type, const QString &name) {
            auto *evidence = new Evidence(&acquisition);
            evidence->setUid(uid);
            evidence->setType(type);
            evidence->setFileName(name);
            all.append(evidence);
        };
        // Identifier and type are both in another case than the request and must still match. The
        // screenshot has the right identifier but the wrong type and is skipped, which leaves
        // a.mp4 and b.txt in list order.
        add(EvidenceId.toLower(), QStringLiteral("filedownloadaspartofevidence"),
            QStringLiteral("a.mp4"));
        add(EvidenceId, QStringLiteral("Screenshot"), QStringLiteral("shot.png"));
        add(EvidenceId, QStringLiteral("FileDownloadAsPartOfEvidence"), QStringLiteral("b.txt"));
        acquisition.setAllEvidences(all);
        const QList<VideoPayloadRecord> records = ArchivedMediaReader::readVideoPayloadRecords(
            &acquisition, EvidenceId, QStringLiteral("FileDownloadAsPartOfEvidence"));
        QCOMPARE(records.size(), 2);
        QCOMPARE(records.at(0).fileName, QStringLiteral("a.mp4"));
        QCOMPARE(records.at(1).fileName, QStringLiteral("b.txt"));
    }
};

// Runs with a QCoreApplication, so no display is needed; tests added here must not use fonts or
// painting.
QTEST_GUILESS_MAIN(TestArchivedMediaReader)
#include "tst_archivedmediareader.moc"
