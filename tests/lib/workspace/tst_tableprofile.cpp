#include "firebird/firebirdruntime.h"
#include "foundation/filesystemutil.h"
#include "foundation/sqlquerywrapper.h"
#include "workspace/tableprofile.h"
#include "workspace/workspacedatabase.h"

#include "firebirdworkspace.h"
#include "logcapture.h"

#include <QMetaProperty>
#include <QSignalSpy>
#include <QSqlError>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The table's columns after the key, in their order.
const QStringList columns = {"Gender",       "Race",   "Birthday",  "Street",
                             "CityStateZip", "Mobile", "Telephone", "TimeZone",
                             "Other",        "Name",   "Surname"};

} // namespace

class TestTableProfile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void firstUseMakesOneRowWithAnEmptyName();
    void eachValueIsWrittenToItsColumn_data();
    void eachValueIsWrittenToItsColumn();
    void unchangedValueWritesNothing();
    void refusedWriteKeepsTheValueInMemory();
    void newestOfTwoRowsWins();
    void parentThatIsNoWorkspaceKeepsValuesInMemory();

private:
    // The table of the fixture's open workspace, owned by it.
    static TableProfile *profileOf(const FirebirdWorkspace &fixture);
    // Every row as "ID|Gender|...|Surname", NULL shown as "<null>".
    static QStringList rows(const FirebirdWorkspace &fixture);
    // The fields of the row made on first use: the name empty, the other columns NULL.
    static QStringList firstRow(int id);

    QTemporaryDir m_appData;
};

TableProfile *TestTableProfile::profileOf(const FirebirdWorkspace &fixture)
{
    return fixture.database()->profile();
}

QStringList TestTableProfile::firstRow(int id)
{
    QStringList row{QString::number(id)};
    for (const QString &column : columns)
        row << (column == QLatin1String("Name") ? QString() : QStringLiteral("<null>"));
    return row;
}

QStringList TestTableProfile::rows(const FirebirdWorkspace &fixture)
{
    QString select = QStringLiteral("SELECT \"ID\"");
    for (const QString &column : columns)
        select += QStringLiteral(" || '|' || COALESCE(CAST(\"%1\" AS VARCHAR(100)), '<null>')")
                      .arg(column);
    return fixture.isqlRows(select + QStringLiteral(" FROM \"Profile\" ORDER BY \"ID\""));
}

void TestTableProfile::initTestCase()
{
    QVERIFY(m_appData.isValid());
    FileSystemUtil::AppDataDir = m_appData.path();
    QString error;
    QVERIFY2(FirebirdRuntime::prepareDefault(&error), qPrintable(error));
}

void TestTableProfile::firstUseMakesOneRowWithAnEmptyName()
{
    FirebirdWorkspace fixture;
    QVERIFY(fixture.open());
    {
        LogCapture capture;
        profileOf(fixture);
        QCOMPARE(capture.messages(), QStringList());
    }
    const QStringList firstRows = rows(fixture);
    QCOMPARE(firstRows.size(), 1);
    const int id = firstRows.first().section(QLatin1Char('|'), 0, 0).toInt();
    QVERIFY(id > 0);
    QCOMPARE(firstRows.first(), firstRow(id).join(QLatin1Char('|')));

    QVERIFY(fixture.reopen());
    LogCapture capture;
    const TableProfile *profile = profileOf(fixture);
    QCOMPARE(capture.messages(), QStringList());
    const QMetaObject *meta = profile->metaObject();
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
        QCOMPARE(meta->property(i).read(profile).toString(), QString());
    QCOMPARE(rows(fixture), firstRows);
}

void TestTableProfile::eachValueIsWrittenToItsColumn_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("column");
    const QStringList properties = {"gender",       "race",   "birthday",  "street",
                                    "cityStateZip", "mobile", "telephone", "timeZone",
                                    "other",        "name",   "surname"};
    for (int i = 0; i < properties.size(); ++i)
        QTest::newRow(qPrintable(properties.at(i))) << properties.at(i) << columns.at(i);
}

