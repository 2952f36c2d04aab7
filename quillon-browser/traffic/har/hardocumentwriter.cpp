#include "hardocumentwriter.h"

#include "harbodywriter.h"
#include "harentrywriter.h"
#include "haroutputsink.h"

#include "foundation/checkedsavefile.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

HarDocumentWriter::HarDocumentWriter(const QString &creatorName, const QString &creatorVersion,
                                     HarRecorder::BodyChunkReader *reader, bool throughProxy)
    : m_creatorName(creatorName),
      m_creatorVersion(creatorVersion),
      m_reader(reader),
      m_throughProxy(throughProxy)
{
}

QString HarDocumentWriter::comment(bool throughProxy)
{
    // The engine bridge takes a response body only once the response has ended
    // and leaves bodies above its capture limit untaken (marked incomplete).
    const QString text = QStringLiteral(
        "Best-effort HTTP/HTTPS application traffic observed by the embedded browser; this is "
        "not a wire-level capture. Browser-observed request and decoded response bodies are "
        "taken from the browser engine once the request was sent or the response has ended, "
        "stored in the acquisition database and streamed into this HAR as base64; a response "
        "body above the engine capture limit of 67108864 bytes may be left untaken and is then "
        "marked incomplete, never truncated. Genuine network, source, or storage failures are "
        "marked incomplete.");
    if (!throughProxy)
        return text;
    return text
           + QStringLiteral(" The acquisition's route went through a proxy, for which the "
                            "engine reports the proxy's address rather than the server's: "
                            "serverIPAddress is left out of every entry.");
}

void HarDocumentWriter::write(const QString &path,
                              QList<HarRecorder::Private::EntryPointer> entries,
                              HarRecorder::Result &result) const
{
    if (path.trimmed().isEmpty()) {
        result.error = QStringLiteral("The HAR output path is empty.");
        return;
    }
    CheckedSaveFile file(path);
    result.error = openFile(file, path);
    if (!result.error.isEmpty())
        return;
    std::sort(entries.begin(), entries.end(), [](const auto &left, const auto &right) {
        return left->sequence < right->sequence;
    });
    HarOutputSink sink(&file);
    QString error;
    if (!streamDocument(sink, entries, &error)) {
        result.error = QStringLiteral("Could not stream the complete HAR document: %1").arg(error);
        file.cancelWriting();
        return;
    }
    const QString digest = sink.sha256();
    if (digest.isEmpty()) {
        result.error = QStringLiteral("Could not compute the HAR document's SHA-256.");
        file.cancelWriting();
        return;
    }
    result.error = commitFile(file);
    if (!result.error.isEmpty())
        return;
    result.ok = true;
    result.bytesWritten = sink.bytesWritten();
    result.sha256 = digest;
}

QString HarDocumentWriter::openFile(CheckedSaveFile &file, const QString &path) const
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir(folder).exists() && !QDir().mkpath(folder))
        return QStringLiteral("Could not create the HAR output directory: %1").arg(folder);
    // Owner-only before the first byte; a replaced file's wider mode is not kept.
    if (!file.open(QIODevice::WriteOnly)
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return QStringLiteral("Could not open the HAR output file %1: %2").arg(path, reason);
    }
    return {};
}

bool HarDocumentWriter::streamDocument(HarOutputSink &sink,
                                       const QList<HarRecorder::Private::EntryPointer> &entries,
                                       QString *error) const
{
    const QJsonObject head{
        {QStringLiteral("creator"), QJsonObject{{QStringLiteral("name"), m_creatorName},
                                                {QStringLiteral("version"), m_creatorVersion}}},
        {QStringLiteral("version"), QStringLiteral("1.2")}};
    if (!sink.write("{\"log\":{" + HarOutputSink::members(head) + ",\"entries\":[")) {
        *error = sink.error();
        return false;
    }
    HarBodyWriter bodies(sink, m_reader);
    HarEntryWriter writer(sink, bodies);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if ((i > 0 && !sink.write(",")) || !writer.write(*entries.at(i), error)) {
            if (error->isEmpty())
                *error = sink.error();
            return false;
        }
    }
    const QJsonObject tail{{QStringLiteral("comment"), comment(m_throughProxy)}};
    if (!sink.write("]," + HarOutputSink::members(tail) + "}}")) {
        *error = sink.error();
        return false;
    }
    return true;
}

QString HarDocumentWriter::commitFile(CheckedSaveFile &file)
{
    if (!file.commit())
        return QStringLiteral("Could not commit the HAR output file: %1").arg(file.errorString());
    return {};
}
