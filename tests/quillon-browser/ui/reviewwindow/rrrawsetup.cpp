// The set-up of the raw viewer's cases: the real controller of a review over an acquisition
// database whose captured exchanges the real table wrote, each response body kept by the
// real captured-traffic store: a page with telling headers, a text of 300 KB, an empty body,
// a binary one, a text of exactly the preview's 131,072 code units and one whose cut would
// split a surrogate pair. The controller is published as `quillon`, its table model being
// the viewer's; `capturedBodies` holds, by URL, each body as UTF-8 text and its SHA-256, and
// `rrSaves` answers the controller's save dialog and reads what it wrote.
#include "capturedexchanges.h"
#include "quicktestsetup.h"
#include "quillonfixture.h"
#include "reviewableacquisition.h"
#include "scriptedreviewdialogs.h"

#include "controller/quillon.h"
#include "traffic/interception/tableviewmodel.h"

#include <QCryptographicHash>
#include <QFile>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QVariantMap>

#include <memory>

namespace {

constexpr int PreviewCodeUnits = 131072;
// 2026-12-17 09:01:00 UTC, the minute the fixture's acquisition is named after.
constexpr qint64 FirstCapture = 1797498060000;

QByteArray largeText()
{
    QByteArray text;
    for (int line = 0; text.size() < 300 * 1024; ++line)
        text += "line " + QByteArray::number(line) + " of a long captured document\n";
    return text.left(300 * 1024);
}

QByteArray binaryBody()
{
    QByteArray bytes;
    for (int i = 0; i < 4096; ++i)
        bytes.append(char((i * 37) % 256));
    return bytes;
}

// Two bytes in UTF-8 and one code unit each: the store's bounded read has to reach further
// than the code units it is asked for.
QByteArray exactText()
{
    return QString(PreviewCodeUnits, QChar(0x00E9)).toUtf8();
}

// The preview's last code unit would be the first half of the pair.
QByteArray pairAtTheCut()
{
    return QByteArray(PreviewCodeUnits - 1, 'a') + "\xF0\x9F\x98\x80" + "after the cut";
}

CapturedExchange exchange(const QString &url, const QString &mime, const QByteArray &body)
{
    CapturedExchange captured;
    captured.url = url;
    captured.mimeType = mime;
    captured.body = body;
    captured.requestHeaders = QStringLiteral("Host: capture.example\nAccept: */*\nX-Asked: %1")
                                  .arg(url.section(QLatin1Char('/'), -1));
    captured.responseHeaders = QStringLiteral("HTTP/1.1 200 OK\nContent-Type: %1\n"
                                              "Content-Length: %2")
                                   .arg(mime)
                                   .arg(body.size());
    return captured;
}

QList<CapturedExchange> capturedExchanges()
{
    QList<CapturedExchange> exchanges{
        exchange(QStringLiteral("https://capture.example/page.html"), QStringLiteral("text/html"),
                 "<html><body>page</body></html>"),
        exchange(QStringLiteral("https://capture.example/large.txt"), QStringLiteral("text/plain"),
                 largeText()),
        exchange(QStringLiteral("https://capture.example/empty"), QStringLiteral("text/plain"),
                 QByteArray()),
        exchange(QStringLiteral("https://capture.example/image.bin"),
                 QStringLiteral("application/octet-stream"), binaryBody()),
        exchange(QStringLiteral("https://capture.example/exact.txt"), QStringLiteral("text/plain"),
                 exactText()),
        exchange(QStringLiteral("https://capture.example/pair.txt"), QStringLiteral("text/plain"),
                 pairAtTheCut())};
    exchanges[0].method = QStringLiteral("POST");
    exchanges[0].requestHeaders += QStringLiteral("\nContent-Type: application/json");
    exchanges[0].responseHeaders = QStringLiteral("HTTP/1.1 201 Created\nServer: capture\n"
                                                  "Set-Cookie: id=1; <b>bold</b>");
    for (int i = 0; i < exchanges.size(); ++i)
        exchanges[i].timeStamp = FirstCapture + 1000 * i;
    return exchanges;
}

QString sha256(const QByteArray &bytes)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// The controller's save dialog as the cases answer it, and the files it wrote.
class RRSaves : public QObject
{
    Q_OBJECT

public:
    explicit RRSaves(std::shared_ptr<ScriptedReviewDialogs::Script> script)
        : m_script(std::move(script))
    {
    }

    // A path of the cases' own folder that the next save dialog answers.
    Q_INVOKABLE QString answerWith(const QString &name)
    {
        const QString path = m_folder.filePath(name);
        QFile::remove(path);
        m_script->savePaths << path;
        return path;
    }

    Q_INVOKABLE int dialogsShown() const
    {
        return int(m_script->callsOf(ScriptedReviewDialogs::Call::Save).size());
    }

    Q_INVOKABLE QStringList messages() const { return m_script->messages(); }

    // Empty when the file is missing.
    Q_INVOKABLE QString sha256Of(const QString &path) const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? sha256(file.readAll()) : QString();
    }

    Q_INVOKABLE void reset()
    {
        m_script->savePaths.clear();
        m_script->calls.clear();
    }

private:
    std::shared_ptr<ScriptedReviewDialogs::Script> m_script;
    QTemporaryDir m_folder;
};

class RRRawSetUp : public QuickTestSetUp
{
public:
    void beforeEngine() override
    {
        m_fixture = std::make_unique<QuillonFixture>(QuillonFixture::Kind::Review);
        const QString id = QString::fromLatin1(QuillonFixture::AcquisitionId);
        const QList<CapturedExchange> exchanges = capturedExchanges();
        if (!m_fixture->isValid()
            || !writeReviewableAcquisitionDatabase(m_fixture->databasePath(), {id})
            || !writeCapturedExchanges(m_fixture->databasePath(), id, exchanges))
            qFatal("The reviewed acquisition could not be written");
        for (const CapturedExchange &captured : exchanges)
            m_bodies.insert(captured.url,
                            QVariantMap{{QStringLiteral("text"), QString::fromUtf8(captured.body)},
                                        {QStringLiteral("sha256"), sha256(captured.body)}});
        Quillon *quillon = m_fixture->open();
        if (!quillon->rrModel() || quillon->rrModel()->sourceRowCount() != exchanges.size())
            qFatal("The review did not list the captured exchanges");
        auto script = std::make_shared<ScriptedReviewDialogs::Script>();
        quillon->setReviewDialogs(std::make_unique<ScriptedReviewDialogs>(script));
        m_saves = std::make_unique<RRSaves>(script);
    }

    void engineAvailable(QQmlEngine *engine) override
    {
        QQmlContext *context = engine->rootContext();
        context->setContextProperty(QStringLiteral("quillon"), m_fixture->controller());
        context->setContextProperty(QStringLiteral("capturedBodies"), m_bodies);
        context->setContextProperty(QStringLiteral("rrSaves"), m_saves.get());
    }

    // The review leaves the application running after its last window; the controller goes
    // before the application does.
    void afterTests() override
    {
        m_saves.reset();
        m_fixture.reset();
        QGuiApplication::setQuitOnLastWindowClosed(true);
    }

private:
    std::unique_ptr<QuillonFixture> m_fixture;
    std::unique_ptr<RRSaves> m_saves;
    QVariantMap m_bodies;
};

} // namespace

std::unique_ptr<QuickTestSetUp> makeQuickTestSetUp()
{
    return std::make_unique<RRRawSetUp>();
}

#include "rrrawsetup.moc"
