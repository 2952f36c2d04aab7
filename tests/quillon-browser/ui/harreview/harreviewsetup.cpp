// The set-up of the HAR review's cases: application HARs the real recorder wrote from
// interceptor events ("requests" with four requests, "other" with two, "statuses" with a
// redirect, a response whose body never came and a request never answered, "bodies" with a
// binary body and one longer than the preview, "many" with forty requests) and what no
// recorder writes: a header longer than the review keeps ("limited"), a captured prefix with
// its omitted bytes and reason, bodies without text, an unknown charset and a binary body not
// in Base64 ("partial"), and a document that is no JSON ("broken"). The program's HAR review
// model is published as `harReviewModel` and a second one as `spareHarModel`, both empty;
// `harFiles` loads and clears them. `quillon` stands in for the controller, whose save opens
// a file dialog: it keeps the rows it was asked to save. `pseudoTranslation`, switched on,
// marks every translatable text.
#include "hardocument.h"
#include "harevents.h"
#include "markingtranslator.h"
#include "memorybodychunkreader.h"
#include "pseudotranslationsetup.h"
#include "testfiles.h"

#include "traffic/har/harrecorder.h"
#include "traffic/har/harreviewmodel.h"

#include <QJsonArray>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QVariantMap>

#include <memory>

namespace {

// How far the server got: a body, only the headers, or no answer at all.
enum class Answer { Body, HeadersOnly, Nothing };

struct RecordedRequest
{
    const char *url;
    const char *method;
    const char *statusLine;
    QByteArray body;
    const char *contentType = "text/html";
    Answer answer = Answer::Body;
};

QString record(const QString &path, const QList<RecordedRequest> &requests)
{
    HarRecorder recorder(path, QStringLiteral("Sablonet"), QStringLiteral("6.4.1"));
    auto bodies = std::make_shared<MemoryBodyChunkReader>();
    if (!recorder.setBodyChunkReader(bodies))
        return {};
    quint64 requestId = 0;
    for (const RecordedRequest &request : requests) {
        const QString captureId = QString::number(++requestId);
        bodies->add(captureId, HarRecorder::ResponseBody, 0, request.body);
        const QString headers = QString::fromLatin1(request.statusLine)
                                + QStringLiteral("\r\nContent-Type: %1\r\n")
                                      .arg(QString::fromLatin1(request.contentType));
        const QString requestHeaders =
            QStringLiteral("Accept: */*\r\nX-Request: %1\r\n").arg(requestId);
        if (!recorder.recordRequest(
                HarEvents::request(captureId, 0, requestId, QString::fromLatin1(request.url),
                                   QString::fromLatin1(request.method), requestHeaders)))
            return {};
        if (request.answer == Answer::Nothing)
            continue;
        if (!recorder.recordResponse(HarEvents::response(captureId, 0, requestId, headers)))
            return {};
        if (request.answer == Answer::Body
            && !HarEvents::recordResponseBody(recorder, requestId,
                                              HarEvents::body(captureId, HarRecorder::ResponseBody,
                                                              0, request.body)))
            return {};
    }
    return recorder.finalize().ok ? path : QString();
}

// Loads and clears the published models, which QML cannot do itself.
// The most entries the model lists, a millisecond apart; written only when a case asks.
QString writeLargest(const QTemporaryDir &dir)
{
    QJsonArray entries;
    for (int i = 0; i < 100000; ++i) {
        entries.append(HarDocument::entry(
            QStringLiteral("https://largest.test/item-") + QString::number(i), 200,
            HarDocument::BaseStartedMs + i));
    }
    return HarDocument::write(dir, QStringLiteral("largest.har"), entries);
}

class HarFiles : public QObject
{
    Q_OBJECT

public:
    HarFiles(const QVariantMap &paths, const QTemporaryDir &dir)
        : m_paths(paths)
        , m_dir(dir)
    {
    }

    // "largest" is written the first time it is loaded.
    Q_INVOKABLE void load(QObject *model, const QString &name)
    {
        if (name == QLatin1String("largest") && !m_paths.contains(name))
            m_paths.insert(name, writeLargest(m_dir));
        if (auto *har = qobject_cast<HarReviewModel *>(model))
            har->load(m_paths.value(name).toString());
    }

