#pragma once

#include "norvalib_global.h"

#include <QFile>

// A file for a PDF writer that records failed writes. The PDF engine ignores
// them, so a full disk would leave a cut-off PDF that looks finished;
// unbuffered, every write reaches the file or is recorded here.
class NORVALIB_EXPORT CheckedPdfFile : public QFile
{
public:
    explicit CheckedPdfFile(const QString &path);

    bool openForWriting();
    // True when every write so far reached the file whole.
    bool complete() const;

protected:
    qint64 writeData(const char *data, qint64 length) override;

private:
    bool m_complete = true;
};
