#include "controller/quilloncontroller.h"
#include "platform/settings/configuration.h"

#include "casemanagerharness.h"
#include "recordingxdgopen.h"
#include "testfiles.h"
#include "xvfbtestmain.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

QString pdfText(const QString &pdf)
{
    QProcess process;
    process.start("pdftotext", {pdf, "-"});
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput()).simplified();
}

} // namespace

// The report preview commands of the real controller (one: it holds the
// splash for eight seconds), the desktop's opener replaced by one that
// records its calls, on a display of the test's own; the system temporary
// folder the test's own.
class TestControllerReportPreview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void previewsThroughTheController();
    void sampleReport_data();
    void sampleReport();

private:
    QuillonController *controller() const { return m_harness->controller(); }
    QStringList temporaryFiles() const;

    QTemporaryDir m_temp;
    std::unique_ptr<RecordingXdgOpen> m_opener;
    std::unique_ptr<CaseManagerHarness> m_harness;
};

void TestControllerReportPreview::initTestCase()
{
    m_opener = std::make_unique<RecordingXdgOpen>();
    QVERIFY(m_opener->isValid());
    m_harness = std::make_unique<CaseManagerHarness>();
    QVERIFY(m_harness->prepare());
    QVERIFY(m_harness->start());
    // Set after the start, which keeps its own folders where it likes.
    qputenv("TMPDIR", QFile::encodeName(m_temp.path()));
}

void TestControllerReportPreview::cleanupTestCase()
{
    m_harness.reset();
    QCOMPARE(QDir(m_temp.path()).entryList({"sablonet-report-preview-*"}, QDir::Dirs),
             QStringList());
}

QStringList TestControllerReportPreview::temporaryFiles() const
{
    return QDir(m_temp.path()).entryList(QDir::Files);
}

// The page's round: a preview, its opening, the settings closed, the URL
// no longer answered.
void TestControllerReportPreview::previewsThroughTheController()
{
    QCOMPARE(controller()->reportPreview(2, {}), QUrl());
    const QUrl url = controller()->reportPreview(1, {{"enabled", true}, {"title", "Desk"}});
    QVERIFY(url.isLocalFile());
    QVERIFY(pdfText(url.toLocalFile()).contains("Desk"));
    const int calls = m_opener->calls().size();
    QCOMPARE(controller()->openReportPreview(1, url), QString());
    QVERIFY(m_opener->waitForCalls(calls + 1));
    QCOMPARE(m_opener->calls().last(), QStringList{url.toString()});
    controller()->clearReportPreviews();
    QCOMPARE(controller()->openReportPreview(1, url),
             QString("The report preview is no longer available."));
    QTRY_VERIFY(!QFileInfo::exists(QFileInfo(url.toLocalFile()).path()));

    const QString logoFile = m_temp.filePath("logo.png");
    QImage logo(2000, 1000, QImage::Format_RGB32);
    logo.fill(Qt::darkGreen);
    QVERIFY(logo.save(logoFile));
    const QString logoText = controller()->reportLogoFromFile(QUrl::fromLocalFile(logoFile));
    QCOMPARE(QImage::fromData(QByteArray::fromBase64(logoText.toLatin1())).size(),
             QSize(512, 256));
    QVERIFY(QFile::remove(logoFile));
}

void TestControllerReportPreview::sampleReport_data()
{
    QTest::addColumn<bool>("customised");
    QTest::newRow("customisation on") << true;
    QTest::newRow("customisation off") << false;
}

// The sample is rendered with the configured branding only when it is on,
// and handed to the desktop's viewer; its placeholder is gone.
void TestControllerReportPreview::sampleReport()
{
    QFETCH(bool, customised);
    Configuration *configuration = m_harness->configuration();
    configuration->setCustomReportLogoEnabled(customised);
    configuration->setCustomReportTitle("Bureau <b>North</b>");
    configuration->setCustomReportSubtitle("evidence desk");
    const QStringList before = temporaryFiles();
    const int calls = m_opener->calls().size();
    controller()->sampleReport();
    QVERIFY(m_opener->waitForCalls(calls + 1));
    const QUrl opened(m_opener->calls().last().value(0));
    QVERIFY(opened.isLocalFile());
    const QString pdf = opened.toLocalFile();
    QCOMPARE(QFileInfo(pdf).path(), QDir(m_temp.path()).canonicalPath());
    QCOMPARE(QFileInfo(pdf).suffix(), QString("pdf"));
    QStringList after = temporaryFiles();
    after.removeAll(QFileInfo(pdf).fileName());
    QCOMPARE(after, before);
    const QString text = pdfText(pdf);
    QCOMPARE(text.contains("Bureau <b>North</b>"), customised);
    QCOMPARE(text.contains("evidence desk"), customised);
    QVERIFY(QFile::remove(pdf));
}

int main(int argc, char *argv[])
{
    // The desktop's opener is asked only on a real display.
    return runOnOwnXvfb<TestControllerReportPreview, QGuiApplication>(argc, argv);
}
#include "tst_controllerreportpreview.moc"
