#include "acquisitions/packaging/acquisitiondomaincache.h"

#include "testfiles.h"
#include "treedigests.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <unistd.h>

namespace {

const QLatin1String ChildMarker("--remove-domain-cache");

// Layouts of "temp" as a browser, or someone who wants files outside the
// acquisition removed, could leave it. "outside" is a folder beside the
// acquisition folder.
enum class Layout {
    NoTemp,
    TempWithoutDomain,
    DomainOnly,
    DomainBesideOtherFiles,
    TempLinkedOutside,
    TempDanglingLink,
    TempIsFile,
    DomainLinkedOutside,
    LinkInsideDomain,
    DanglingLinkInsideDomain,
};

struct Folders
{
    QString acquisition;
    QString outside;
    QString temp() const { return acquisition + QStringLiteral("/temp"); }
    QString domain() const { return temp() + QStringLiteral("/domain"); }
};

bool writeDomainData(const QString &domain)
{
    return putFile(domain + QStringLiteral("/site.example/whois.json"), "{}")
           && putFile(domain + QStringLiteral("/site.example/.hidden/robots.txt"), "User-agent")
           && putFile(domain + QStringLiteral("/sitemap.xml"), "<urlset/>");
}

bool lay(Layout layout, const Folders &f)
{
    if (!putFile(f.acquisition + QStringLiteral("/A-1-DB.sqlite"), "database")
        || !putFile(f.outside + QStringLiteral("/keep.txt"), "someone else's"))
        return false;
    switch (layout) {
    case Layout::NoTemp:
        return true;
    case Layout::TempWithoutDomain:
        return putFile(f.temp() + QStringLiteral("/note.txt"), "left");
    case Layout::DomainOnly:
        return writeDomainData(f.domain());
    case Layout::DomainBesideOtherFiles:
        return writeDomainData(f.domain()) && putFile(f.temp() + QStringLiteral("/.other"), "x");
    case Layout::TempLinkedOutside:
        return writeDomainData(f.outside + QStringLiteral("/domain"))
               && QFile::link(f.outside, f.temp());
    case Layout::TempDanglingLink:
        return QFile::link(f.acquisition + QStringLiteral("/gone"), f.temp());
    case Layout::TempIsFile:
        return putFile(f.temp(), "not a folder");
    case Layout::DomainLinkedOutside:
        return QDir().mkpath(f.temp()) && QFile::link(f.outside, f.domain());
    case Layout::LinkInsideDomain:
        return writeDomainData(f.domain())
               && QFile::link(f.outside, f.domain() + QStringLiteral("/site.example/up"));
    case Layout::DanglingLinkInsideDomain:
        return writeDomainData(f.domain())
               && QFile::link(f.outside + QStringLiteral("/none"),
                              f.domain() + QStringLiteral("/nowhere"));
    }
    return false;
}

} // namespace

Q_DECLARE_METATYPE(Layout)

// The removal of an acquisition's temporary domain data over real folders:
// what it removes, and that a link anywhere on the way leaves everything,
// inside the acquisition folder and beyond it, as it was.
class TestAcquisitionDomainCache : public QObject
{
    Q_OBJECT

private slots:
    void removesOnlyPlainData_data();
    void removesOnlyPlainData();
    void refusesMissingAcquisitionFolder();
    void refusesMountPoints_data();
    void refusesMountPoints();
};

void TestAcquisitionDomainCache::removesOnlyPlainData_data()
{
    QTest::addColumn<Layout>("layout");
    QTest::addColumn<bool>("removed");
    // The error with %1 for the entry it names, relative to the acquisition.
    QTest::addColumn<QString>("error");
    // What is left of "temp" afterwards when it was removed: "-" nothing.
    QTest::addColumn<QString>("tempAfter");

    QTest::newRow("no temp") << Layout::NoTemp << true << QString() << "-";
    QTest::newRow("temp without domain")
        << Layout::TempWithoutDomain << true << QString() << "note.txt";
    QTest::newRow("domain only: temp goes too") << Layout::DomainOnly << true << QString() << "-";
    QTest::newRow("other files keep temp")
        << Layout::DomainBesideOtherFiles << true << QString() << ".other";
    QTest::newRow("temp linked outside")
        << Layout::TempLinkedOutside << false << "Unsafe acquisition temporary directory: %1/temp"
        << QString();
    QTest::newRow("temp a dangling link")
        << Layout::TempDanglingLink << false << "Unsafe acquisition temporary directory: %1/temp"
        << QString();
    QTest::newRow("temp a file") << Layout::TempIsFile << false
                                 << "Unsafe acquisition temporary directory: %1/temp" << QString();
    QTest::newRow("domain linked outside")
        << Layout::DomainLinkedOutside << false
        << "Unsafe acquisition domain cache: %1/temp/domain" << QString();
    QTest::newRow("link inside domain")
        << Layout::LinkInsideDomain << false
        << "Refusing to remove linked cache entry: %1/temp/domain/site.example/up" << QString();
    QTest::newRow("dangling link inside domain")
        << Layout::DanglingLinkInsideDomain << false
        << "Refusing to remove linked cache entry: %1/temp/domain/nowhere" << QString();
}

