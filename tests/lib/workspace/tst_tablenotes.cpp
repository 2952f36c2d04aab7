#include "firebird/firebirdruntime.h"
#include "foundation/filesystemutil.h"
#include "foundation/sqlquerywrapper.h"
#include "workspace/tablenotes.h"
#include "workspace/workspacedatabase.h"

#include "firebirdworkspace.h"
#include "logcapture.h"

#include <QSignalSpy>
#include <QSqlError>
#include <QTemporaryDir>
#include <QTest>

class TestTableNotes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void firstUseMakesOneEmptyRowLoadedNext();
    void noteIsWrittenThroughAndReadAfterRestart();
    void unchangedNoteWritesNothing();
    void refusedWriteKeepsTheNoteInMemory();
    void newestOfTwoRowsWins();
    void schemaIsHarmlessOnAFileThatHasIt();
    void parentThatIsNoWorkspaceKeepsTheNoteInMemory();

private:
    // The table of the fixture's open workspace, owned by it.
    static TableNotes *notesOf(const FirebirdWorkspace &fixture);
    static QStringList rows(const FirebirdWorkspace &fixture);

    QTemporaryDir m_appData;
};

TableNotes *TestTableNotes::notesOf(const FirebirdWorkspace &fixture)
{
    return fixture.database()->notes();
}

// Every row as "ID|note" (its first 100 characters), a NULL note shown as "<null>".
QStringList TestTableNotes::rows(const FirebirdWorkspace &fixture)
{
    return fixture.isqlRows(
        QStringLiteral("SELECT \"ID\" || '|' || COALESCE(CAST(SUBSTRING(\"Note\" FROM 1 FOR 100) "
                       "AS VARCHAR(100)), '<null>') FROM \"Notes\" ORDER BY \"ID\""));
}

void TestTableNotes::initTestCase()
{
    QVERIFY(m_appData.isValid());
    FileSystemUtil::AppDataDir = m_appData.path();
    QString error;
    QVERIFY2(FirebirdRuntime::prepareDefault(&error), qPrintable(error));
}

void TestTableNotes::firstUseMakesOneEmptyRowLoadedNext()
{
    FirebirdWorkspace fixture;
    QVERIFY(fixture.open());
    {
        LogCapture capture;
        QVERIFY(notesOf(fixture)->note().isEmpty());
        QCOMPARE(capture.messages(), QStringList());
    }
    const QStringList firstRows = rows(fixture);
    QCOMPARE(firstRows.size(), 1);
    QVERIFY2(firstRows.first().endsWith(QLatin1Char('|')), qPrintable(firstRows.first()));

    QVERIFY(fixture.reopen());
    LogCapture capture;
    QVERIFY(notesOf(fixture)->note().isEmpty());
    QCOMPARE(capture.messages(), QStringList());
    QCOMPARE(rows(fixture), firstRows);
}

void TestTableNotes::noteIsWrittenThroughAndReadAfterRestart()
{
    FirebirdWorkspace fixture;
    QVERIFY(fixture.open());
    TableNotes *notes = notesOf(fixture);
    QSignalSpy changed(notes, &TableNotes::noteChanged);
    // Longer than a blob segment, with line breaks, quotes and non-Latin text.
    const QString text =
        QStringLiteral("Zeuge: Frau Müller, 'Ort' \"Köln\"\nзаметка ").repeated(2000);
    notes->setNote(text);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(notes->note(), text);
    notes->setNote(QStringLiteral("short"));
    QCOMPARE(changed.size(), 2);
    QCOMPARE(rows(fixture).size(), 1);
    QVERIFY2(rows(fixture).first().endsWith(QStringLiteral("|short")),
             qPrintable(rows(fixture).first()));

    notes->setNote(text);
    QVERIFY(fixture.reopen());
    QCOMPARE(notesOf(fixture)->note(), text);
    QCOMPARE(rows(fixture).size(), 1);
}

// An unchanged value asks for no transaction: after stop, only a change is refused.
void TestTableNotes::unchangedNoteWritesNothing()
{
    FirebirdWorkspace fixture;
    QVERIFY(fixture.open());
    TableNotes *notes = notesOf(fixture);
    notes->setNote(QStringLiteral("kept"));
    QSignalSpy changed(notes, &TableNotes::noteChanged);
    fixture.database()->stop();
    LogCapture capture;
    notes->setNote(QStringLiteral("kept"));
    QCOMPARE(capture.messages(), QStringList());
    QCOMPARE(changed.size(), 0);
}

void TestTableNotes::refusedWriteKeepsTheNoteInMemory()
{
    FirebirdWorkspace fixture;
    QVERIFY(fixture.open());
    TableNotes *notes = notesOf(fixture);
    notes->setNote(QStringLiteral("stored"));
    QSignalSpy changed(notes, &TableNotes::noteChanged);
    fixture.database()->stop();
    QTest::ignoreMessage(QtCriticalMsg, "transaction on quiting");
    notes->setNote(QStringLiteral("late"));
    QCOMPARE(notes->note(), QStringLiteral("late"));
    QCOMPARE(changed.size(), 1);
    QVERIFY(fixture.reopen());
    QCOMPARE(notesOf(fixture)->note(), QStringLiteral("stored"));
}

void TestTableNotes::newestOfTwoRowsWins()
{
    FirebirdWorkspace fixture;
    QVERIFY(fixture.open());
    for (const char *text : {"older", "newer"}) {
        SqlQueryWrapper wrapper = fixture.database()->sqlQueryWrapper();
        QVERIFY(wrapper.query.prepare(QStringLiteral(
            "INSERT INTO \"Notes\" (ID, \"Note\") VALUES (NEXT VALUE FOR Notes_seq, ?)")));
        wrapper.query.addBindValue(QString::fromLatin1(text));
        QVERIFY2(wrapper.query.exec(), qPrintable(wrapper.query.lastError().text()));
    }
    // The empty row the workspace made when it opened comes first.
    const QStringList before = rows(fixture);
    QCOMPARE(before.size(), 3);
    QVERIFY(fixture.reopen());

    TableNotes *notes = notesOf(fixture);
    QCOMPARE(notes->note(), QStringLiteral("newer"));
    notes->setNote(QStringLiteral("edited"));
    const QString newerId = before.at(2).section(QLatin1Char('|'), 0, 0);
    QCOMPARE(rows(fixture),
             QStringList({before.at(0), before.at(1), newerId + QStringLiteral("|edited")}));
}

void TestTableNotes::schemaIsHarmlessOnAFileThatHasIt()
{
    FirebirdWorkspace fixture;
    QVERIFY(fixture.open());
    notesOf(fixture)->setNote(QStringLiteral("kept"));
    LogCapture capture;
    TableNotes::createSchema(*fixture.database()->db());
    QCOMPARE(capture.messages(), QStringList());
    QCOMPARE(notesOf(fixture)->note(), QStringLiteral("kept"));
}

void TestTableNotes::parentThatIsNoWorkspaceKeepsTheNoteInMemory()
{
    QObject parent;
    QTest::ignoreMessage(QtCriticalMsg, "TableNotes requires an open WorkspaceDatabase parent");
    TableNotes notes(&parent);
    QSignalSpy changed(&notes, &TableNotes::noteChanged);
    notes.setNote(QStringLiteral("memory only"));
    QCOMPARE(notes.note(), QStringLiteral("memory only"));
    QCOMPARE(changed.size(), 1);
}

QTEST_GUILESS_MAIN(TestTableNotes)
#include "tst_tablenotes.moc"
