/*
 * Checks how an acquisition packaging report records problems and turns them into JSON. A report
 * is filled through addIssue or by appending to its public arrays, then read back from those
 * arrays or from the parsed toJson output. Log lines are expected before the call that emits them,
 * because QtTest matches messages against expectations already registered and fails the test when
 * one never arrives.
 */
#include "archive/archiverecoveryreport.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

class TestArchiveRecoveryReport : public QObject
{
    Q_OBJECT

private slots:
    void addIssueLogsAndRecords_data();
    void addIssueLogsAndRecords();
    void documentFormat();
    void hasEntries();
    void fileName();
};

void TestArchiveRecoveryReport::addIssueLogsAndRecords_data()
{
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("archivePath");

    // archivePath is the source path relative to the root: /case/acq/Evidences/a b.png under
    // /case/acq gives "Evidences/a b.png", with the space kept as it is.
    QTest::newRow("below the root") << "/case/acq" << "/case/acq/Evidences/a b.png"
                                    << "Evidences/a b.png";
    QTest::newRow("the root itself") << "/case/acq" << "/case/acq" << ".";
    QTest::newRow("outside the root") << "/case/acq" << "/case/out.zip" << "../out.zip";
    // With an empty root there is nothing to be relative to, so the field is expected to be empty,
    // not the absolute source path.
    QTest::newRow("no root yet") << "" << "/case/acq/x" << "";
}

void TestArchiveRecoveryReport::addIssueLogsAndRecords()
{
    QFETCH(QString, root);
    QFETCH(QString, source);
    QFETCH(QString, archivePath);

    ArchiveRecoveryReport report;
    // The root has to be set before addIssue, since the relative path is stored in the issue at
    // that moment.
    report.root = root;
    const QDateTime before = QDateTime::currentDateTimeUtc();
    // The whole line is matched as exact text. It names the action before the reason, while
    // addIssue takes the reason before the action, so swapped arguments would show up here.
    QTest::ignoreMessage(QtWarningMsg, qPrintable("Acquisition packaging issue: source-open path: "
                                                  + source + " action: omitted reason: "
                                                  "Permission denied"));
    report.addIssue("source-open", source, "Permission denied", "omitted");
    QCOMPARE(report.issues.size(), 1);
    const QJsonObject issue = report.issues.first().toObject();
    // QJsonObject returns its keys sorted, so this compares the exact set of fields, and an added
    // or dropped field fails.
    QCOMPARE(issue.keys(), (QStringList{"action", "archivePath", "reason", "sourcePath", "stage",
                                        "timeUtc"}));
    QCOMPARE(issue["stage"].toString(), QString("source-open"));
    QCOMPARE(issue["sourcePath"].toString(), source);
    QCOMPARE(issue["archivePath"].toString(), archivePath);
    QCOMPARE(issue["reason"].toString(), QString("Permission denied"));
    QCOMPARE(issue["action"].toString(), QString("omitted"));
    const QString time = issue["timeUtc"].toString();
    QVERIFY2(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z$")
                 .match(time).hasMatch(), qPrintable(time));
    const QDateTime recorded = QDateTime::fromString(time, Qt::ISODateWithMs);
    // The recorded time must fall between the start of the test, with one millisecond of slack,
    // and now.
    QVERIFY(recorded >= before.addMSecs(-1) && recorded <= QDateTime::currentDateTimeUtc());
}

void TestArchiveRecoveryReport::documentFormat()
{
    ArchiveRecoveryReport report;
    report.root = "/acq";
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Acquisition packaging issue:"));
    report.addIssue("enumeration", "/acq/link", "Symbolic links and junctions are not followed.",
                    "omitted");
    // An earlier report is carried along as its path plus its bytes in Base64; here "{}" becomes
    // "e30=".
    report.previousAttempts.append(
        QJsonObject{{"sourcePath", "/acq/acquisition-packaging-errors.json"},
                    {"contentBase64", QString(QByteArray("{}").toBase64())}});
    const QByteArray json = report.toJson();
    // Pins the indented layout: four spaces, with "description" first because keys are written in
    // sorted order.
    QVERIFY(json.startsWith("{\n    \"description\": "));
    const QJsonObject document = QJsonDocument::fromJson(json).object();
    QCOMPARE(document.keys(),
             (QStringList{"description", "issues", "previousAttempts", "schemaVersion"}));
    QCOMPARE(document["schemaVersion"].toVariant(), QVariant(1));
    QCOMPARE(document["description"].toString(),
             QString("Available acquisition data was packaged with the issues listed below. "
                     "Omitted files are NOT contained in this archive. Original source files are "
                     "retained for recovery; their availability is not guaranteed. This report is "
                     "covered by the acquisition archive hashes."));
    QCOMPARE(document["issues"].toArray(), report.issues);
    QCOMPARE(document["previousAttempts"].toArray(), report.previousAttempts);
}

void TestArchiveRecoveryReport::hasEntries()
{
    ArchiveRecoveryReport report;
    QVERIFY(!report.hasEntries());
    // Even an empty object counts as an entry, and no issue is needed: one previous attempt alone
    // makes the report non-empty.
    report.previousAttempts.append(QJsonObject());
    QVERIFY(report.hasEntries());
}

void TestArchiveRecoveryReport::fileName()
{
    QCOMPARE(acquisitionPackagingErrorsFileName(), QString("acquisition-packaging-errors.json"));
}

// Runs without a GUI application. The .moc include below is needed because the Q_OBJECT class is
// declared in a .cpp file.
QTEST_GUILESS_MAIN(TestArchiveRecoveryReport)
#include "tst_archiverecoveryreport.moc"