    Q_INVOKABLE void clear(QObject *model) const
    {
        if (auto *har = qobject_cast<HarReviewModel *>(model))
            har->clear();
    }

private:
    QVariantMap m_paths;
    const QTemporaryDir &m_dir;
};

// The controller's capture flag and save slot as the screen calls them.
class SavingQuillon : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isScreenshot READ isScreenshot CONSTANT)
    Q_PROPERTY(QVariantList savedRows READ savedRows NOTIFY savedRowsChanged)

public:
    bool isScreenshot() const { return false; }
    QVariantList savedRows() const { return m_savedRows; }

    Q_INVOKABLE void saveHarRawResponse(int visibleRow)
    {
        m_savedRows.append(visibleRow);
        emit savedRowsChanged();
    }

    Q_INVOKABLE void reset()
    {
        m_savedRows.clear();
        emit savedRowsChanged();
    }

signals:
    void savedRowsChanged();

private:
    QVariantList m_savedRows;
};

QList<RecordedRequest> manyRequests(QList<QByteArray> *urls)
{
    QList<RecordedRequest> requests;
    // Reserved, so that the URLs the requests point into never move.
    urls->reserve(40);
    for (int i = 0; i < 40; ++i) {
        urls->append(QByteArray("https://many.test/item-") + QByteArray::number(i));
        requests.append({urls->last().constData(), "GET", "HTTP/1.1 200 OK", "item"});
    }
    return requests;
}

// Entries whose content the recorder never writes so: a captured prefix with the bytes it
// left out and why, a content object without text but with a capture state, one without
// either, a text in a charset nobody knows and a binary body stored as text.
QJsonArray partialEntries()
{
    QJsonObject prefix = HarDocument::entry(QStringLiteral("https://partial.test/prefix.txt"));
    HarDocument::set(&prefix, QStringLiteral("response.content._truncated"), true);
    HarDocument::set(&prefix, QStringLiteral("response.content._omittedBytes"), 4096);
    HarDocument::set(&prefix, QStringLiteral("response.content._truncationReason"),
                     QStringLiteral("capture limit"));
    HarDocument::set(&prefix, QStringLiteral("response.content._captureState"),
                     QStringLiteral("captured-prefix"));
    QJsonObject stated = HarDocument::entry(QStringLiteral("https://partial.test/stated"), 200,
                                            HarDocument::BaseStartedMs + 20);
    HarDocument::set(&stated, QStringLiteral("response.content.text"), QJsonValue::Undefined);
    HarDocument::set(&stated, QStringLiteral("response.content._captureState"),
                     QStringLiteral("not-captured"));
    QJsonObject bare = HarDocument::entry(QStringLiteral("https://partial.test/bare"), 200,
                                          HarDocument::BaseStartedMs + 40);
    HarDocument::set(&bare, QStringLiteral("response.content.text"), QJsonValue::Undefined);
    QJsonObject charset = HarDocument::entry(QStringLiteral("https://partial.test/charset.txt"),
                                             200, HarDocument::BaseStartedMs + 60);
    HarDocument::set(&charset, QStringLiteral("response.content.mimeType"),
                     QStringLiteral("text/plain; charset=x-nobody-knows"));
    HarDocument::set(&charset, QStringLiteral("response.content.encoding"),
                     QStringLiteral("base64"));
    HarDocument::set(&charset, QStringLiteral("response.content.text"),
                     QStringLiteral("Ym9keQ=="));
    QJsonObject unencoded = HarDocument::entry(QStringLiteral("https://partial.test/raw.png"), 200,
                                               HarDocument::BaseStartedMs + 80);
    HarDocument::set(&unencoded, QStringLiteral("response.content.mimeType"),
                     QStringLiteral("image/png"));
    return {prefix, stated, bare, charset, unencoded};
}

class HarReviewSetUp : public PseudoTranslationSetUp
{
public:
    HarReviewSetUp()
        : PseudoTranslationSetUp(std::make_unique<MarkingTranslator>())
    {
    }

