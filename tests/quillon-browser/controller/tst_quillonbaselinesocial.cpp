/*
 * Loads the same social post into both views, prepares a baseline and checks the result lines that
 * the controller logs for the posts. A local server answers for the platform's host, so its
 * response has to be registered before the pages are loaded. The LogCapture is created after
 * loading and before the preparation, and the lines are then compared side by side with the
 * evidence id.
 */
#include "controller/quillon.h"

#include "enginetestsupport.h"
#include "localhttpserver.h"
#include "logcapture.h"
#include "platformhosts.h"
#include "preparationrun.h"

#include <QTest>

namespace {

// Used both for the address the views load and for the path the server answers. The two have to
// stay equal, or the views would not get the prepared page.
const QString PostPath = QStringLiteral("/@someone/video/7234567890123456789");

QUrl postUrl()
{
    return PlatformHosts::url(QStringLiteral("www.tiktok.com"), PostPath);
}

} // namespace

// The social post records of an evidence baseline, as the controller logs
// them once the baseline is stored. The session's recorder has no rules
// package, so every supported post ends without metadata.
class TestQuillonBaselineSocial : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void oneResultLinePerCapturedPost();

private:
    LocalHttpServer m_platform;
};

// Runs once before the tests. The server must listen and know its answer before a view asks for
// the post.
void TestQuillonBaselineSocial::initTestCase()
{
    QVERIFY(PlatformHosts::listen(m_platform));
    m_platform.setResponse(PostPath.toUtf8(), 200,
                           "<!doctype html><html><head><title>Post of someone</title></head>"
                           "<body><p>post</p></body></html>",
                           {{"Content-Type", "text/html; charset=utf-8"}});
}

void TestQuillonBaselineSocial::oneResultLinePerCapturedPost()
{
    PreparationRun run(2);
    // The pages are loaded one by one below, so only the session itself is checked here.
    QVERIFY(run.session.isValid());
    QVERIFY(run.session.load(run.session.left(), postUrl()));
    QVERIFY(run.session.load(run.session.right(), postUrl()));
    LogCapture log;

    QVERIFY(run.prepareReady());

    const QString id = run.evidenceId();
    const QStringList results = log.messagesContaining(QStringLiteral("Social collection result"));
    // Both views show the same address, yet two results are expected: posts are counted for each
    // side and not merged by address.
    QCOMPARE(results.size(), 2);
    for (const QString &side : {QStringLiteral("left"), QStringLiteral("right")}) {
        const QStringList ofSide = results.filter(QStringLiteral("side \"%1\"").arg(side));
        // With two lines in total and one for each side, no line can be left over without a side
        // or with a repeated one.
        QCOMPARE(ofSide.size(), 1);
        const QString &line = ofSide.constFirst();
        QVERIFY2(line.contains(QStringLiteral("acquisition \"A-20261217-090100000UTC\" evidence "
                                              "\"%1\" route visible_document")
                                   .arg(id)),
                 qPrintable(line));
        // The incomplete collection is named by its status and the codes seen.
        QVERIFY2(line.contains(QStringLiteral("status \"rules_unavailable\"")), qPrintable(line));
        // The same code must stand in both lists, and alone in each, so a further diagnostic fails
        // the test too.
        QVERIFY2(line.contains(QStringLiteral("diagnostics QList(\"rules_unavailable\") "
                                              "captureDiagnostics QList(\"rules_unavailable\")")),
                 qPrintable(line));
    }
}

PLATFORM_ENGINE_TEST_MAIN(TestQuillonBaselineSocial)

#include "tst_quillonbaselinesocial.moc"
