/*
 * Tests the notice shown after a crash: its wording, its "Open folder" button and the check made
 * before a file manager is asked to show the archive. The dialog takes the function that opens the
 * folder as a constructor argument, so one test passes a lambda that records the calls and another
 * passes the real showInFileManager() with a path that must fail. Buttons are found by their
 * visible text, so a new label has to be changed here too.
 */
#include "crash/crashnoticedialog.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

class TestCrashNoticeDialog : public QObject
{
    Q_OBJECT

private slots:
    void programNames_data();
    void programNames();
    void contentTellsWhetherADumpWasCaptured_data();
    void contentTellsWhetherADumpWasCaptured();
    void openFolderKeepsTheNoticeOpen();
    void failedOpenFolderIsReported();
    void fileManagerRefusesWhatIsNoArchive();
};

void TestCrashNoticeDialog::programNames_data()
{
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("name");
    // The two programs share a folder, so the name has to come from the file name of the
    // executable.
    QTest::newRow("browser") << "/opt/sablonet/sablonet-browser" << "Sablonet browser";
    QTest::newRow("case manager") << "/opt/sablonet/sablonet" << "Sablonet";
}

void TestCrashNoticeDialog::programNames()
{
    QFETCH(QString, executable);
    QFETCH(QString, name);
    QCOMPARE(CrashNoticeDialog::programName(executable), name);
}

void TestCrashNoticeDialog::contentTellsWhetherADumpWasCaptured_data()
{
    QTest::addColumn<bool>("hasDump");
    QTest::addColumn<QString>("detail");
    QTest::newRow("dump") << true
                          << "A diagnostic report with a process memory dump was saved locally.";
    QTest::newRow("no dump") << false
                             << "A diagnostic report was saved locally, but a process memory "
                                "dump could not be captured. The report records this limitation.";
}

void TestCrashNoticeDialog::contentTellsWhetherADumpWasCaptured()
{
    QFETCH(bool, hasDump);
    QFETCH(QString, detail);
    // The dialog is neither shown nor clicked here, so the function for opening the folder can
    // stay empty. The archive need not exist either, as its path is only quoted in the text.
    const CrashNoticeDialog dialog(QStringLiteral("Sablonet browser"),
                                   QStringLiteral("/data/crashlog/x.zip"), hasDump, {});
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Sablonet browser diagnostic report"));
    QCOMPARE(dialog.content(),
             QStringLiteral("Sablonet browser closed unexpectedly. %1\n\nCrash report:\n"
                            "/data/crashlog/x.zip\n\nThis ZIP may contain sensitive data. "
                            "Send it only to trusted support.")
                 .arg(detail));
}

void TestCrashNoticeDialog::openFolderKeepsTheNoticeOpen()
{
    // The lambda holds a reference to this list, so the list is declared before the dialog and
    // outlives it.
    QStringList opened;
    CrashNoticeDialog dialog(QStringLiteral("Sablonet"), QStringLiteral("/data/x.zip"), true,
                             [&opened](const QString &path) {
                                 opened << path;
                                 return true;
                             });
    dialog.show();
    QPushButton *open = nullptr;
    for (QPushButton *button : dialog.findChildren<QPushButton *>()) {
        if (button->text() == QLatin1String("Open folder"))
            open = button;
    }
    // Without this check a missing button would crash the test at the click below.
    QVERIFY(open);
    open->click();
    // The second click shows that the first neither closed the notice nor disabled the button. The
    // function gets the path of the archive each time, not that of its folder.
    open->click();
    QCOMPARE(opened, QStringList({"/data/x.zip", "/data/x.zip"}));
    QVERIFY(dialog.isVisible());
}

void TestCrashNoticeDialog::failedOpenFolderIsReported()
{
    CrashNoticeDialog dialog(QStringLiteral("Sablonet"), QStringLiteral("/data/gone.zip"), false,
                             &CrashNoticeDialog::showInFileManager);
    dialog.show();
    // The spy has to be connected before the click, since signals sent earlier are not recorded.
    QSignalSpy failed(&dialog, &CrashNoticeDialog::openFolderFailed);
    QString warning;
    // The warning is modal: read and close it from the event loop it runs.
    QTimer::singleShot(0, &dialog, [&warning] {
        // The test has no pointer to the warning, so it looks for a visible message box among all
        // top-level windows.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible()) {
                warning = box->windowTitle() + '|' + box->text();
                // Closing the box ends its event loop. Otherwise click() below would not return
                // and the test would hang.
                box->accept();
            }
        }
    });
    for (QPushButton *button : dialog.findChildren<QPushButton *>()) {
        if (button->text() == QLatin1String("Open folder"))
            button->click();
    }
    // click() returns only after the warning is closed, so both results are ready here. A missing
    // button would also show up, as a count of 0.
    QCOMPARE(failed.size(), 1);
    QCOMPARE(warning, QStringLiteral("Open folder|Could not show the crash report in the file "
                                     "manager.\n\n/data/gone.zip"));
    QVERIFY(dialog.isVisible());
}

void TestCrashNoticeDialog::fileManagerRefusesWhatIsNoArchive()
{
    QTemporaryDir folder;
    QFile text(folder.filePath(QStringLiteral("report.txt")));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.close();
    // The file exists and its path is absolute, but it does not end in .zip.
    QVERIFY(!CrashNoticeDialog::showInFileManager(text.fileName()));
    QVERIFY(!CrashNoticeDialog::showInFileManager(QStringLiteral("relative.zip")));
    QVERIFY(!CrashNoticeDialog::showInFileManager(folder.filePath(QStringLiteral("gone.zip"))));
    // The name ends in .zip and the target exists, but the entry is a link to a text file, so the
    // name alone must not be enough.
    QVERIFY(QFile::link(text.fileName(), folder.filePath(QStringLiteral("linked.zip"))));
    QVERIFY(!CrashNoticeDialog::showInFileManager(folder.filePath(QStringLiteral("linked.zip"))));
}

// Widgets need a QApplication, which QTEST_MAIN sets up; the variant without a GUI would not do
// here.
QTEST_MAIN(TestCrashNoticeDialog)
#include "tst_crashnoticedialog.moc"
