#include "database/case.h"
#include "foundation/timestamp.h"
#include "session/acquisition.h"
#include "session/fileinfo.h"
#include "session/identifiers.h"

#include <QMetaProperty>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <vector>

namespace {

// A spy on the notify signal of the named property.
std::unique_ptr<QSignalSpy> notifySpy(Case &item, const char *property)
{
    const QMetaObject *meta = item.metaObject();
    const QMetaProperty metaProperty = meta->property(meta->indexOfProperty(property));
    return std::make_unique<QSignalSpy>(&item, metaProperty.notifySignal());
}

} // namespace

class TestCase : public QObject
{
    Q_OBJECT

private slots:
    void newCaseDefaults();
    void publishedInterface();
    void valueSetters_data();
    void valueSetters();
    void dateSetters();
    void derivedTextsIgnoreWrites();
    void batchUrls_data();
    void batchUrls();
    void closureDateIsSilent();
    void archiveAndSummaryAlwaysNotify();
    void tillDate();
    void acquisitionList();
    void withoutDatabase();
};

void TestCase::newCaseDefaults()
{
    const QDateTime before = QDateTime::currentDateTimeUtc();
    Case item;
    const QDateTime after = QDateTime::currentDateTimeUtc();

    QVERIFY(Identifiers::isIdentifier(item.internalId(), QStringLiteral("C-")));
    QCOMPARE(item.internalName(), item.internalId());
    QCOMPARE(item.externalName(), item.internalId());
    QCOMPARE(item.owner(), QStringLiteral("<<Unknown>>"));
    QCOMPARE(item.state(), QStringLiteral("Open"));
    QVERIFY(item.description().isEmpty());
    QVERIFY(item.externalId().isEmpty());
    QCOMPARE(item.creationDate().timeSpec(), Qt::UTC);
    QVERIFY(item.creationDate() >= before && item.creationDate() <= after);
    QVERIFY(!item.closureDate().isValid());
    QVERIFY(!item.batch() && !item.canContinueBatch() && !item.doOnlineReports());
    QVERIFY(!item.dumpImages() && !item.dumpVideo());
    QVERIFY(!item.archive() && !item.summary());
    QVERIFY(item.acquisitions().isEmpty());
    QVERIFY(item.acquisitionDirectories().isEmpty());
    QCOMPARE(item.creationDateString(), TimeStamp::ForGrid(item.creationDate()));
}

// QML binds by these names and the views connect to these signals.
void TestCase::publishedInterface()
{
    const QStringList properties = {
        "summary", "archive", "internalId", "externalId", "internalName", "externalName",
        "description", "owner", "creationDateString", "state", "doOnlineReports", "batch",
        "dumpImages", "dumpVideo", "canContinueBatch", "batchUrls", "lastEditString",
        "tillDate"};
    const QStringList notifiers = {
        "summaryChanged", "archiveChanged", "internalIdChanged", "externalIdChanged",
        "internalNameChanged", "externalNameChanged", "descriptionChanged", "ownerChanged",
        "creationDateChanged", "stateChanged", "doOnlineReportsChanged", "batchChanged",
        "dumpImagesChanged", "dumpVideoChanged", "canContinueBatchChanged", "batchUrlsChanged",
        "lastEditChanged", "tillDateChanged"};
    const QStringList signalNames = {
        "acquisitionsChanged", "internalIdChanged", "externalIdChanged", "dumpVideoChanged",
        "canContinueBatchChanged", "internalNameChanged", "externalNameChanged",
        "descriptionChanged", "ownerChanged", "creationDateChanged", "stateChanged",
        "archiveChanged", "lastEditChanged", "tillDateChanged", "summaryChanged",
        "doOnlineReportsChanged", "batchUrlsChanged", "batchChanged", "dumpImagesChanged"};

    const QMetaObject &meta = Case::staticMetaObject;
    QCOMPARE(meta.propertyCount() - meta.propertyOffset(), properties.size());
    for (int i = 0; i < properties.size(); ++i) {
        const QMetaProperty property = meta.property(meta.propertyOffset() + i);
        QCOMPARE(QString::fromLatin1(property.name()), properties.at(i));
        QVERIFY(property.isWritable());
        QCOMPARE(QString::fromLatin1(property.notifySignal().name()), notifiers.at(i));
    }
    QCOMPARE(meta.methodCount() - meta.methodOffset(), signalNames.size());
    for (int i = 0; i < signalNames.size(); ++i) {
        const QMetaMethod method = meta.method(meta.methodOffset() + i);
        QCOMPARE(method.methodType(), QMetaMethod::Signal);
        QCOMPARE(QString::fromLatin1(method.name()), signalNames.at(i));
    }
}

