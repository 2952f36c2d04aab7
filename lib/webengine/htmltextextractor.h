#pragma once

#include "norvalib_global.h"

#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class ConsoleCapturePage;
struct HtmlParseState;

// The visible text of an HTML document, as the web engine's own DOM parser and
// innerText produce it, from a hidden page that is never shown.
// Thread: create and destroy on the main thread (the page lives there);
// parseText() is called from worker threads and blocks for up to about 30 s.
class NORVALIB_EXPORT HtmlTextExtractor : public QObject
{
    Q_OBJECT

public:
    explicit HtmlTextExtractor(QObject *parent = nullptr);
    ~HtmlTextExtractor() override;

    // The inner text of the document's body, or the last console message of the
    // run when that is empty; empty on stop, failure or time-out.
    QString parseText(const QByteArray &html);
    // Refuses later extractions and ends a waiting one within 100 ms.
    void stop();
    bool isStopped() const;

private:
    static QString scriptFor(const QByteArray &html);
    void runOnPage(const std::shared_ptr<HtmlParseState> &state, const QString &script);
    QString waitFor(const std::shared_ptr<HtmlParseState> &state);

    QMutex parseLock;
    std::atomic_bool stopped{false};
    // Written and read on the main thread only.
    QString lastConsoleText;
    ConsoleCapturePage *m_page = nullptr;
};
