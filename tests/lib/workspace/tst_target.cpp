#include "foundation/filesystemutil.h"
#include "foundation/systemvars.h"
#include "workspace/target.h"

#include "folderstate.h"
#include "metaobjectlisting.h"
#include "sqlite3program.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const char DomainName[] = "example.domain";

QStringList storedIndicators(const QString &path)
{
    return runSqlite3(path, QStringLiteral("SELECT value FROM indicator ORDER BY value;"));
}

void expectRefusedIdentifier()
{
    QTest::ignoreMessage(QtWarningMsg,
                         "Target::init refused an identifier that is not a plain file name");
}

} // namespace

class TestTarget : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void publishedInterface();
    void initOpensTheTargetsOwnFile();
    void initLoadsStoredIndicatorsSilently();
    void deInitRemovesTheFileAndKeepsTheList();
    void indicatorCaseRules();
    void setIndicatorsLeavesTheFileAlone();
    void setSuffixNotifiesOnChange();
    void unsafeIdentifierTouchesNoFile_data();
    void unsafeIdentifierTouchesNoFile();
    void withoutDatabaseOnlyTheListChanges();

private:
    QString targetFolder() const;

    std::unique_ptr<QTemporaryDir> m_appData;
};

void TestTarget::init()
{
    m_appData = std::make_unique<QTemporaryDir>();
    QVERIFY(m_appData->isValid());
    FileSystemUtil::AppDataDir = m_appData->path();
    SystemVars::GetInstance()->domainName = QString::fromLatin1(DomainName);
}

void TestTarget::cleanup()
{
    m_appData.reset();
}

QString TestTarget::targetFolder() const
{
    return m_appData->filePath(QString::fromLatin1(DomainName) + QStringLiteral("/t"));
}

void TestTarget::publishedInterface()
{
    const QMetaObject &meta = Target::staticMetaObject;
    QCOMPARE(ownMethodSignatures(meta),
             (QStringList{"suffixChanged()", "indicatorsChanged()", "containsIndicator(QString)",
                          "addIndicator(QString)", "deleteIndicator(QString)"}));
    QCOMPARE(ownPropertyNames(meta), (QStringList{"suffix", "indicators"}));
    QVERIFY(meta.property(meta.indexOfProperty("indicators")).isWritable());
    QVERIFY(meta.property(meta.indexOfProperty("suffix")).isWritable());
}

void TestTarget::initOpensTheTargetsOwnFile()
{
    Target target;
    target.setId(QStringLiteral("{target-1}"));
    target.init();
    const QString path = targetFolder() + QStringLiteral("/{target-1}.sqlite");
    QCOMPARE(target.databasePath(), path);
    QVERIFY(QFile::exists(path));
    bool ok = false;
    runSqlite3(path, QStringLiteral("SELECT count(*) FROM indicator;"), &ok);
    QVERIFY(ok);
}

void TestTarget::initLoadsStoredIndicatorsSilently()
{
    {
        Target writer;
        writer.setId(QStringLiteral("t1"));
        writer.init();
        writer.addIndicator(QStringLiteral("first"));
        writer.addIndicator(QStringLiteral("second"));
    }
    Target reader;
    reader.setId(QStringLiteral("t1"));
    QSignalSpy spy(&reader, &Target::indicatorsChanged);
    reader.init();
    QCOMPARE(reader.indicators(), (QStringList{"first", "second"}));
    QCOMPARE(spy.count(), 0);
}

void TestTarget::deInitRemovesTheFileAndKeepsTheList()
{
    Target target;
    target.setId(QStringLiteral("t2"));
    target.init();
    target.addIndicator(QStringLiteral("kept"));
    const QString path = target.databasePath();
    QVERIFY(QFile::exists(path));

    target.deInit();
    QVERIFY(!QFile::exists(path));
    QCOMPARE(target.indicators(), QStringList{"kept"});
    // A second one has nothing left to remove.
    target.deInit();
}

