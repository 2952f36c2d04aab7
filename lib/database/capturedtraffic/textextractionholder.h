#pragma once

#include <QByteArray>
#include <QString>

class HtmlTextExtractor;

// Owns the HTML text extractor of the workspace table. Its hidden page must live
// on the main thread of a GUI application, so the extractor is made only there;
// without one every extraction is empty.
// Thread: create() and destruction on the main thread; parseText() from any
// thread but the main one; stop() from any thread.
class TextExtractionHolder
{
public:
    TextExtractionHolder() = default;
    // Stops the extractor and frees it: at once on its own thread, else later there.
    ~TextExtractionHolder();
    TextExtractionHolder(const TextExtractionHolder &) = delete;
    TextExtractionHolder &operator=(const TextExtractionHolder &) = delete;

    void create();
    // The visible text of the document; empty without an extractor, on stop,
    // failure or time-out.
    QString parseText(const QByteArray &html);
    // Refuses later extractions and ends a waiting one.
    void stop();

private:
    HtmlTextExtractor *m_extractor = nullptr;
};
