#include "rules/xaptbodyfilestages.h"
#include "foundation/checkedsavefile.h"
#include "foundation/erroroutput.h"
#include "rules/xaptbodyreplacer.h"
#include "rules/xaptbodyutf8writer.h"

#include <QByteArrayMatcher>
#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>

namespace {

// Qt's stateful decoder keeps the bytes of a sequence cut off by the end of
// its input to itself: at the end of a body they are a truncated character.
class Utf8Decoder : public QStringDecoder
{
public:
    Utf8Decoder()
        : QStringDecoder(QStringDecoder::Utf8)
    {
    }

    bool isInsideSequence() const { return state.remainingChars != 0; }
};

bool openFiles(QFile *input, CheckedSaveFile *output, QString *error)
{
    if (!input->open(QIODevice::ReadOnly))
        return failWith(error, input->errorString());
    if (!output->open(QIODevice::WriteOnly))
        return failWith(error, output->errorString());
    return true;
}

bool writeBytes(CheckedSaveFile *output, const char *data, qint64 length)
{
    return length == 0 || output->write(data, length) == length;
}

} // namespace

bool XAPTBodyFileStages::transformBytesFile(const QString &inputPath, const QString &outputPath,
                                            const XAPTBodyTransformSpec &spec, qint64 *count,
                                            QString *error)
{
    QFile input(inputPath);
    CheckedSaveFile output(outputPath);
    if (!openFiles(&input, &output, error))
        return false;
    const QByteArrayMatcher needle(spec.pattern.toUtf8());
    const qsizetype needleLength = needle.pattern().size();
    const QByteArray replacement = spec.replacement.toUtf8();
    // The chunk and the carried bytes that might begin a needle.
    QByteArray buffer(ChunkBytes + needleLength, Qt::Uninitialized);
    qsizetype carried = 0;
    qint64 found = 0;
    for (bool end = false; !end;) {
        const qint64 read = input.read(buffer.data() + carried, ChunkBytes);
        if (read < 0)
            return failWith(error, input.errorString());
        end = read == 0;
        const qsizetype size = carried + read;
        const qsizetype heldBack = end ? 0 : std::min(needleLength - 1, size);
        qsizetype from = 0;
        for (qsizetype at = needle.indexIn(buffer.constData(), size, from);
             at >= 0 && at < size - heldBack;
             at = needle.indexIn(buffer.constData(), size, from)) {
            if (!writeBytes(&output, buffer.constData() + from, at - from)
                || !writeBytes(&output, replacement.constData(), replacement.size()))
                return failWith(error, output.errorString());
            ++found;
            from = at + needleLength;
        }
        const qsizetype written = std::max(from, size - heldBack);
        if (!writeBytes(&output, buffer.constData() + from, written - from))
            return failWith(error, output.errorString());
        carried = size - written;
        std::memmove(buffer.data(), buffer.constData() + written, size_t(carried));
    }
    if (!output.commit())
        return failWith(error, output.errorString());
    *count = found;
    return true;
}

bool XAPTBodyFileStages::transformTextFile(const QString &inputPath, const QString &outputPath,
                                           const XAPTBodyTransformSpec &spec, qint64 *count,
                                           QString *error)
{
    QFile input(inputPath);
    CheckedSaveFile output(outputPath);
    if (!openFiles(&input, &output, error))
        return false;
    Utf8Decoder decoder;
    XAPTBodyUtf8Writer writer(&output);
    const auto replacer = XAPTBodyReplacer::create(spec);
    const auto sink = [&writer](QStringView fragment) { return writer.write(fragment); };
    QByteArray chunk(ChunkBytes, Qt::Uninitialized);
    for (bool end = false; !end;) {
        const qint64 read = input.read(chunk.data(), ChunkBytes);
        if (read < 0)
            return failWith(error, input.errorString());
        end = read == 0;
        replacer->append(QString(decoder.decode(QByteArrayView(chunk.constData(), read))));
        if (decoder.hasError() || (end && decoder.isInsideSequence()))
            return failWith(error, QStringLiteral("Body is not valid UTF-8 text"));
        if (!replacer->run(end, sink))
            return failWith(error, replacer->error().isEmpty() ? output.errorString()
                                                               : replacer->error());
    }
    const QString encodeFailure = QStringLiteral("Could not encode transformed UTF-8 text");
    if (!writer.finish())
        return failWith(error, encodeFailure);
    if (!output.commit())
        return failWith(error,
                        output.errorString().isEmpty() ? encodeFailure : output.errorString());
    *count = replacer->count();
    return true;
}
