/*
 * Checks how an account's name field becomes a full name and how that name splits into first names
 * and surname. Two table-driven tests feed fixed strings to the static functions, and the last one
 * compares the result for the current user with what getent prints. That one needs getent on the
 * path and an entry for the running uid.
 */
#include "session/accountname.h"

#include <QProcess>
#include <QTest>

#include <unistd.h>

// The investigator's name as the system account gives it.
class TestAccountName : public QObject
{
    Q_OBJECT

private slots:
    void fullName_data();
    void fullName();
    void firstNamesAndSurname_data();
    void firstNamesAndSurname();
    void currentUserAsThePasswordDatabaseHasIt();
};

void TestAccountName::fullName_data()
{
    QTest::addColumn<QString>("nameField");
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("expected");
    QTest::newRow("name only") << "Ada Lovelace" << "ada" << "Ada Lovelace";
    // The name ends at the first comma, so the room, both telephones and the extra field are
    // dropped.
    QTest::newRow("room and telephones after commas")
        << "Ada Lovelace,Room 12,555-0100,555-0199,extra" << "ada" << "Ada Lovelace";
    QTest::newRow("empty fields after the name") << "Ada Lovelace,,," << "ada" << "Ada Lovelace";
    QTest::newRow("empty") << "" << "ada" << "ada";
    QTest::newRow("commas only") << ",,," << "ada" << "ada";
    // Blanks alone do not count as a name, so the login stands in for it.
    QTest::newRow("blanks before the comma") << "   ,Room 12" << "ada" << "ada";
    // Runs of blanks inside the name shrink to one as well, not just those at the ends.
    QTest::newRow("blanks around and between") << "  Ada   King  Lovelace ," << "ada"
                                                 << "Ada King Lovelace";
    QTest::newRow("non-ASCII") << "Zoë Ødegård" << "zoe" << "Zoë Ødegård";
}

void TestAccountName::fullName()
{
    QFETCH(QString, nameField);
    QFETCH(QString, login);
    QFETCH(QString, expected);
    QCOMPARE(AccountName::fullName(nameField, login), expected);
}

void TestAccountName::firstNamesAndSurname_data()
{
    QTest::addColumn<QString>("fullName");
    QTest::addColumn<QString>("firstNames");
    QTest::addColumn<QString>("surname");
    QTest::newRow("two words") << "Ada Lovelace" << "Ada" << "Lovelace";
    QTest::newRow("three words") << "Ada King Lovelace" << "Ada King" << "Lovelace";
    // A single word counts as the first name and leaves the surname empty.
    QTest::newRow("one word") << "root" << "root" << "";
    QTest::newRow("blanks around") << " Ada  Lovelace " << "Ada" << "Lovelace";
    QTest::newRow("empty") << "" << "" << "";
}

void TestAccountName::firstNamesAndSurname()
{
    QFETCH(QString, fullName);
    QFETCH(QString, firstNames);
    QFETCH(QString, surname);
    QCOMPARE(AccountName::firstNames(fullName), firstNames);
    QCOMPARE(AccountName::surname(fullName), surname);
}

// Read apart through getent: the entry's fifth field up to its first comma,
// else its first.
void TestAccountName::currentUserAsThePasswordDatabaseHasIt()
{
    QProcess getent;
    getent.start(QStringLiteral("getent"),
                 {QStringLiteral("passwd"), QString::number(getuid())});
    QVERIFY(getent.waitForFinished());
    QCOMPARE(getent.exitCode(), 0);
    const QStringList fields =
        QString::fromLocal8Bit(getent.readAllStandardOutput()).trimmed().split(QLatin1Char(':'));
    // The split keeps empty parts, so an entry without a name still has seven fields and index 4
    // stays the name field.
    QCOMPARE(fields.size(), 7);
    const QString name = fields.at(4).section(QLatin1Char(','), 0, 0).trimmed();
    QCOMPARE(AccountName::ofCurrentUser(), name.isEmpty() ? fields.at(0) : name);
}

QTEST_GUILESS_MAIN(TestAccountName)

#include "tst_accountname.moc"
