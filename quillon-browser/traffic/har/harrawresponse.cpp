/*
 * Makes one Body-mode pass over the HAR for a single entry, either to build a preview or to write
 * the response body to a file. Both routes require the fingerprint taken when the request list was
 * loaded, trim the encoding and let a consumer receive the text as it is parsed. The preview
 * interprets what the consumer kept, once the pass has ended without error. The export checks the
 * descriptor and encoding before it opens the target, and commits only after the whole pass has
 * succeeded.
 */
#include "harrawresponse.h"

#include "traffic/har/base64exportconsumer.h"
#include "traffic/har/harfilereader.h"
#include "traffic/har/harresponsetext.h"
#include "traffic/har/harstreamhandler.h"
#include "traffic/har/plainexportconsumer.h"
#include "traffic/har/previewbodyconsumer.h"
#include "traffic/har/utf8chunkdecoder.h"

#include "foundation/checkedsavefile.h"

#include <QCoreApplication>
#include <QTextCodec>

namespace {
using RawResponseResult = HarReviewModel::RawResponseResult;
using RawBodyDescriptor = HarReviewModel::RawBodyDescriptor;

// The preview shows what the first 262144 bytes decode to.
constexpr qsizetype TextByteLimit = 262144;

QString changedViewMessage()
{
    return QCoreApplication::translate(
        "HarReview", "The HAR file changed after its request list was loaded. Close and reopen "
                     "the acquisition before viewing response data.");
}

QString changedExportMessage()
{
    return QCoreApplication::translate(
        "HarReview", "The HAR file changed after its request list was loaded. Close and reopen "
                     "the acquisition before exporting response data.");
}

QString bodyGoneMessage()
{
    return QCoreApplication::translate("HarReview",
                                       "The selected HAR response body is no longer available.");
}

QString unsupportedEncodingMessage(const QString &encoding)
{
    return QCoreApplication::translate(
               "HarReview", "The selected HAR response uses unsupported content encoding: %1.")
        .arg(encoding);
}

QString unavailablePlaceholder()
{
    return QCoreApplication::translate("HarReview",
                                       "[Response body is not available in this HAR entry.]");
}

// Does not trim; both public functions trim the encoding before they call this.
bool isBase64(const QString &encoding)
{
    return encoding.compare(QLatin1String("base64"), Qt::CaseInsensitive) == 0;
}

// Writes through the pointer without a check, so it must not be null. The constant false lets
// callers set the message and return in one statement.
bool failWith(QString *error, const QString &message)
{
    *error = message;
    return false;
}

bool decodeUtf8Preview(const QByteArray &bytes, bool cut, QString *text, QString *error)
{
    Utf8ChunkDecoder decoder;
    // When the input was cut, flush() is skipped, because a last character left incomplete is then
    // expected. For uncut input an incomplete ending is an error.
    if (decoder.decode(bytes, text) && (cut || decoder.flush()))
        return true;
    return failWith(error, QCoreApplication::translate(
                               "HarReview", "The selected HAR response body is not valid UTF-8 "
                                            "text."));
}

// The codecs that the platform takes from ICU count no invalid input; a
// replacement character that the charset itself cannot encode can only
// stand for bytes it could not decode.
bool decodeCharsetPreview(const QByteArray &bytes, bool cut, const QString &charset,
                          QString *text, QString *error)
{
    const QTextCodec *codec = QTextCodec::codecForName(charset.toUtf8());
    if (!codec) {
        return failWith(error, QCoreApplication::translate(
                                   "HarReview",
                                   "The selected HAR response uses an unsupported text charset: "
                                   "%1.")
                                   .arg(charset));
    }
    // Passing a state makes the codec report invalid input and hold back an unfinished sequence at
    // the end, which shows up in remainingChars.
    QTextCodec::ConverterState state;
    *text = codec->toUnicode(bytes.constData(), int(bytes.size()), &state);
    // Leftover bytes count only when nothing was cut. A charset that can encode the replacement
    // character, such as UTF-16, is exempt from the last test because the character may really be
    // in the body.
    const bool invalid = state.invalidChars > 0 || (!cut && state.remainingChars > 0)
                         || (!codec->canEncode(QChar::ReplacementCharacter)
                             && text->contains(QChar::ReplacementCharacter));
    if (!invalid)
        return true;
    return failWith(error, QCoreApplication::translate(
                               "HarReview", "The selected HAR response body is not valid %1 text.")
                               .arg(charset));
}

// Decodes at most the first 262144 bytes; a sequence cut by that limit is
// not an error.
bool decodePreviewText(QByteArray bytes, bool *cut, const QString &charset, QString *text,
                       QString *error)
{
    // Exactly 262144 bytes pass uncut. The flag is only ever raised here: it may come in true
    // because the consumer had already stopped collecting, and that must be kept.
    if (bytes.size() > TextByteLimit) {
        bytes.truncate(TextByteLimit);
        *cut = true;
    }
    return charset.isEmpty() ? decodeUtf8Preview(bytes, *cut, text, error)
                             : decodeCharsetPreview(bytes, *cut, charset, text, error);
}

// Reads captureTruncated for the file name, so that field has to be set in the result beforehand.
void markDownloadable(RawResponseResult *result, int entryIndex, const QString &url,
                      const QString &mimeType)
{
    result->downloadAvailable = true;
    result->entryIndex = entryIndex;
    result->suggestedFileName =
        suggestedResponseFileName(url, mimeType, result->captureTruncated);
}

// Sets the preview text of decoded text, or the error.
void setTextPreview(RawResponseResult *result, const QByteArray &bytes, bool cut,
                    const QString &charset)
{
    QString text;
    // On failure the error is set and the text stays empty. A download marked earlier remains
    // available, since the body can still be exported when it cannot be shown as text.
    if (!decodePreviewText(bytes, &cut, charset, &text, &result->error))
        return;
    result->text = sanitizePreviewText(text, &cut);
    // Joined with the existing value, so a body that was captured only in part stays marked as
    // truncated even if the whole of that part fits in the preview.
    result->truncated = result->truncated || cut;
}

void previewBase64Body(const PreviewBodyConsumer &consumer, const QString &mimeType,
                       RawResponseResult *result)
{
    const Base64BodyDecoder &decoder = consumer.decoder();
    // A body that is not text is shown as its base64 characters, taken from the decoder's own
    // preview, and does not go through charset decoding.
    if (!isTextualMimeType(mimeType)) {
        result->binary = true;
        bool cut = decoder.base64PreviewTruncated();
        result->text =
            binaryBase64Preview(QString::fromLatin1(decoder.base64Preview()), mimeType, &cut);
        result->truncated = result->truncated || cut;
        return;
    }
    setTextPreview(result, decoder.decodedPreview(), decoder.decodedPreviewTruncated(),
                   charsetFromMimeType(mimeType));
}

// Plain text in the HAR is UTF-8 whatever its charset parameter says.
void previewPlainBody(const PreviewBodyConsumer &consumer, int entryIndex, const QString &url,
                      const QString &mimeType, RawResponseResult *result)
{
    // An empty MIME type is treated as text. A named type that is not textual gets a placeholder
    // and no download, matching exportableEncoding(), which refuses the same combination.
    if (!isTextualMimeType(mimeType) && !mimeType.trimmed().isEmpty()) {
        result->binary = true;
        // The MIME type is part of this message and comes from the caller, so the message is
        // sanitized like body text.
        result->text = sanitizePreviewText(
            QCoreApplication::translate(
                "HarReview", "[Binary response body (%1); no safe text preview is available.]")
                .arg(mimeType),
            nullptr);
        return;
    }
    // Marked before decoding, so a preview that fails still leaves the download on offer.
    markDownloadable(result, entryIndex, url, mimeType);
    setTextPreview(result, consumer.plainText(), consumer.plainTextTruncated(), QString());
}

// What the pass found of the entry; false when that already settles the
// result (an error or a placeholder text).
bool bodyWasFound(const HarStreamHandler &handler, const RawBodyDescriptor &descriptor,
                  RawResponseResult *result)
{
    // The descriptor says what the entry is expected to hold and the handler what this pass met.
    // If the descriptor expects nothing, a placeholder is shown; if it expects something the pass
    // did not meet, that is an error. The handler's flags mean something only after the pass has
    // finished.
    if (!handler.targetSeen()) {
        result->error = QCoreApplication::translate(
            "HarReview", "The selected HAR request is no longer available.");
    } else if (!descriptor.hasContent) {
        result->text = unavailablePlaceholder();
    } else if (!handler.targetContentSeen()) {
        result->error = QCoreApplication::translate(
            "HarReview", "The selected HAR request does not contain a response content object.");
    } else if (!descriptor.hasText) {
        result->text = descriptor.captureState.isEmpty()
                           ? unavailablePlaceholder()
                           : QCoreApplication::translate(
                                 "HarReview", "[Response body is not available; capture state: "
                                              "%1.]")
                                 .arg(descriptor.captureState);
    } else if (!handler.targetTextSeen()) {
        result->error = bodyGoneMessage();
    } else {
        return true;
    }
    return false;
}

// Refuses bodies whose original bytes cannot be reconstructed.
bool exportableEncoding(const QString &encoding, const QString &mimeType, QString *error)
{
    if (isBase64(encoding))
        return true;
    // With base64 handled above, any other non-empty encoding is unknown and its bytes cannot be
    // recovered.
    if (!encoding.isEmpty())
        return failWith(error, unsupportedEncodingMessage(encoding));
    if (!isTextualMimeType(mimeType) && !mimeType.trimmed().isEmpty()) {
        return failWith(error, QCoreApplication::translate(
                                   "HarReview",
                                   "The selected binary HAR response has no base64 encoding, so "
                                   "its original bytes cannot be reconstructed safely."));
    }
    return true;
}

// Returns null with the error set when the plain consumer could not be constructed. The consumer
// is given the file as a bare pointer, so the file must outlive it.
std::unique_ptr<StreamBodyConsumer> exportConsumer(bool base64, QIODevice *file,
                                                   const QString &mimeType, QString *error)
{
    if (base64)
        return std::make_unique<Base64ExportConsumer>(file);
    auto plain = std::make_unique<PlainExportConsumer>(file, mimeType);
    if (!plain->constructionError().isEmpty()) {
        *error = plain->constructionError();
        return nullptr;
    }
    return plain;
}

// Streams the body into the open file and commits it; cancels on failure.
bool writeBody(CheckedSaveFile &file, StreamBodyConsumer &consumer, const QString &harPath,
               int entryIndex, const QByteArray &fingerprint, QString *error)
{
    HarStreamHandler handler(HarStreamHandler::Mode::Body, entryIndex, &consumer);
    // No cancel flag is passed, so an export runs to its end and pass.cancelled is not looked at.
    const HarReadResult pass = readHarFile(harPath, handler, fingerprint, changedExportMessage(),
                                           nullptr);
    QString failure = pass.error;
    // A pass can end without an error and still not have met the body, for instance when the entry
    // index is too high. Committing then would leave an empty file that looks like a valid
    // download.
    if (failure.isEmpty()
        && !(handler.targetSeen() && handler.targetContentSeen() && handler.targetTextSeen())) {
        failure = bodyGoneMessage();
    }
    if (!failure.isEmpty()) {
        // The bytes already written are provisional until the pass has checked the whole HAR
        // against the fingerprint, so a failure at any point discards all of them.
        file.cancelWriting();
        return failWith(error, failure);
    }
    if (!file.commit()) {
        return failWith(error, QCoreApplication::translate(
                                   "HarReview", "Could not finish saving the response body: %1")
                                   .arg(file.errorString()));
    }
    return true;
}
} // namespace

