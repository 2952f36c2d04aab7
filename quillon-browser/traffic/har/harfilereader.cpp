#include "harfilereader.h"

#include "traffic/har/harjsonevents.h"
#include "traffic/har/harstreamhandler.h"

#include "database/bodystore/bodydigest.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <boost/json/basic_parser_impl.hpp>

namespace {

constexpr qint64 kChunkBytes = 65536;
constexpr std::size_t kMaxDepth = 512;
constexpr qsizetype kSha256Bytes = 32;

using Parser = boost::json::basic_parser<HarJsonEvents>;

boost::json::parse_options strictJson()
{
    boost::json::parse_options options;
    options.max_depth = kMaxDepth;
    options.allow_comments = false;
    options.allow_trailing_commas = false;
    options.allow_invalid_utf8 = false;
    return options;
}

// What identifies the file's content without reading it again.
struct FileStamp
{
    qint64 size = -1;
    QDateTime modified;

    static FileStamp of(const QString &path)
    {
        const QFileInfo info(path);
        return {info.exists() ? info.size() : -1, info.lastModified()};
    }
    bool operator!=(const FileStamp &other) const
    {
        return size != other.size || modified != other.modified;
    }
};

// The parser's side of the pass: where it stopped and why.
class ParseRun
{
public:
    explicit ParseRun(HarStreamHandler &handler) : m_parser(strictJson(), handler) {}

    void feed(const QByteArray &chunk, bool more)
    {
        if (m_stopped)
            return;
        boost::json::error_code ec;
        const std::size_t consumed = m_parser.write_some(
            more, chunk.constData(), static_cast<std::size_t>(chunk.size()), ec);
        const qint64 before = m_fed;
        m_fed += chunk.size();
        // A document cut short is told as such once the whole file was fed.
        if (!more && ec == boost::json::error::incomplete)
            return;
        if (!ec && consumed == static_cast<std::size_t>(chunk.size()))
            return;
        m_stopped = true;
        m_position = before + static_cast<qint64>(consumed);
        m_reason =
            ec ? QString::fromStdString(ec.message())
               : QCoreApplication::translate("HarReview", "extra data after the root JSON value");
    }

    // The outcome of the parse once the whole file was fed.
    QString error(const HarStreamHandler &handler) const
    {
        if (!m_stopped && m_parser.done())
            return {};
        if (!m_stopped)
            return QCoreApplication::translate("HarReview",
                                               "Invalid HAR JSON: incomplete document.");
        if (!handler.error().isEmpty())
            return handler.error();
        return QCoreApplication::translate("HarReview", "Invalid HAR JSON at byte %1: %2")
            .arg(m_position)
            .arg(m_reason);
    }

private:
    Parser m_parser;
    qint64 m_fed = 0;
    bool m_stopped = false;
    qint64 m_position = 0;
    QString m_reason;
};

bool isCancelled(const std::shared_ptr<std::atomic<bool>> &cancel)
{
    return cancel && cancel->load();
}

QString checkedPath(const QString &path, FileStamp *stamp)
{
    if (path.isEmpty() || path.contains(QChar(0)))
        return QCoreApplication::translate("HarReview", "HAR file path is empty or invalid.");
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile() || !info.isReadable())
        return QCoreApplication::translate("HarReview", "HAR file is not available or readable: %1")
            .arg(path);
    if (info.size() == 0)
        return QCoreApplication::translate("HarReview", "HAR file is empty: %1").arg(path);
    *stamp = {info.size(), info.lastModified()};
    return {};
}

} // namespace

HarReadResult readHarFile(const QString &path, HarStreamHandler &handler,
                          const QByteArray &expectedFingerprint, const QString &changedMessage,
                          const std::shared_ptr<std::atomic<bool>> &cancel)
{
    HarReadResult result;
    if (isCancelled(cancel)) {
        result.cancelled = true;
        return result;
    }
    FileStamp before;
    result.error = checkedPath(path, &before);
    if (!result.error.isEmpty())
        return result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        result.error = QCoreApplication::translate("HarReview", "Could not open HAR file: %1")
                           .arg(file.errorString());
        return result;
    }
    const QString changedWhileReading =
        QCoreApplication::translate("HarReview", "HAR file changed while it was being read.");
    BodyDigest sha256; // OpenSSL: the processor's SHA instructions keep up with the disk
    ParseRun parse(handler);
    QByteArray chunk;
    // The parse may stop early; the hash still covers every byte of the file.
    for (qint64 remaining = before.size; remaining > 0;) {
        if (isCancelled(cancel)) {
            result.cancelled = true;
            return result;
        }
        const qint64 wanted = qMin(remaining, kChunkBytes);
        chunk.resize(wanted);
        const qint64 got = file.read(chunk.data(), wanted);
        if (got < wanted) {
            const bool failed = got < 0 || file.error() != QFileDevice::NoError;
            result.error =
                failed ? QCoreApplication::translate("HarReview", "Could not read HAR file: %1")
                             .arg(file.errorString())
                       : changedWhileReading;
            return result;
        }
        sha256.addData(chunk);
        remaining -= got;
        parse.feed(chunk, remaining > 0);
    }
    if (file.error() != QFileDevice::NoError) {
        result.error = QCoreApplication::translate("HarReview", "Could not read HAR file: %1")
                           .arg(file.errorString());
        return result;
    }
    result.fingerprint = QByteArray::fromHex(sha256.hexResult());
    if (result.fingerprint.size() != kSha256Bytes) {
        result.fingerprint.clear();
        result.error = QCoreApplication::translate(
            "HarReview", "Could not compute the SHA-256 of the HAR file.");
        return result;
    }
    const bool ownMessage = !expectedFingerprint.isEmpty() && !changedMessage.isEmpty();
    if (FileStamp::of(path) != before) {
        result.error = ownMessage ? changedMessage : changedWhileReading;
        return result;
    }
    if (!expectedFingerprint.isEmpty() && expectedFingerprint != result.fingerprint) {
        result.error = changedMessage;
        if (result.error.isEmpty()) {
            result.error = QCoreApplication::translate(
                "HarReview", "The HAR file changed after it was loaded.");
        }
        return result;
    }
    result.error = parse.error(handler);
    return result;
}
