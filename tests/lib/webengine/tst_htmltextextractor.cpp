#include "webengine/htmltextextractor.h"

#include "foundation/scriptliteral.h"

#include <QGuiApplication>
#include <QTest>
#include <QThread>

namespace {

// parseText blocks its caller; the page answers on the main thread.
QString parseOnWorker(HtmlTextExtractor &extractor, const QByteArray &html)
{
    QString text;
    QThread *worker = QThread::create([&] { text = extractor.parseText(html); });
    worker->start();
    while (!worker->wait(10))
        QCoreApplication::processEvents();
    delete worker;
    return text;
}

} // namespace

// Text of HTML documents from the hidden web engine page.
class TestHtmlTextExtractor : public QObject
{
    Q_OBJECT

private slots:
    void literalKeepsEveryCharacterInside_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("literal");
        QTest::newRow("quote") << "a\"b" << "\"a\\\"b\"";
        QTest::newRow("backslash before quote") << "\\\"" << "\"\\\\\\\"\"";
        QTest::newRow("line breaks") << "a\nb\rc" << "\"a\\nb\\rc\"";
        QTest::newRow("separators") << QString(QChar(0x2028)) + QChar(0x2029)
                                    << "\"\\u2028\\u2029\"";
    }

    void literalKeepsEveryCharacterInside()
    {
        QFETCH(QString, text);
        QFETCH(QString, literal);
        QCOMPARE(ScriptLiteral::string(text), literal);
    }

    void bodyTextComesFromTheEngine()
    {
        HtmlTextExtractor extractor;
        const QByteArray html("<html><head><title>T</title></head>"
                              "<body><p>Hello \"quoted\" \\ back</p>\n</body></html>");
        QCOMPARE(parseOnWorker(extractor, html).trimmed(),
                 QStringLiteral("Hello \"quoted\" \\ back"));
    }

    void markupCannotEndTheLiteralOrRunAsScript()
    {
        HtmlTextExtractor extractor;
        const QByteArray html("<body>\"; console.log('escaped'); \"\n</body>");
        QCOMPARE(parseOnWorker(extractor, html).trimmed(),
                 QStringLiteral("\"; console.log('escaped'); \""));
    }

    void stoppedExtractorAnswersEmptyAtOnce()
    {
        HtmlTextExtractor extractor;
        extractor.stop();
        QVERIFY(extractor.parseText("<body>text</body>").isEmpty());
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QGuiApplication app(argc, argv);
    TestHtmlTextExtractor test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_htmltextextractor.moc"
