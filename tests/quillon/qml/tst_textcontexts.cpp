/*
 * Runs lupdate over all QML documents below one folder and checks in which context each listed
 * text is found. initTestCase() builds a single catalog from them, readCatalog() turns it into a
 * set of strings, and the cases ask that set through holds(). Each data row names the document
 * that uses a text and the context the text belongs to. Where the two differ, the document's own
 * context must not hold the text.
 */
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

// The contexts in which lupdate finds the case manager's texts, read from the
// documents as they stand: a text that shares its wording with another
// document's belongs to that document's context, once, so that each catalog
// holds it a single time and no language leaves it untranslated.
class TestTextContexts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void textStandsInItsContext_data();
    void textStandsInItsContext();
    void headerNumberNotTranslated();

private:
    void readCatalog(const QString &path);
    // An exact match on context and wording, placeholders such as "%1" included.
    bool holds(const QString &context, const QString &text) const
    {
        return m_messages.contains(context + QLatin1Char('\n') + text);
    }

    // Context + line feed + source of every message of the catalog.
    QSet<QString> m_messages;
};

void TestTextContexts::initTestCase()
{
    // Removed with its content at the end of this function, so the catalog has to be read before
    // that.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString catalog = folder.filePath(QStringLiteral("texts.ts"));
    QStringList arguments{QStringLiteral("-silent")};
    // The documents of every folder of the wing, as the catalogs are made.
    QDirIterator documents(QStringLiteral(MANAGER_QML_DIR), {QStringLiteral("*.qml")}, QDir::Files,
                           QDirIterator::Subdirectories);
    // The order in which the documents are found does not matter, since the messages end up in a
    // set.
    while (documents.hasNext())
        arguments << documents.next();
    arguments << QStringLiteral("-ts") << catalog;
    QProcess lupdate;
    lupdate.start(QStringLiteral(LUPDATE_PATH), arguments);
    // Allows two minutes, as lupdate goes through every document in one run.
    QVERIFY(lupdate.waitForFinished(120000));
    // The exit code means something only after a normal end, so a crash is ruled out first. On
    // failure the tool's own error output becomes the message.
    QVERIFY2(lupdate.exitStatus() == QProcess::NormalExit && lupdate.exitCode() == 0,
             lupdate.readAllStandardError().constData());
    readCatalog(catalog);
    // A failed check in readCatalog() leaves only that function, not this one. If the catalog
    // could not be opened, the set is empty and the run stops here.
    QVERIFY(!m_messages.isEmpty());
}

void TestTextContexts::readCatalog(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    // Carried from one element to the next: a catalog gives the name of a context ahead of its
    // messages, so each source belongs to the name read last.
    QString context;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("name"))
            context = xml.readElementText();
        else if (xml.name() == QLatin1String("source"))
            m_messages.insert(context + QLatin1Char('\n') + xml.readElementText());
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
}

void TestTextContexts::textStandsInItsContext_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("text");
    // The document is part of the row's name because texts recur: "Close" is listed for both
    // IntegrityDialog and CaseFileTimestampDialog. The texts are passed as arguments, so a "%1" in
    // them is not taken for a format.
    const auto row = [](const char *document, const char *context, const char *text) {
        QTest::addRow("%s: %s", document, text) << QString::fromUtf8(document)
                                                 << QString::fromUtf8(context)
                                                 << QString::fromUtf8(text);
    };
    // For texts that belong to the document using them: it is passed as the context too, and the
    // test then skips its second check.
    const auto own = [&row](const char *document, std::initializer_list<const char *> texts) {
        for (const char *text : texts)
            row(document, document, text);
    };
    own("IntegrityDialog",
        {"Integrity verification", "Archive password (if required)", "Acquisition %1 of %2: %3",
         "Preparing verification: %1", "Acquisitions checked: %1 of %2", "Pending",
         "Not checked", "Verified", "Altered", "Cancelled", "Incomplete", "Files checked: %1",
         "Details", "Verify",
         "Verification could not start. Close any active acquisition or review and try "
         "again."});
    row("IntegrityDialog", "QuillonController", "Checking...");
    row("IntegrityDialog", "CaseManager", "Close");
    row("IntegrityDialog", "CaseManager", "Cancel");
    row("IntegrityDialog", "AcquisitionTable", "ID");
    row("IntegrityDialog", "CaseTable", "Status");
    row("IntegrityDialog", "CaseDetail", "Case Package");
    // "Copy" and "View" are owned here, and CaseFileBlockchain below must draw on this context for
    // the same words.
    own("BlockChainItem", {"BlockChain Transaction ID:", "Submitted Hash:", "Copy", "View"});
    own("CaseFileBlockchain", {"Blockchain timestamp", "Not timestamped"});
    row("CaseFileBlockchain", "BlockChainItem", "Copy");
    row("CaseFileBlockchain", "BlockChainItem", "View");
    row("CaseFileTimestampDialog", "CaseFilesPanel", "Timestamp info");
    row("CaseFileTimestampDialog", "CaseDetail", "File Name:");
    row("CaseFileTimestampDialog", "CaseManager", "Close");
    own("CaseFileTimestampDialog", {"Could not load blockchain viewer."});
    // The row above makes the timestamp dialog the owner of this text; the preview shares it and
    // must not bring an entry of its own.
    row("InlineBlockchainPreview", "CaseFileTimestampDialog", "Could not load blockchain viewer.");
    own("ReportCustomization", {"Acquisition", "Evidence", "Refresh Preview", "Save Preview",
                                "Open Preview", "The PDF preview could not be loaded."});
    // The report's customization shares these labels with the application settings, whose context
    // holds them.
    for (const char *text : {"Custom Report Image", "Change", "Custom Report Title",
                             "Custom Report Subtitle", "Open File", "Image files (*.jpg *.png)"})
        row("ReportCustomization", "AppSettings", text);
}

void TestTextContexts::textStandsInItsContext()
{
    QFETCH(QString, document);
    QFETCH(QString, context);
    QFETCH(QString, text);
    QVERIFY2(holds(context, text),
             qPrintable(QStringLiteral("\"%1\" is not in context %2").arg(text, context)));
    // Finding the text in its proper context is not enough: a second entry under the using
    // document would have to be translated separately.
    if (context != document)
        QVERIFY2(!holds(document, text),
                 qPrintable(QStringLiteral("\"%1\" is in context %2 too").arg(text, document)));
}

// The results table's number column reads "#" in every language.
void TestTextContexts::headerNumberNotTranslated()
{
    QVERIFY(!holds(QStringLiteral("IntegrityDialog"), QStringLiteral("#")));
}

// Runs without a display: the documents are only read as text by lupdate, never loaded.
QTEST_GUILESS_MAIN(TestTextContexts)
#include "tst_textcontexts.moc"
