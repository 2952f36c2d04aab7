/*
 * Builds one small acquisition folder per row and asks secureArchiveOriginalName for the archive's
 * original name. The row supplies the facts for the JSON summary beside the archive and a layout
 * word that says how the files on disk depart from the normal case. An expected empty string means
 * the file is not recognised as a secure archive.
 */
#include "review/files/securearchivename.h"

#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString Stored = QStringLiteral("20261217-090500000UTC-report.7z");

QJsonObject information(const QString &fileName, const QString &secureName,
                        const QString &original)
{
    // A null secure name leaves the key out altogether, which is how the plain 7z download row
    // differs from the row with another secure name.
    QJsonObject result{{"File Name", fileName}, {"Original File Name", original}};
    if (!secureName.isNull())
        result.insert(QStringLiteral("Secure Archive Name"), secureName);
    return result;
}

} // namespace

// Which files of a reviewed acquisition are secure download archives, and
// their original names.
class TestSecureArchiveName : public QObject
{
    Q_OBJECT

private slots:
    void recognition_data();
    void recognition();
};

void TestSecureArchiveName::recognition_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QJsonObject>("facts");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("original");
    const QJsonObject secure = information(Stored, Stored, "report.pdf");
    QTest::newRow("secure archive") << Stored << secure << "plain" << "report.pdf";
    // File name, facts and suffix agree in upper case here, so the row tests the suffix comparison
    // alone.
    const QString upper = QStringLiteral("20261217-090500000UTC-report.7Z");
    QTest::newRow("suffix in upper case")
        << upper << information(upper, upper, "report.pdf") << "plain" << "report.pdf";
    QTest::newRow("plain 7z download") << Stored << information(Stored, QString(), "a.7z")
                                       << "plain" << "";
    QTest::newRow("other secure name") << Stored << information(Stored, "other.7z", "a.pdf")
                                       << "plain" << "";
    QTest::newRow("other file name") << Stored << information("other.7z", Stored, "a.pdf")
                                     << "plain" << "";
    QTest::newRow("empty original name") << Stored << information(Stored, Stored, "") << "plain"
                                         << "";
    const QString zip = QStringLiteral("20261217-090500000UTC-report.zip");
    QTest::newRow("not a 7z suffix") << zip << information(zip, zip, "a.pdf") << "plain" << "";
    QTest::newRow("archive is a link") << Stored << secure << "archive link" << "";
    QTest::newRow("summary is a link") << Stored << secure << "summary link" << "";
    QTest::newRow("no summary") << Stored << secure << "no summary" << "";
    QTest::newRow("malformed summary") << Stored << secure << "malformed" << "";
    QTest::newRow("archive is a folder") << Stored << secure << "folder" << "";
    QTest::newRow("archive outside the root") << Stored << secure << "outside" << "";
}

void TestSecureArchiveName::recognition()
{
    QFETCH(QString, name);
    QFETCH(QJsonObject, facts);
    QFETCH(QString, layout);
    QFETCH(QString, original);
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("A-1"));
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere/"));
    // Both alternatives end in a slash because the name is appended directly. The summary path
    // derives from the archive path, so the outside layout moves both files and changes nothing
    // but their place.
    const QString folder = (layout == "outside" ? elsewhere : root + "/Evidences/");
    const QString archive = folder + name;
    const QString summary = archive + QStringLiteral("-summary.json");
    QVERIFY(QDir().mkpath(root + "/Evidences") && QDir().mkpath(elsewhere));
    const QByteArray json = QJsonDocument(QJsonObject{{"File information", facts}}).toJson();
    // Links and the folder are made before the ordinary files. QFileInfo::exists follows a link to
    // its existing target, so the later steps find the path taken and don't write through it.
    if (layout == "archive link" || layout == "summary link") {
        const bool archiveLink = layout == "archive link";
        QVERIFY(putFile(elsewhere + "target", archiveLink ? QByteArray("7z") : json));
        QVERIFY(QFile::link(elsewhere + "target", archiveLink ? archive : summary));
    }
    if (layout == "folder")
        QVERIFY(QDir().mkpath(archive));
    if (!QFileInfo::exists(archive))
        QVERIFY(putFile(archive, "7z bytes"));
    // Half of the JSON text leaves its objects unclosed, so it can't be parsed.
    if (layout == "malformed")
        QVERIFY(putFile(summary, json.left(json.size() / 2)));
    else if (layout != "no summary" && !QFileInfo::exists(summary))
        QVERIFY(putFile(summary, json));
    QCOMPARE(secureArchiveOriginalName(archive, root), original);
    // An empty archive path is asked for in every row and must give an empty name whatever the
    // layout.
    QVERIFY(secureArchiveOriginalName(QString(), root).isEmpty());
}

QTEST_GUILESS_MAIN(TestSecureArchiveName)
#include "tst_securearchivename.moc"