// The value lands in its own column only, is announced by its own signal and is
// read back after a restart.
void TestTableProfile::eachValueIsWrittenToItsColumn()
{
    QFETCH(QString, property);
    QFETCH(QString, column);
    FirebirdWorkspace fixture;
    QVERIFY(fixture.open());
    TableProfile *profile = profileOf(fixture);
    const QMetaProperty meta = profile->metaObject()->property(
        profile->metaObject()->indexOfProperty(qPrintable(property)));
    QVERIFY(meta.isValid());
    QSignalSpy changed(profile, meta.notifySignal());
    const QString value = QStringLiteral("Wert für %1 – 'free' \"text\"").arg(property);
    QVERIFY(meta.write(profile, value));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(meta.read(profile).toString(), value);

    const int id = rows(fixture).first().section(QLatin1Char('|'), 0, 0).toInt();
    QStringList expected = firstRow(id);
    expected[columns.indexOf(column) + 1] = value;
    QCOMPARE(rows(fixture), QStringList(expected.join(QLatin1Char('|'))));

    QVERIFY(fixture.reopen());
    profile = profileOf(fixture);
    const QMetaObject *metaObject = profile->metaObject();
    for (int i = metaObject->propertyOffset(); i < metaObject->propertyCount(); ++i) {
        const QMetaProperty other = metaObject->property(i);
        QCOMPARE(other.read(profile).toString(),
                 QLatin1String(other.name()) == property ? value : QString());
    }
}

// An unchanged value asks for no transaction: after stop, only a change is refused.
void TestTableProfile::unchangedValueWritesNothing()
{
    FirebirdWorkspace fixture;
    QVERIFY(fixture.open());
    TableProfile *profile = profileOf(fixture);
    profile->setSurname(QStringLiteral("Rossi"));
    QSignalSpy changed(profile, &TableProfile::surnameChanged);
    fixture.database()->stop();
    LogCapture capture;
    profile->setSurname(QStringLiteral("Rossi"));
    profile->setName(QString());
    QCOMPARE(capture.messages(), QStringList());
    QCOMPARE(changed.size(), 0);
}

void TestTableProfile::refusedWriteKeepsTheValueInMemory()
{
    FirebirdWorkspace fixture;
    QVERIFY(fixture.open());
    TableProfile *profile = profileOf(fixture);
    profile->setMobile(QStringLiteral("+39 333 0000000"));
    QSignalSpy changed(profile, &TableProfile::mobileChanged);
    fixture.database()->stop();
    QTest::ignoreMessage(QtCriticalMsg, "transaction on quiting");
    profile->setMobile(QStringLiteral("late"));
    QCOMPARE(profile->mobile(), QStringLiteral("late"));
    QCOMPARE(changed.size(), 1);
    QVERIFY(fixture.reopen());
    QCOMPARE(profileOf(fixture)->mobile(), QStringLiteral("+39 333 0000000"));
}

void TestTableProfile::newestOfTwoRowsWins()
{
    FirebirdWorkspace fixture;
    QVERIFY(fixture.open());
    for (const char *name : {"older", "newer"}) {
        SqlQueryWrapper wrapper = fixture.database()->sqlQueryWrapper();
        QVERIFY(wrapper.query.prepare(
            QStringLiteral("INSERT INTO \"Profile\" (ID, \"Name\", \"Gender\") "
                           "VALUES (NEXT VALUE FOR Profile_seq, ?, ?)")));
        wrapper.query.addBindValue(QString::fromLatin1(name));
        wrapper.query.addBindValue(QString::fromLatin1(name) + QStringLiteral(" gender"));
        QVERIFY2(wrapper.query.exec(), qPrintable(wrapper.query.lastError().text()));
    }
    // The empty row the workspace made when it opened comes first.
    const QStringList before = rows(fixture);
    QCOMPARE(before.size(), 3);
    QVERIFY(fixture.reopen());

    TableProfile *profile = profileOf(fixture);
    QCOMPARE(profile->name(), QStringLiteral("newer"));
    QCOMPARE(profile->gender(), QStringLiteral("newer gender"));
    profile->setStreet(QStringLiteral("Via Roma 1"));
    QStringList newer = before.at(2).split(QLatin1Char('|'));
    newer[columns.indexOf(QStringLiteral("Street")) + 1] = QStringLiteral("Via Roma 1");
    QCOMPARE(rows(fixture),
             QStringList({before.at(0), before.at(1), newer.join(QLatin1Char('|'))}));
}

void TestTableProfile::parentThatIsNoWorkspaceKeepsValuesInMemory()
{
    QObject parent;
    QTest::ignoreMessage(QtCriticalMsg, "TableProfile requires an open WorkspaceDatabase parent");
    TableProfile profile(&parent);
    QSignalSpy changed(&profile, &TableProfile::timeZoneChanged);
    profile.setTimeZone(QStringLiteral("Europe/Rome"));
    QCOMPARE(profile.timeZone(), QStringLiteral("Europe/Rome"));
    QCOMPARE(changed.size(), 1);
}

QTEST_GUILESS_MAIN(TestTableProfile)
#include "tst_tableprofile.moc"