RawResponseResult buildRawResponsePreview(const QString &harPath, int entryIndex,
                                          const QByteArray &fingerprint, const QString &url,
                                          const QString &mimeType,
                                          const RawBodyDescriptor &descriptor,
                                          const std::shared_ptr<std::atomic<bool>> &cancel)
{
    RawResponseResult result;
    result.truncationReason = descriptor.truncationReason;
    result.omittedBytes = descriptor.omittedBytes;
    // Starts from what the descriptor says about the capture; the preview steps can raise
    // truncated further, while captureTruncated keeps describing the capture alone.
    result.truncated = descriptor.capturedPrefix;
    result.captureTruncated = descriptor.capturedPrefix;
    // Without a fingerprint there is nothing to compare the file with, so it is reported as
    // changed and no pass is started.
    if (fingerprint.isEmpty()) {
        result.error = changedViewMessage();
        return result;
    }
    const QString encoding = descriptor.encoding.trimmed();
    PreviewBodyConsumer consumer(encoding, mimeType);
    HarStreamHandler handler(HarStreamHandler::Mode::Body, entryIndex, &consumer);
    const HarReadResult pass =
        readHarFile(harPath, handler, fingerprint, changedViewMessage(), cancel);
    // A cancelled result has neither text nor error, only the truncation details copied from the
    // descriptor. The caller has to recognise it by its own cancel flag.
    if (pass.cancelled)
        return result;
    if (!pass.error.isEmpty()) {
        result.error = pass.error;
        return result;
    }
    if (!bodyWasFound(handler, descriptor, &result))
        return result;
    // The body is interpreted only here, after the pass, so an unsupported encoding is reported
    // later than a changed file or a missing body.
    if (isBase64(encoding)) {
        markDownloadable(&result, entryIndex, url, mimeType);
        previewBase64Body(consumer, mimeType, &result);
    } else if (!encoding.isEmpty()) {
        result.error = unsupportedEncodingMessage(encoding);
    } else {
        previewPlainBody(consumer, entryIndex, url, mimeType, &result);
    }
    return result;
}

