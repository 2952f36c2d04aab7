/*
 * Makes one HTML text extractor, forwards calls to it and tears it down. create() has to run
 * first; until then, or when it refuses, parseText() gives an empty string and stop() does
 * nothing.
 */
#include "database/capturedtraffic/textextractionholder.h"

#include "webengine/htmltextextractor.h"

#include <QCoreApplication>
#include <QDebug>
#include <QThread>

TextExtractionHolder::~TextExtractionHolder()
{
    if (!m_extractor)
        return;
    m_extractor->stop();
    if (m_extractor->thread() == QThread::currentThread())
        delete m_extractor;
    else
        m_extractor->deleteLater();
}

// The page of the extractor must live on the main thread of a GUI application.
void TextExtractionHolder::create()
{
    const QCoreApplication *application = QCoreApplication::instance();
    // The class is checked by name, which needs no QtGui header; a plain QCoreApplication, as in a
    // console tool, is refused here.
    if (!application || !application->inherits("QGuiApplication")
        || QThread::currentThread() != application->thread()) {
        qDebug() << "RR HTML text extraction needs the main thread of a GUI application";
        return;
    }
    m_extractor = new HtmlTextExtractor();
}

QString TextExtractionHolder::parseText(const QByteArray &html)
{
    return m_extractor ? m_extractor->parseText(html) : QString();
}

void TextExtractionHolder::stop()
{
    if (m_extractor)
        m_extractor->stop();
}
