// The set-up of the HAR review's cases: application HARs the real recorder wrote from
// interceptor events ("requests" with four requests, "other" with two) and one with a header
// longer than the review keeps ("limited"), which no recorder writes. The program's HAR review
// model is published as `harReviewModel` and a second one as `spareHarModel`, both empty;
// `harFiles` loads and clears them.
#include "hardocument.h"
#include "harevents.h"
#include "memorybodychunkreader.h"
#include "quicktestsetup.h"

#include "traffic/har/harrecorder.h"
#include "traffic/har/harreviewmodel.h"

#include <QJsonArray>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QVariantMap>

#include <memory>

namespace {

struct RecordedRequest
{
    const char *url;
    const char *method;
    const char *statusLine;
    QByteArray body;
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
                                + QStringLiteral("\r\nContent-Type: text/html\r\n");
        if (!recorder.recordRequest(HarEvents::request(captureId, 0, requestId,
                                                       QString::fromLatin1(request.url),
                                                       QString::fromLatin1(request.method)))
            || !recorder.recordResponse(HarEvents::response(captureId, 0, requestId, headers))
            || !HarEvents::recordResponseBody(recorder, requestId,
                                              HarEvents::body(captureId, HarRecorder::ResponseBody,
                                                              0, request.body)))
            return {};
    }
    return recorder.finalize().ok ? path : QString();
}

// Loads and clears the published models, which QML cannot do itself.
class HarFiles : public QObject
{
    Q_OBJECT

public:
    explicit HarFiles(const QVariantMap &paths)
        : m_paths(paths)
    {
    }

    Q_INVOKABLE void load(QObject *model, const QString &name) const
    {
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
};

class HarReviewSetUp : public QuickTestSetUp
{
public:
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
        if (requests.isEmpty() || other.isEmpty() || limitedPath.isEmpty())
            qFatal("The HAR files could not be written");
        m_files =
            std::make_unique<HarFiles>(QVariantMap{{QStringLiteral("requests"), requests},
                                                   {QStringLiteral("other"), other},
                                                   {QStringLiteral("limited"), limitedPath}});
    }

    void engineAvailable(QQmlEngine *engine) override
    {
        QQmlContext *context = engine->rootContext();
        context->setContextProperty(QStringLiteral("harReviewModel"), &m_model);
        context->setContextProperty(QStringLiteral("spareHarModel"), &m_spare);
        context->setContextProperty(QStringLiteral("harFiles"), m_files.get());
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
};

} // namespace

std::unique_ptr<QuickTestSetUp> makeQuickTestSetUp()
{
    return std::make_unique<HarReviewSetUp>();
}

#include "harreviewsetup.moc"
