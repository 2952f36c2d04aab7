#pragma once

#include "testfiles.h"

#include "archive/bit7zwrapper.h"

#include <QByteArray>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

// A secure download as an acquisition keeps it: the downloaded file in a password-protected
// 7z archive, beside the "-summary.json" sidecar that names the archive and the name under
// which the file was downloaded.
namespace SecureDownloadArchive {

inline const QString Password = QStringLiteral("correct horse");
inline const QString OriginalName = QStringLiteral("Quarterly report.pdf");
inline const QString DecryptFailure = QStringLiteral(
    "Unable to decrypt and save the file. Check the password, destination and available disk "
    "space.");

// The downloaded file's bytes: every byte value, in no simple run.
inline QByteArray originalBytes()
{
    QByteArray bytes;
    for (int i = 0; i < 300000; ++i)
        bytes.append(char((i * 13 + i / 7) % 256));
    return bytes;
}

// The sidecar of the download stored as `name`; a plain download's names no archive.
inline QByteArray summaryOf(const QString &name, bool secure)
{
    QJsonObject information{{"File Name", name}, {"Original File Name", OriginalName},
                            {"Download Timestamp", "20261217-090500000UTC"}};
    if (secure)
        information.insert(QStringLiteral("Secure Archive Name"), name);
    return QJsonDocument(QJsonObject{{"File information", information}}).toJson();
}

// Writes the archive of originalBytes() under Password at the path, with its sidecar.
inline bool write(const QString &archive)
{
    Bit7zWrapper wrapper{QString()};
    return wrapper.compressSecureData(archive, originalBytes(), OriginalName, Password, {})
           && putFile(archive + "-summary.json", summaryOf(QFileInfo(archive).fileName(), true));
}

} // namespace SecureDownloadArchive
