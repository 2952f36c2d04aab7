#include "acquisitions/launch/freshstoragereservation.h"

#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString Id = QStringLiteral("A-20261230-221500000UTC");

} // namespace

// The fresh folder of a screen acquisition: made only where nothing stands,
// in a real case folder, for a plain identifier; removed only while it is
// still that folder.
class TestFreshStorageReservation : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void reserveRecordsTheNewFolder();
    void reserveRefuses_data();
    void reserveRefuses();
    void removeReserved_data();
    void removeReserved();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

// case/ the case folder, case-link a link to it, a-file a plain file.
void TestFreshStorageReservation::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir().mkpath(path("case")));
    QVERIFY(QFile::link(path("case"), path("case-link")));
    QVERIFY(putFile(path("a-file"), "x"));
}

void TestFreshStorageReservation::reserveRecordsTheNewFolder()
{
    FreshStorageReservation reservation;
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    // Through "." the passed path is not canonical; the folder is named canonically.
    const QString passed = path("case/../case");
    QVERIFY(reservation.reserve(passed, Id));
    QCOMPARE(reservation.caseDirectory(), QFileInfo(passed).absoluteFilePath());
    QCOMPARE(reservation.canonicalCaseDirectory(), QFileInfo(path("case")).canonicalFilePath());
    QCOMPARE(reservation.acquisitionDirectory(), reservation.canonicalCaseDirectory() + '/' + Id);
    QVERIFY(QFileInfo(reservation.acquisitionDirectory()).isDir());
    if (reservation.birthTime().isValid()) {
        QVERIFY(reservation.birthTime() >= before);
        QVERIFY(reservation.birthTime() <= QDateTime::currentDateTimeUtc().addSecs(1));
    }
    // At most once per reservation, even for another identifier.
    QVERIFY(!reservation.reserve(path("case"), QStringLiteral("A-other")));
    QVERIFY(!QFileInfo::exists(path("case/A-other")));
}

void TestFreshStorageReservation::reserveRefuses_data()
{
    QTest::addColumn<QString>("caseDirectory");
    QTest::addColumn<QString>("identifier");
    QTest::newRow("the folder exists") << "case" << Id;
    QTest::newRow("case folder missing") << "none" << Id;
    QTest::newRow("case folder a link") << "case-link" << Id;
    QTest::newRow("case folder a file") << "a-file" << Id;
    QTest::newRow("no A- prefix") << "case" << "B-20261230";
    QTest::newRow("lower-case prefix") << "case" << "a-20261230";
    QTest::newRow("prefix only") << "case" << "A-";
    QTest::newRow("slash") << "case" << "A-1/x";
    QTest::newRow("dot-dot") << "case" << "A-../../x";
    QTest::newRow("blank") << "case" << "A-1 2";
    QTest::newRow("trailing line feed") << "case" << "A-1\n";
    QTest::newRow("non-ASCII letter") << "case" << "A-ü";
}

void TestFreshStorageReservation::reserveRefuses()
{
    QFETCH(QString, caseDirectory);
    QFETCH(QString, identifier);
    // An earlier acquisition's folder with its data.
    QVERIFY(putFile(path("case/" + Id + "/evidence.bin"), "earlier"));
    const QStringList before = QDir(path("case")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    FreshStorageReservation reservation;
    QVERIFY(!reservation.reserve(path(caseDirectory), identifier));
    QCOMPARE(reservation.acquisitionDirectory(), QString());
    QCOMPARE(QDir(path("case")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    QCOMPARE(readFile(path("case/" + Id + "/evidence.bin")), QByteArray("earlier"));
    QVERIFY(!QFileInfo::exists(path("x")));
    // A refused reservation may still be made afterwards.
    QVERIFY(reservation.reserve(path("case"), QStringLiteral("A-fresh")));
}

void TestFreshStorageReservation::removeReserved_data()
{
    QTest::addColumn<QString>("change"); // what happens after the reservation
    QTest::addColumn<bool>("removed");   // removeReserved's answer
    QTest::addColumn<bool>("folderLeft"); // something still stands at the folder's name
    QTest::newRow("unchanged, with contents") << "fill" << true << false;
    QTest::newRow("already gone") << "delete" << true << false;
    QTest::newRow("recreated") << "recreate" << false << true;
    QTest::newRow("replaced by a file") << "file" << false << true;
    QTest::newRow("replaced by a link") << "link" << false << true;
    QTest::newRow("case folder became a link") << "case-link" << false << true;
}

void TestFreshStorageReservation::removeReserved()
{
    QFETCH(QString, change);
    QFETCH(bool, removed);
    QFETCH(bool, folderLeft);
    FreshStorageReservation reservation;
    QVERIFY(reservation.reserve(path("case"), Id));
    const QString folder = reservation.acquisitionDirectory();
    if (change == "recreate" && !reservation.birthTime().isValid())
        QSKIP("This file system keeps no birth times");
    if (change == "fill") {
        QVERIFY(putFile(folder + "/sub/a.bin", "a"));
    } else if (change == "delete" || change == "recreate" || change == "file"
               || change == "link") {
        QVERIFY(QDir(folder).removeRecursively());
        if (change == "recreate")
            QVERIFY(QDir().mkdir(folder));
        if (change == "file")
            QVERIFY(putFile(folder, "someone else's"));
        if (change == "link")
            QVERIFY(QFile::link(path("a-file"), folder));
    } else if (change == "case-link") {
        // The case folder moved away and a link to it took its place.
        QVERIFY(QDir().rename(path("case"), path("moved")));
        QVERIFY(QFile::link(path("moved"), path("case")));
    }
    QCOMPARE(reservation.removeReserved(), removed);
    QCOMPARE(QFileInfo(folder).exists() || QFileInfo(folder).isSymLink(), folderLeft);
    QCOMPARE(reservation.acquisitionDirectory().isEmpty(), removed);
    QCOMPARE(readFile(path("a-file")), QByteArray("x"));
    if (change == "case-link")
        QVERIFY(QFileInfo::exists(path("moved/" + Id)));
    // Once removed, nothing is reserved any more.
    if (removed)
        QVERIFY(reservation.removeReserved());
}

QTEST_GUILESS_MAIN(TestFreshStorageReservation)
#include "tst_freshstoragereservation.moc"