    void beforeEngine() override
    {
        const QString requests =
            record(m_data.filePath(QStringLiteral("requests.har")),
                   {{"https://alpha.test/page", "GET", "HTTP/1.1 200 OK", "<p>alpha</p>"},
                    {"https://alpha.test/form", "POST", "HTTP/1.1 404 Not Found", "missing"},
                    {"https://beta.test/style", "GET", "HTTP/1.1 200 OK", "body{}"},
                    {"https://beta.test/data", "PUT", "HTTP/1.1 201 Created", "{}"}});
        const QString other =
            record(m_data.filePath(QStringLiteral("other.har")),
                   {{"https://gamma.test/", "GET", "HTTP/1.1 200 OK", "gamma"},
                    {"https://gamma.test/next", "GET", "HTTP/1.1 200 OK", "next"}});
        QJsonObject limited = HarDocument::entry(QStringLiteral("https://limited.test/"));
        HarDocument::set(&limited, QStringLiteral("request.headers"),
                         QJsonArray{QJsonObject{{"name", "X-Long"},
                                                {"value", QString(300000, QLatin1Char('x'))}}});
        const QString limitedPath = HarDocument::write(
            m_data, QStringLiteral("limited.har"),
            {limited, HarDocument::entry(QStringLiteral("https://short.test/"))});
        const QString statuses = record(
            m_data.filePath(QStringLiteral("statuses.har")),
            {{"https://moved.test/", "GET", "HTTP/1.1 301 Moved Permanently", ""},
             {"https://cut.test/", "GET", "HTTP/1.1 200 OK", "", "text/html", Answer::HeadersOnly},
             {"https://silent.test/", "GET", "", "", "text/html", Answer::Nothing},
             {"https://fine.test/", "GET", "HTTP/1.1 200 OK", "fine"}});
        const QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
        const QString bodies = record(
            m_data.filePath(QStringLiteral("bodies.har")),
            {{"https://bodies.test/pixel.png", "GET", "HTTP/1.1 200 OK", png, "image/png"},
             {"https://bodies.test/long.txt", "GET", "HTTP/1.1 200 OK", QByteArray(300000, 'l'),
              "text/plain"},
             {"https://bodies.test/empty", "GET", "HTTP/1.1 204 No Content", "", "text/plain"}});
        QList<QByteArray> manyUrls;
        const QString many =
            record(m_data.filePath(QStringLiteral("many.har")), manyRequests(&manyUrls));
        const QString partial =
            HarDocument::write(m_data, QStringLiteral("partial.har"), partialEntries());
        const QString broken = writeTestFile(m_data, QStringLiteral("broken.har"), "{\"log\":");
        if (requests.isEmpty() || other.isEmpty() || limitedPath.isEmpty() || statuses.isEmpty()
            || bodies.isEmpty() || many.isEmpty() || partial.isEmpty() || broken.isEmpty())
            qFatal("The HAR files could not be written");
        m_files = std::make_unique<HarFiles>(QVariantMap{{QStringLiteral("requests"), requests},
                                                         {QStringLiteral("other"), other},
                                                         {QStringLiteral("limited"), limitedPath},
                                                         {QStringLiteral("statuses"), statuses},
                                                         {QStringLiteral("bodies"), bodies},
                                                         {QStringLiteral("many"), many},
                                                         {QStringLiteral("partial"), partial},
                                                         {QStringLiteral("broken"), broken}},
                                             m_data);
    }

    void engineAvailable(QQmlEngine *engine) override
    {
        PseudoTranslationSetUp::engineAvailable(engine);
        QQmlContext *context = engine->rootContext();
        context->setContextProperty(QStringLiteral("harReviewModel"), &m_model);
        context->setContextProperty(QStringLiteral("spareHarModel"), &m_spare);
        context->setContextProperty(QStringLiteral("harFiles"), m_files.get());
        context->setContextProperty(QStringLiteral("quillon"), &m_quillon);
    }

    void afterTests() override
    {
        m_model.clear();
        m_spare.clear();
    }

private:
    QTemporaryDir m_data;
    HarReviewModel m_model;
    HarReviewModel m_spare;
    std::unique_ptr<HarFiles> m_files;
    SavingQuillon m_quillon;
};

} // namespace

std::unique_ptr<QuickTestSetUp> makeQuickTestSetUp()
{
    return std::make_unique<HarReviewSetUp>();
}

#include "harreviewsetup.moc"
