/*
 * Checks a single search result object on its own, with no index behind it, and then the type
 * names under which such objects reach the view. The value tests are driven by data rows and read
 * through the C++ getter and, where a view binds to it, through the property system too. The
 * library set-up has to run first, because the last test looks the pointer types up by name. Each
 * test builds its entry under a local owner that deletes it when the test function returns.
 */
#include "norvalib.h"
#include "workspace/ftientry.h"
#include "workspace/tabledocumentsfts.h"

#include <QMetaType>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTest>

// One search result of the full-text index, as the view reads it.
class TestFTIEntry : public QObject
{
    Q_OBJECT

private slots:
    // The host's start-up makes the pointer types known by name.
    void initTestCase() { QCOMPARE(initializeLibrary(), 1); }
    void sourceNamesTheType_data();
    void sourceNamesTheType();
    void timeStampGUIIsUtcWithoutSuffix_data();
    void timeStampGUIIsUtcWithoutSuffix();
    void settersNotifyOnlyChanges();
    void pointerTypesAreKnownByName_data();
    void pointerTypesAreKnownByName();
};

namespace {

// Takes a plain int so that a row can pass a number outside the enumeration, such as 6. Only an
// HTML text is given, which lets a test check that asking for another type yields an empty string.
// The caller's parent owns the entry.
FTIEntry *entryOf(int type, qint64 timeStamp, QObject *parent)
{
    return new FTIEntry(static_cast<Enums::ContentTypes>(type), timeStamp,
                        QStringLiteral("https://example.org/"), QStringLiteral("text/html"),
                        QStringLiteral("{u}"), {{Enums::HTML, QStringLiteral("<p>x</p>")}}, 7,
                        parent);
}

} // namespace

void TestFTIEntry::sourceNamesTheType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("source");
    QTest::newRow("HTML") << 0 << "HTML";
    QTest::newRow("Text") << 1 << "Text";
    QTest::newRow("RegexHTML") << 2 << "RegexHTML";
    QTest::newRow("RegexText") << 3 << "RegexText";
    QTest::newRow("Script") << 4 << "Script";
    QTest::newRow("Meta") << 5 << "Meta";
    QTest::newRow("Unknown") << -1 << "Unknown";
    // The name falls back to "Unknown" for 6, but sourceType() still returns the 6 it was given.
    QTest::newRow("out of range") << 6 << "Unknown";
}

void TestFTIEntry::sourceNamesTheType()
{
    QFETCH(int, type);
    QFETCH(QString, source);
    QObject owner;
    const FTIEntry *entry = entryOf(type, 0, &owner);
    QCOMPARE(entry->source(), source);
    // Reading by property name takes the route of a QML binding, so a property wired to another
    // getter would show here.
    QCOMPARE(entry->property("source").toString(), source);
    QCOMPARE(int(entry->sourceType()), type);
}

void TestFTIEntry::timeStampGUIIsUtcWithoutSuffix_data()
{
    QTest::addColumn<qint64>("timeStamp");
    QTest::addColumn<QString>("text");
    QTest::newRow("epoch") << qint64(0) << "1970-01-01 00:00:00.000";
    // 1700000000123 is 1700000000 whole seconds plus 123 ms, and those 123 ms become the fraction.
    QTest::newRow("milliseconds kept") << qint64(1700000000123) << "2023-11-14 22:13:20.123";
    // One millisecond before zero has to borrow from the previous day instead of printing a
    // negative fraction.
    QTest::newRow("before the epoch") << qint64(-1) << "1969-12-31 23:59:59.999";
}

void TestFTIEntry::timeStampGUIIsUtcWithoutSuffix()
{
    QFETCH(qint64, timeStamp);
    QFETCH(QString, text);
    QObject owner;
    const FTIEntry *entry = entryOf(0, timeStamp, &owner);
    QCOMPARE(entry->timeStampGUI(), text);
    QCOMPARE(entry->property("timeStampGUI").toString(), text);
}

void TestFTIEntry::settersNotifyOnlyChanges()
{
    QObject owner;
    FTIEntry *entry = entryOf(0, 5, &owner);
    QSignalSpy stamp(entry, &FTIEntry::timeStampChanged);
    QSignalSpy url(entry, &FTIEntry::urlChanged);
    QSignalSpy mime(entry, &FTIEntry::mimeTypeChanged);
    QSignalSpy uid(entry, &FTIEntry::uidChanged);
    QSignalSpy gui(entry, &FTIEntry::timeStampGUIChanged);
    // The first pass changes each value and the second repeats it, so a setter that notifies
    // without comparing would be counted twice.
    for (int pass = 0; pass < 2; ++pass) {
        entry->setTimeStamp(6);
        entry->setUrl(QStringLiteral("https://example.org/b"));
        entry->setMimeType(QStringLiteral("text/plain"));
        entry->setUid(QStringLiteral("{v}"));
        entry->setTimeStampGUI(QStringLiteral("2000-01-01 00:00:00.000"));
    }
    QCOMPARE(stamp.size(), 1);
    QCOMPARE(url.size(), 1);
    QCOMPARE(mime.size(), 1);
    QCOMPARE(uid.size(), 1);
    // The displayed text is derived from the time stamp: setting it directly changes nothing. Its
    // signal stays silent even though setTimeStamp(6) moved the text from .005 to .006.
    QCOMPARE(gui.size(), 0);
    QCOMPARE(entry->timeStamp(), qint64(6));
    QCOMPARE(entry->timeStampGUI(), QStringLiteral("1970-01-01 00:00:00.006"));
    QCOMPARE(entry->url(), QStringLiteral("https://example.org/b"));
    QCOMPARE(entry->mimeType(), QStringLiteral("text/plain"));
    QCOMPARE(entry->uid(), QStringLiteral("{v}"));
    QCOMPARE(entry->size(), qint64(7));
    QCOMPARE(entry->content(Enums::HTML), QStringLiteral("<p>x</p>"));
    QVERIFY(entry->content(Enums::Text).isEmpty());
}

// Entries travel in QVariants to the view and the models are handed to QML by name.
void TestFTIEntry::pointerTypesAreKnownByName_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("property");
    QTest::newRow("entry") << QByteArray("FTIEntry*") << QByteArray("current");
    QTest::newRow("model") << QByteArray("QStringListModel*") << QByteArray("htmlModel");
}

void TestFTIEntry::pointerTypesAreKnownByName()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, property);
    const QMetaType type = QMetaType::fromName(name);
    QVERIFY(type.isValid());
    const QMetaObject &table = TableDocumentsFTS::staticMetaObject;
    // An unknown property name gives index -1 and an invalid type, which cannot equal the valid
    // one found by name.
    QCOMPARE(table.property(table.indexOfProperty(property)).metaType(), type);
}

QTEST_GUILESS_MAIN(TestFTIEntry)
#include "tst_ftientry.moc"
