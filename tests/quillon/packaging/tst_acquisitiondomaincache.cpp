/*
 * Runs AcquisitionDomainCache::remove on real folders and compares the file trees before and
 * after. Each data row names a layout, which lay builds in a new temporary directory as an
 * acquisition folder with a second folder beside it. The call must then either remove the domain
 * data and leave an empty reason, or refuse, name the offending entry and change nothing. A
 * separate test covers an acquisition folder that is missing or is itself a link.
 */
#include "packaging/acquisitiondomaincache.h"

#include "testfiles.h"
#include "treedigests.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Layouts of "temp" as a browser, or someone who wants files outside the
// acquisition removed, could leave it. "outside" is a folder beside the
// acquisition folder.
enum class Layout {
    NoTemp,
    TempWithoutDomain,
    DomainOnly,
    DomainBesideOtherFiles,
    TempLinkedOutside,
    // QFileInfo::exists is false for a link without a target, so a check by existence alone would
    // take this for a missing "temp".
    TempDanglingLink,
    TempIsFile,
    DomainLinkedOutside,
    LinkInsideDomain,
    DanglingLinkInsideDomain,
};

// Paths only, nothing is created here. Layouts and checks both derive "temp" and "domain" from the
// acquisition folder, so they cannot disagree about the place.
struct Folders
{
    QString acquisition;
    QString outside;
    QString temp() const { return acquisition + QStringLiteral("/temp"); }
    QString domain() const { return temp() + QStringLiteral("/domain"); }
};

// Data at several depths, with a hidden folder among it: a removal that does not descend, or lists
// without hidden entries, leaves something behind and cannot delete the folder.
bool writeDomainData(const QString &domain)
{
    return putFile(domain + QStringLiteral("/site.example/whois.json"), "{}")
           && putFile(domain + QStringLiteral("/site.example/.hidden/robots.txt"), "User-agent")
           && putFile(domain + QStringLiteral("/sitemap.xml"), "<urlset/>");
}

// Builds the layout and returns false as soon as a step fails, so that a half-built layout is not
// tested.
bool lay(Layout layout, const Folders &f)
{
    // Every layout gets these two files. Both folders therefore exist even without "temp", and
    // each holds something whose loss would show.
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
        // The domain data lies in the outside folder and "temp" links to it, so a removal that
        // follows the link would delete files there. QFile::link takes the target first and needs
        // the link's own name to be free, so nothing is put under "temp" before.
        return writeDomainData(f.outside + QStringLiteral("/domain"))
               && QFile::link(f.outside, f.temp());
    case Layout::TempDanglingLink:
        return QFile::link(f.acquisition + QStringLiteral("/gone"), f.temp());
    case Layout::TempIsFile:
        return putFile(f.temp(), "not a folder");
    case Layout::DomainLinkedOutside:
        // Here "temp" is a real folder and only "domain" is the link, so looking at "temp" alone
        // does not find it.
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

// Lets QtTest carry a Layout in a data column; the macro has to stand outside any namespace.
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
};

void TestAcquisitionDomainCache::removesOnlyPlainData_data()
{
    QTest::addColumn<Layout>("layout");
    QTest::addColumn<bool>("removed");
    // The error with %1 for the entry it names, relative to the acquisition.
    QTest::addColumn<QString>("error");
    // What is left of "temp" afterwards when it was removed: "-" nothing.
    QTest::addColumn<QString>("tempAfter");

    // Nothing to remove counts as success, not as an error.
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
    // A file in the place of the folder is refused and kept, not deleted.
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
    // Filled beforehand, so the check for an empty reason passes only if a successful call clears
    // it.
    QString reason = QStringLiteral("left from before");

    // A relative, unclean path names the same folder.
    QCOMPARE(AcquisitionDomainCache::remove(f.acquisition + QStringLiteral("/../A-1/."), &reason),
             removed);

    // Holds for both outcomes: neither success nor refusal may touch the folder beside the
    // acquisition.
    QCOMPARE(treeDigests(f.outside), outsideBefore);
    QCOMPARE(QFileInfo::exists(f.acquisition + QStringLiteral("/A-1-DB.sqlite")), true);
    if (!removed) {
        // The reason must name the cleaned path: the call was given ".../A-1/../A-1/.", the
        // message says ".../A-1/temp".
        QCOMPARE(reason, error.arg(f.acquisition));
        // For a link deep inside "domain" this means that the whole tree is examined before the
        // first deletion; deleting on the way down could lose sitemap.xml before "site.example/up"
        // is found.
        QCOMPARE(treeDigests(f.acquisition), before);
        return;
    }
    QVERIFY2(reason.isEmpty(), qPrintable(reason));
    QVERIFY(!QFileInfo::exists(f.domain()));
    // Without the Hidden flag ".other" would not be listed and its row would fail.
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
    // "missing" is never created; "linked" leads to a real folder with domain data that would be
    // removed if the link were followed.
    for (const QString &folder :
         {dir.filePath(QStringLiteral("missing")), dir.filePath(QStringLiteral("linked"))}) {
        QString reason;
        QVERIFY(!AcquisitionDomainCache::remove(folder, &reason));
        QVERIFY2(!reason.isEmpty(), qPrintable(folder));
        // Null: the caller wants no reason.
        QVERIFY(!AcquisitionDomainCache::remove(folder, nullptr));
    }
    // Still there after both calls through the link, the one with a reason and the one without.
    QVERIFY(QFileInfo(target + QStringLiteral("/temp/domain")).isDir());
}

QTEST_GUILESS_MAIN(TestAcquisitionDomainCache)
#include "tst_acquisitiondomaincache.moc"