void TestAcquisitionDomainCache::removesOnlyPlainData()
{
    QFETCH(Layout, layout);
    QFETCH(bool, removed);
    QFETCH(QString, error);
    QFETCH(QString, tempAfter);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const Folders f{dir.filePath(QStringLiteral("A-1")), dir.filePath(QStringLiteral("outside"))};
    QVERIFY(lay(layout, f));
    const QMap<QString, QString> outsideBefore = treeDigests(f.outside);
    const QMap<QString, QString> before = treeDigests(f.acquisition);
    QString reason = QStringLiteral("left from before");

    // A relative, unclean path names the same folder.
    QCOMPARE(AcquisitionDomainCache::remove(f.acquisition + QStringLiteral("/../A-1/."), &reason),
             removed);

    QCOMPARE(treeDigests(f.outside), outsideBefore);
    QCOMPARE(QFileInfo::exists(f.acquisition + QStringLiteral("/A-1-DB.sqlite")), true);
    if (!removed) {
        QCOMPARE(reason, error.arg(f.acquisition));
        QCOMPARE(treeDigests(f.acquisition), before);
        return;
    }
    QVERIFY2(reason.isEmpty(), qPrintable(reason));
    QVERIFY(!QFileInfo::exists(f.domain()));
    const QStringList left =
        QDir(f.temp()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    if (tempAfter == QLatin1String("-"))
        QVERIFY(!QFileInfo::exists(f.temp()));
    else
        QCOMPARE(left, QStringList{tempAfter});
}

void TestAcquisitionDomainCache::refusesMissingAcquisitionFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("real"));
    QVERIFY(QDir().mkpath(target + QStringLiteral("/temp/domain")));
    QVERIFY(QFile::link(target, dir.filePath(QStringLiteral("linked"))));
    for (const QString &folder :
         {dir.filePath(QStringLiteral("missing")), dir.filePath(QStringLiteral("linked"))}) {
        QString reason;
        QVERIFY(!AcquisitionDomainCache::remove(folder, &reason));
        QVERIFY2(!reason.isEmpty(), qPrintable(folder));
        // Null: the caller wants no reason.
        QVERIFY(!AcquisitionDomainCache::remove(folder, nullptr));
    }
    QVERIFY(QFileInfo(target + QStringLiteral("/temp/domain")).isDir());
}

// A file system mounted on the way (what comes nearest to a junction here):
// the removal runs in a child of this program inside a mount namespace of
// its own, where a tmpfs is mounted on the folder; nothing in it is removed.
void TestAcquisitionDomainCache::refusesMountPoints_data()
{
    QTest::addColumn<QString>("mounted");
    QTest::addColumn<QString>("error");
    QTest::newRow("temp") << "temp"
                          << "Unsafe acquisition temporary directory: %1/temp";
    QTest::newRow("domain") << "temp/domain"
                            << "Unsafe acquisition domain cache: %1/temp/domain";
    QTest::newRow("inside domain")
        << "temp/domain/site.example"
        << "Refusing to remove linked cache entry: %1/temp/domain/site.example";
}

void TestAcquisitionDomainCache::refusesMountPoints()
{
    QFETCH(QString, mounted);
    QFETCH(QString, error);
    if (::geteuid() != 0)
        QSKIP("mounting needs root");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString acquisition = dir.filePath(QStringLiteral("A-1"));
    QVERIFY(writeDomainData(acquisition + QStringLiteral("/temp/domain")));
    const QString mountPoint = acquisition + '/' + mounted;
    const QMap<QString, QString> before = treeDigests(acquisition);
    // The child writes a file into the mounted file system, removes, and says
    // what it was told and whether the file is still there.
    const QString script =
        QStringLiteral("mount -t tmpfs none \"$1\" && echo kept > \"$1/in-mount\" && "
                       "\"$2\" %1 \"$3\" && test -f \"$1/in-mount\" && echo file-kept")
            .arg(ChildMarker);
    QProcess child;
    child.start(QStringLiteral("unshare"),
                {QStringLiteral("--mount"), QStringLiteral("--propagation"),
                 QStringLiteral("private"), QStringLiteral("sh"), QStringLiteral("-c"), script,
                 QStringLiteral("sh"), mountPoint, QCoreApplication::applicationFilePath(),
                 acquisition});
    QVERIFY(child.waitForFinished(30000));
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    if (output.isEmpty() && child.readAllStandardError().contains("unshare"))
        QSKIP("no mount namespace here");
    QCOMPARE(output, QStringLiteral("refused: ") + error.arg(acquisition) + "\nfile-kept\n");
    // Under the mount, as this process sees it, everything stayed.
    QCOMPARE(treeDigests(acquisition), before);
}

int main(int argc, char **argv)
{
    // The child of refusesMountPoints: one removal, its answer on standard output.
    if (argc == 3 && QLatin1String(argv[1]) == ChildMarker) {
        QString error;
        const bool removed =
            AcquisitionDomainCache::remove(QString::fromLocal8Bit(argv[2]), &error);
        std::printf("%s\n", qPrintable(removed ? QStringLiteral("removed")
                                               : QStringLiteral("refused: ") + error));
        return 0;
    }
    QCoreApplication app(argc, argv);
    TestAcquisitionDomainCache test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_acquisitiondomaincache.moc"