// The list holds lower-case texts; deleting compares the text as given.
void TestTarget::indicatorCaseRules()
{
    Target target;
    target.setId(QStringLiteral("t3"));
    target.init();
    const QString path = target.databasePath();
    QSignalSpy spy(&target, &Target::indicatorsChanged);

    target.addIndicator(QStringLiteral("Blue Harbor"));
    QCOMPARE(target.indicators(), QStringList{"blue harbor"});
    QCOMPARE(storedIndicators(path), QStringList{"blue harbor"});
    QCOMPARE(spy.count(), 1);

    QVERIFY(QMetaObject::invokeMethod(&target, "addIndicator",
                                      Q_ARG(QString, QStringLiteral("BLUE harbor"))));
    QCOMPARE(target.indicators(), QStringList{"blue harbor"});
    QCOMPARE(spy.count(), 1);
    QVERIFY(target.containsIndicator(QStringLiteral("BLUE HARBOR")));
    QVERIFY(!target.containsIndicator(QStringLiteral("harbor")));

    target.deleteIndicator(QStringLiteral("Blue Harbor"));
    QCOMPARE(target.indicators(), QStringList{"blue harbor"});
    QCOMPARE(storedIndicators(path), QStringList{"blue harbor"});
    QCOMPARE(spy.count(), 2);

    target.deleteIndicator(QStringLiteral("blue harbor"));
    QVERIFY(target.indicators().isEmpty());
    QVERIFY(storedIndicators(path).isEmpty());
    QCOMPARE(spy.count(), 3);
}

void TestTarget::setIndicatorsLeavesTheFileAlone()
{
    Target target;
    target.setId(QStringLiteral("t4"));
    target.init();
    QSignalSpy spy(&target, &Target::indicatorsChanged);
    QVERIFY(target.setProperty("indicators", QStringList{"a", "b"}));
    target.setIndicators({"a", "b"});
    QCOMPARE(spy.count(), 1);
    target.setIndicators({"b", "a"});
    QCOMPARE(spy.count(), 2);
    QVERIFY(storedIndicators(target.databasePath()).isEmpty());
}

void TestTarget::setSuffixNotifiesOnChange()
{
    Target target;
    QSignalSpy spy(&target, &Target::suffixChanged);
    target.setSuffix(QString());
    QCOMPARE(spy.count(), 0);
    QVERIFY(target.setProperty("suffix", QStringLiteral("Ltd")));
    target.setSuffix(QStringLiteral("Ltd"));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(target.suffix(), QStringLiteral("Ltd"));
}

void TestTarget::unsafeIdentifierTouchesNoFile_data()
{
    QTest::addColumn<QString>("id");
    QTest::newRow("empty") << QString();
    QTest::newRow("dot") << QStringLiteral(".");
    QTest::newRow("dot dot") << QStringLiteral("..");
    QTest::newRow("parent") << QStringLiteral("../outside");
    QTest::newRow("two levels up") << QStringLiteral("../../victim");
    QTest::newRow("sub-folder") << QStringLiteral("sub/inner");
    QTest::newRow("absolute") << QStringLiteral("/tmp/absolute");
    QTest::newRow("backslash") << QStringLiteral("a\\b");
}

// The identifier comes from stored data; the file it would name, were it used
// as a path, is in place beforehand and must come out untouched. All of them
// lie inside the temporary application-data folder.
void TestTarget::unsafeIdentifierTouchesNoFile()
{
    QFETCH(QString, id);
    const QString wouldBe =
        QDir::cleanPath(targetFolder() + QLatin1Char('/') + id + QStringLiteral(".sqlite"));
    QVERIFY(QDir().mkpath(QFileInfo(wouldBe).absolutePath()));
    QFile sentinel(wouldBe);
    QVERIFY(sentinel.open(QIODevice::WriteOnly));
    sentinel.write("sentinel");
    sentinel.close();
    const QMap<QString, QByteArray> before = filesBelow(m_appData->path());

    Target target;
    target.setId(id);
    QSignalSpy spy(&target, &Target::indicatorsChanged);
    expectRefusedIdentifier();
    target.init();
    QVERIFY(target.databasePath().isEmpty());
    target.addIndicator(QStringLiteral("Name"));
    target.deleteIndicator(QStringLiteral("other"));
    QCOMPARE(target.indicators(), QStringList{"name"});
    QCOMPARE(spy.count(), 2);
    target.deInit();

    QCOMPARE(filesBelow(m_appData->path()), before);
}

void TestTarget::withoutDatabaseOnlyTheListChanges()
{
    Target target;
    target.setId(QStringLiteral("t5"));
    target.addIndicator(QStringLiteral("x"));
    target.deleteIndicator(QStringLiteral("y"));
    QCOMPARE(target.indicators(), QStringList{"x"});
    target.deInit();
    QVERIFY(filesBelow(m_appData->path()).isEmpty());
}

QTEST_GUILESS_MAIN(TestTarget)
#include "tst_target.moc"
