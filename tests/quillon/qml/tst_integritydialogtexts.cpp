/*
 * Runs lupdate on the integrity dialog's document and checks under which context each text comes
 * out. initTestCase() reads the resulting catalog into one set of strings, and the cases only
 * query that set. A text the dialog shares with another document must stand under that document's
 * context and not under the dialog's own as well.
 */
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

// The integrity dialog's texts as lupdate extracts them from the document:
// each under the context whose catalog holds it, so the catalogs keep every
// text once.
class TestIntegrityDialogTexts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void textStandsInItsContext_data();
    void textStandsInItsContext();
    void headerNumberNotTranslated();

private:
    // context + '\n' + source of every message in the catalog.
    QSet<QString> m_messages;
};

void TestIntegrityDialogTexts::initTestCase()
{
    // The folder and the catalog in it vanish when this function returns, so all that the cases
    // need must be in m_messages by then.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString catalog = dir.filePath("integrity.ts");
    QProcess lupdate;
    lupdate.start(QStringLiteral(LUPDATE),
                  {"-silent", QStringLiteral(DIALOG_DOCUMENT), "-ts", catalog});
    QVERIFY(lupdate.waitForFinished(60000));
    QCOMPARE(lupdate.exitCode(), 0);
    QFile file(catalog);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    // A catalog names each context before its messages, so the last name read holds for every
    // source that follows. "Close" after the name "CaseManager" becomes "CaseManager\nClose".
    QString context;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name"))
            context = xml.readElementText();
        else if (xml.name() == QLatin1String("source"))
            m_messages.insert(context + '\n' + xml.readElementText());
    }
    QVERIFY(!xml.hasError());
    // An empty set would let headerNumberNotTranslated() pass without looking at anything.
    QVERIFY(!m_messages.isEmpty());
}

void TestIntegrityDialogTexts::textStandsInItsContext_data()
{
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    const QString own = QStringLiteral("IntegrityDialog");
    // Each text serves both as the row's name and as the expected source, so a failure names the
    // text itself.
    for (const char *text :
         {"Integrity verification", "Archive password (if required)",
          "Acquisition %1 of %2: %3", "Preparing verification: %1",
          "Acquisitions checked: %1 of %2", "Pending", "Not checked", "Verified", "Altered",
          "Cancelled", "Incomplete", "Files checked: %1", "Details", "Verify",
          "Verification could not start. Close any active acquisition or review and try "
          "again."})
        QTest::newRow(text) << own << QString::fromLatin1(text);
    // From here on the expected context is another one than the dialog's, which makes the test
    // also look for an unwanted second entry.
    QTest::newRow("Checking...") << "QuillonController"
                                 << "Checking...";
    QTest::newRow("Close") << "CaseManager"
                           << "Close";
    QTest::newRow("Cancel") << "CaseManager"
                            << "Cancel";
    QTest::newRow("ID") << "AcquisitionTable"
                        << "ID";
    QTest::newRow("Status") << "CaseTable"
                            << "Status";
    QTest::newRow("Case Package") << "CaseDetail"
                                  << "Case Package";
}

void TestIntegrityDialogTexts::textStandsInItsContext()
{
    QFETCH(QString, context);
    QFETCH(QString, source);
    QVERIFY2(m_messages.contains(context + '\n' + source), qPrintable(source));
    // Not a second time under the dialog's own context.
    if (context != QLatin1String("IntegrityDialog"))
        QVERIFY(!m_messages.contains("IntegrityDialog\n" + source));
}

void TestIntegrityDialogTexts::headerNumberNotTranslated()
{
    // Cuts off the context and keeps everything after the first line feed, so "#" is refused under
    // whatever context it stands.
    for (const QString &message : std::as_const(m_messages))
        QVERIFY(message.section('\n', 1) != QLatin1String("#"));
}

// No window is made, so the test runs without a display.
QTEST_GUILESS_MAIN(TestIntegrityDialogTexts)

#include "tst_integritydialogtexts.moc"