void TestCase::valueSetters_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("value");

    QTest::newRow("internalId") << QByteArray("internalId") << QVariant("C-1");
    QTest::newRow("externalId") << QByteArray("externalId") << QVariant("EXT/42");
    QTest::newRow("internalName") << QByteArray("internalName") << QVariant("inner");
    QTest::newRow("externalName") << QByteArray("externalName") << QVariant("outer");
    QTest::newRow("description") << QByteArray("description") << QVariant("text");
    QTest::newRow("owner") << QByteArray("owner") << QVariant("Ada");
    QTest::newRow("state") << QByteArray("state") << QVariant("Closed");
    QTest::newRow("batch") << QByteArray("batch") << QVariant(true);
    QTest::newRow("dumpImages") << QByteArray("dumpImages") << QVariant(true);
    QTest::newRow("dumpVideo") << QByteArray("dumpVideo") << QVariant(true);
    QTest::newRow("doOnlineReports") << QByteArray("doOnlineReports") << QVariant(true);
    QTest::newRow("canContinueBatch") << QByteArray("canContinueBatch") << QVariant(true);
}

// Written twice through the meta-object, as QML does: one notification.
void TestCase::valueSetters()
{
    QFETCH(QByteArray, property);
    QFETCH(QVariant, value);
    Case item;
    auto spy = notifySpy(item, property.constData());

    QVERIFY(item.setProperty(property.constData(), value));
    QVERIFY(item.setProperty(property.constData(), value));

    QCOMPARE(item.property(property.constData()), value);
    QCOMPARE(spy->count(), 1);
}

void TestCase::dateSetters()
{
    Case item;
    QSignalSpy created(&item, &Case::creationDateChanged);
    QSignalSpy edited(&item, &Case::lastEditChanged);
    const QDateTime when(QDate(2024, 3, 1), QTime(12, 30, 15, 250), Qt::UTC);

    item.setCreationDate(when);
    item.setCreationDate(when);
    item.setLastEdit(when);
    item.setLastEdit(when);

    QCOMPARE(created.count(), 1);
    QCOMPARE(edited.count(), 1);
    QCOMPARE(item.creationDate(), when);
    QCOMPARE(item.lastEdit(), when);
    QCOMPARE(item.creationDateString(), TimeStamp::ForGrid(when));
    QCOMPARE(item.lastEditString(), TimeStamp::ForGrid(when));
}

void TestCase::derivedTextsIgnoreWrites()
{
    Case item;
    item.setLastEdit(QDateTime(QDate(2024, 3, 1), QTime(8, 0), Qt::UTC));
    QSignalSpy created(&item, &Case::creationDateChanged);
    QSignalSpy edited(&item, &Case::lastEditChanged);
    QSignalSpy till(&item, &Case::tillDateChanged);
    const QString creation = item.creationDateString();
    const QString lastEdit = item.lastEditString();

    for (const char *name : {"creationDateString", "lastEditString", "tillDate"})
        item.setProperty(name, QStringLiteral("2000-01-01"));

    QCOMPARE(item.creationDateString(), creation);
    QCOMPARE(item.lastEditString(), lastEdit);
    QVERIFY(item.tillDate().isEmpty());
    QCOMPARE(created.count() + edited.count() + till.count(), 0);
}

