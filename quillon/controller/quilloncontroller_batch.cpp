#include "controller/quilloncontroller.h"

#include "controller/browserrun.h"
#include "controller/savedproxies.h"

#include "platform/settings/configuration.h"

#include "foundation/filesystemutil.h"
#include "foundation/scriptliteral.h"

#include <QDebug>
#include <QDir>
#include <QJSValue>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// "/(more|show)/gi" of the lines "more" and "show"; empty lines stay.
// The investigator's patterns, one a line, as one expression of the script: a "/" or a
// quote in a pattern stays part of the pattern, never of the script's source.
QString expanderPattern(const QString &patterns)
{
    return ScriptLiteral::regExp(
        QLatin1Char('(') + patterns.split(QLatin1Char('\n')).join(QLatin1Char('|')) + QLatin1Char(')'),
        QStringLiteral("gi"));
}

QString genericExpanderScript()
{
    const QString path = FileSystemUtil::AppDataDir + QDir::separator() + QStringLiteral("config")
                         + QDir::separator() + FileSystemUtil::ZKQDomainFileName;
    const QJsonObject settings = QJsonDocument::fromJson(FileSystemUtil::readFile(path)).object();
    return settings.value(QStringLiteral("generic.expander"))
        .toObject()
        .value(QStringLiteral("script"))
        .toString();
}

} // namespace

QString QuillonController::setBatch(QString batch)
{
    return m_batch.set(batch);
}

void QuillonController::clearBatch()
{
    auditAction(QStringLiteral("clearBatch"));
    m_batch.clear();
}

void QuillonController::continueBatch(QVariant acquisition)
{
    auditAction(QStringLiteral("continueBatch"));
    startBrowser(acquisition, false);
}

void QuillonController::continueBatchNext()
{
    auditAction(QStringLiteral("continueBatchNext"));
    if (!m_run->acquisition()) {
        qWarning() << "continueBatchNext: no acquisition was launched to copy";
        callWindow("closeSpinner");
        return;
    }
    auto *next = new Acquisition(m_run->acquisition(), this);
    startBrowser(QVariant::fromValue<QObject *>(next), false);
}

QString QuillonController::batchUrl() const
{
    return m_batch.head();
}

void QuillonController::useNextBatchProxy()
{
    if (!m_savedProxies->useAll() || m_batch.isEmpty())
        return;
    qDebug() << "startign use all prox" << m_batch.headProxiesUsed() << m_savedProxies->count();
    const int index = m_batch.takeProxy(m_savedProxies->count());
    if (index >= 0)
        m_savedProxies->configureFrom(index);
}

void QuillonController::nextBatch()
{
    qDebug() << "nextBatch";
    if (m_batch.finishHead(m_savedProxies->useAll(), m_savedProxies->count()))
        storeBatchProgress();
    if (m_batch.isEmpty()) {
        callWindow("closeSpinner");
        return;
    }
    callWindow("closeSpinner");
    callWindow("showBatchGui", {tr("PROCESSED %1 of %2 next url: %3")
                                    .arg(m_batch.doneCount())
                                    .arg(m_batch.totalCount())
                                    .arg(m_batch.head())});
}

// The case keeps the full list after every address, so that an interrupted
// batch can be continued; a refused update changes it in memory only.
void QuillonController::storeBatchProgress()
{
    qDebug() << "nextBatch pop";
    if (!selectedCase()) {
        qWarning() << "nextBatch: no case selected to keep the batch in";
        return;
    }
    selectedCase()->setBatchUrls(m_batch.fullText());
    auditAction(QStringLiteral("updateCase"));
    if (rejectIfBusy("updateCase"))
        return;
    if (openCaseDatabase(selectedCase()))
        selectedCase()->updateInDb();
    m_tables.refreshCase(selectedCase());
}

void QuillonController::runExpander(QVariant view, QString patterns, QString tag)
{
    QObject *webView = view.value<QObject *>();
    if (!webView) {
        qWarning() << "runExpander without a web view";
        return;
    }
    QStringList code;
    const QString script = genericExpanderScript();
    // All five in one pass: a pattern or selector holding "%2" stays as it is.
    const QString empty = QStringLiteral("/()/gi");
    if (!script.isEmpty())
        code << script.arg(QStringLiteral("false"), empty, empty, expanderPattern(patterns),
                           ScriptLiteral::quotedContent(tag));
    code << QStringLiteral("expand()");
    const quint32 world = quint32(m_expanderWorld++);
    for (const QString &text : std::as_const(code)) {
        QMetaObject::invokeMethod(webView, "runJavaScript", Q_ARG(QString, text),
                                  Q_ARG(quint32, world), Q_ARG(QJSValue, QJSValue()));
    }
}
