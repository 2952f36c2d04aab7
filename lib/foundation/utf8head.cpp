#include "foundation/utf8head.h"

#include <QtGlobal>

qsizetype utf8IncompleteTailBytes(QByteArrayView bytes)
{
    const qsizetype available = qMin<qsizetype>(3, bytes.size());
    for (qsizetype back = 1; back <= available; ++back) {
        const uchar byte = uchar(bytes.at(bytes.size() - back));
        if ((byte & 0xc0) == 0x80)
            continue;
        const qsizetype length = byte >= 0xf0 ? 4 : byte >= 0xe0 ? 3 : byte >= 0xc0 ? 2 : 1;
        return length > back ? back : 0;
    }
    return 0;
}

QString utf8Head(QByteArrayView text, qsizetype maxBytes)
{
    if (text.size() <= maxBytes)
        return QString::fromUtf8(text);
    const QByteArrayView head = text.first(maxBytes);
    const qsizetype cut = utf8IncompleteTailBytes(head);
    QString decoded = QString::fromUtf8(head.chopped(cut));
    if (cut > 0)
        decoded += QChar(QChar::ReplacementCharacter);
    return decoded;
}
