#include "integrity/integrityverifier.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <unicode/uchar.h>
#include <unicode/ustring.h>

namespace {

QJsonObject readStatus(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Full folding: "ß" becomes "ss", as "SS" does.
QString caseFolded(const QString &text)
{
    static_assert(sizeof(UChar) == sizeof(char16_t));
    const auto *source = reinterpret_cast<const UChar *>(text.utf16());
    // A character folds to at most three.
    QString folded(text.size() * 3, Qt::Uninitialized);
    UErrorCode error = U_ZERO_ERROR;
    const int32_t length = u_strFoldCase(reinterpret_cast<UChar *>(folded.data()),
                                         int32_t(folded.size()), source, int32_t(text.size()),
                                         U_FOLD_CASE_DEFAULT, &error);
    if (U_FAILURE(error)) {
        qWarning() << "Case folding failed:" << u_errorName(error);
        return text.toCaseFolded();
    }
    folded.truncate(length);
    return folded;
}

} // namespace

IntegrityVerifier::IntegrityVerifier(const QString &statusFile, QObject *parent)
    : QObject(parent), m_statusFile(statusFile), m_status(readStatus(statusFile))
{
}

bool IntegrityVerifier::start(const IntegrityCheck::Request &request)
{
    Q_UNUSED(request)
    if (m_busy)
        return false;
    qWarning() << "Integrity verification is not available yet";
    return false;
}

bool IntegrityVerifier::isAltered(const QString &caseDirectory, const QString &id) const
{
    return m_status.value(statusKey(caseDirectory, id)).toObject().value("altered").toBool();
}

QString IntegrityVerifier::statusKey(const QString &caseDirectory, const QString &id)
{
    const QString folder = QDir::cleanPath(QFileInfo(caseDirectory).absoluteFilePath());
    const QByteArray text = (caseFolded(folder) + QLatin1Char('\n') + id).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
}