bool exportRawResponseBody(const QString &harPath, int entryIndex, const QByteArray &fingerprint,
                           const QString &mimeType, const RawBodyDescriptor &descriptor,
                           const QString &targetPath, QString *error)
{
    QString localError;
    // Callers may pass null for the error. The local string then takes the message, so the helpers
    // can write to it unconditionally.
    QString *message = error ? error : &localError;
    message->clear();
    if (fingerprint.isEmpty())
        return failWith(message, changedExportMessage());
    // This and the encoding check come before the file is opened, so a body that cannot be
    // exported leaves the target path untouched.
    if (!descriptor.hasContent || !descriptor.hasText) {
        return failWith(message, QCoreApplication::translate(
                                     "HarReview", "The selected HAR response body is not "
                                                  "available."));
    }
    const QString encoding = descriptor.encoding.trimmed();
    if (!exportableEncoding(encoding, mimeType, message))
        return false;
    CheckedSaveFile file(targetPath);
    // Set before open(). Writing directly over the target would leave nothing for cancelWriting()
    // to restore when the pass fails halfway.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        return failWith(message, QCoreApplication::translate(
                                     "HarReview", "Could not open the response download file: %1")
                                     .arg(file.errorString()));
    }
    // Declared after the file and so destroyed before it, which keeps the pointer it was given
    // valid for its whole life.
    const std::unique_ptr<StreamBodyConsumer> consumer =
        exportConsumer(isBase64(encoding), &file, mimeType, message);
    if (!consumer) {
        file.cancelWriting();
        return false;
    }
    return writeBody(file, *consumer, harPath, entryIndex, fingerprint, message);
}
