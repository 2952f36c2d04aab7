/*
 * Passes a body's pieces to a device, re-encoded when the MIME type names a charset. Without a
 * charset the pieces are written as they come and finish has nothing to check. With one, each
 * piece runs through a UTF-8 decoder and then an encoder, both of which carry state, so pieces
 * must arrive in body order and finish must follow the last one.
 */
#include "plainexportconsumer.h"

#include "traffic/har/harresponsetext.h"

#include <QCoreApplication>
#include <QIODevice>

namespace {
QString invalidUtf8Message()
{
    return QCoreApplication::translate("HarReview",
                                       "The selected HAR response text is not valid UTF-8.");
}
} // namespace

PlainExportConsumer::PlainExportConsumer(QIODevice *output, const QString &mimeType)
    : m_output(output)
    , m_charset(charsetFromMimeType(mimeType))
{
    if (m_charset.isEmpty())
        return;
    m_encoder = QTextCodec::codecForName(m_charset.toUtf8());
    // The encoder stays null here, so consume and finish test the construction error before
    // anything can use it.
    if (!m_encoder) {
        m_constructionError =
            QCoreApplication::translate("HarReview",
                                        "The selected HAR response uses an unsupported text "
                                        "charset: %1.")
                .arg(m_charset);
    }
}

bool PlainExportConsumer::consume(QByteArrayView bytes, QString *error)
{
    if (!m_constructionError.isEmpty())
        return report(m_constructionError, error);
    if (m_charset.isEmpty())
        return write(bytes, error);
    QString characters;
    // A sequence split between pieces is no error: the byte C3 alone yields no character yet, and
    // A9 in the next piece completes it.
    if (!m_utf8.decode(bytes, &characters))
        return report(invalidUtf8Message(), error);
    return encodeAndWrite(characters, error);
}

bool PlainExportConsumer::finish(QString *error)
{
    if (!m_constructionError.isEmpty())
        return report(m_constructionError, error);
    if (m_charset.isEmpty())
        return true;
    if (!m_utf8.flush()) {
        // The flush also fails after an earlier decoding error, so a message already left by
        // consume is kept.
        if (error && error->isEmpty())
            *error = invalidUtf8Message();
        return false;
    }
    // The codec keeps no bytes back between calls and offers no flush: what
    // each piece produced has already been written.
    return true;
}

bool PlainExportConsumer::encodeAndWrite(const QString &characters, QString *error)
{
    const qsizetype before = m_encoderState.invalidChars;
    const QByteArray bytes =
        m_encoder->fromUnicode(characters.constData(), int(characters.size()), &m_encoderState);
    // The state spans the whole body, so a change in its count marks this piece as
    // unrepresentable. None of this piece is written, but earlier pieces are already in the
    // output.
    if (m_encoderState.invalidChars != before)
        return report(unrepresentableMessage(), error);
    return write(bytes, error);
}

bool PlainExportConsumer::write(QByteArrayView bytes, QString *error)
{
    // A partial write counts as a failure, as does a null output, which has no device error to
    // quote.
    if (m_output && m_output->write(bytes.data(), bytes.size()) == bytes.size())
        return true;
    return report(QCoreApplication::translate("HarReview",
                                              "Could not write the complete response body: %1")
                      .arg(m_output ? m_output->errorString() : QString()),
                  error);
}

bool PlainExportConsumer::report(const QString &message, QString *error) const
{
    if (error)
        *error = message;
    return false;
}

QString PlainExportConsumer::unrepresentableMessage() const
{
    return QCoreApplication::translate("HarReview",
                                       "The selected HAR response contains text that cannot be "
                                       "represented as %1 bytes.")
        .arg(m_charset);
}