void TestCase::batchUrls_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("canContinue");
    QTest::addColumn<int>("continueSignals");
    QTest::addColumn<int>("urlSignals");

    QTest::newRow("all done") << "" << "+a\n+b" << false << 0 << 1;
    QTest::newRow("second open") << "" << "+a\nb" << true << 1 << 1;
    QTest::newRow("both open, one signal") << "" << "a\nb" << true << 1 << 1;
    QTest::newRow("empty last line is open") << "" << "+a\n" << true << 1 << 1;
    QTest::newRow("one done line") << "" << "+a" << false << 0 << 1;
    QTest::newRow("empty text is one open line") << "+a" << "" << true << 1 << 1;
    QTest::newRow("open to done") << "a" << "+a" << false << 1 << 1;
    QTest::newRow("open to open clears then sets") << "a" << "b" << true << 2 << 1;
    QTest::newRow("same text") << "a\nb" << "a\nb" << true << 0 << 0;
    QTest::newRow("carriage returns stay in the line") << "" << "+a\r\n+b" << false << 0 << 1;
}

void TestCase::batchUrls()
{
    QFETCH(QString, before);
    QFETCH(QString, text);
    QFETCH(bool, canContinue);
    QFETCH(int, continueSignals);
    QFETCH(int, urlSignals);
    Case item;
    item.setBatchUrls(before);
    QSignalSpy continued(&item, &Case::canContinueBatchChanged);
    QSignalSpy urls(&item, &Case::batchUrlsChanged);

    item.setBatchUrls(text);

    QCOMPARE(item.batchUrls(), text);
    QCOMPARE(item.canContinueBatch(), canContinue);
    QCOMPARE(continued.count(), continueSignals);
    QCOMPARE(urls.count(), urlSignals);
}

void TestCase::closureDateIsSilent()
{
    Case item;
    const QDateTime when(QDate(2024, 5, 2), QTime(9, 0), Qt::UTC);
    const QMetaObject &meta = Case::staticMetaObject;
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
        spies.push_back(std::make_unique<QSignalSpy>(&item, meta.method(i)));

    item.setClosureDate(when);

    QCOMPARE(item.closureDate(), when);
    for (const auto &spy : spies)
        QCOMPARE(spy->count(), 0);
}

void TestCase::archiveAndSummaryAlwaysNotify()
{
    Case item;
    FileInfo file(&item);
    QSignalSpy archive(&item, &Case::archiveChanged);
    QSignalSpy summary(&item, &Case::summaryChanged);

    item.setArchive(&file);
    item.setArchive(&file);
    item.setSummary(&file);
    item.setSummary(&file);
    item.setSummary(nullptr);

    QCOMPARE(archive.count(), 2);
    QCOMPARE(summary.count(), 3);
    QCOMPARE(item.archive(), &file);
    QVERIFY(!item.summary());
}

// Calendar months: the end of January becomes the end of April.
void TestCase::tillDate()
{
    Case item;
    FileInfo archive;
    item.setArchive(&archive);
    QVERIFY(item.tillDate().isEmpty()); // no birth time known

    archive.setBirthTimeUTC(QDateTime(QDate(2024, 1, 31), QTime(10, 0, 0, 5), Qt::UTC));
    QCOMPARE(item.tillDate(), QStringLiteral("2024-04-30 10:00:00.005 UTC"));
    item.setArchive(nullptr);
    QVERIFY(item.tillDate().isEmpty());
}

void TestCase::acquisitionList()
{
    Case item;
    Acquisition first;
    Acquisition second;
    QSignalSpy changed(&item, &Case::acquisitionsChanged);

    item.AddAcquisition(&first);
    item.AddAcquisition(&second);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(item.acquisitions(), (QList<QObject *>{&first, &second}));

    item.setAcquisitions({&first, &second});
    QCOMPARE(changed.count(), 2);
    item.setAcquisitions({&second, &first});
    QCOMPARE(changed.count(), 3);
    QCOMPARE(item.acquisitions().first(), &second);

    QTest::ignoreMessage(QtWarningMsg, "Case::AddAcquisition ignored a null acquisition");
    item.AddAcquisition(nullptr);
    QCOMPARE(item.acquisitions().size(), 2);
    QCOMPARE(changed.count(), 3);
}

void TestCase::withoutDatabase()
{
    Case item;
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^ Case::Add no case database"));
    QVERIFY(!item.addToDb(nullptr));
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression("^TableCAse::Update no case database"));
    QVERIFY(!item.updateInDb());
}

QTEST_GUILESS_MAIN(TestCase)
#include "tst_case.moc"
