#include "reviewmails.h"

#include "sqlite3program.h"
#include "testfiles.h"

#include <QFileInfo>

namespace ReviewMails {

namespace {

// Bytes from the test as an SQL literal that no quote in them can end.
QString textLiteral(const QByteArray &bytes)
{
    return QStringLiteral("CAST(X'%1' AS TEXT)").arg(QString::fromLatin1(bytes.toHex()));
}

QString blobLiteral(const QByteArray &bytes)
{
    return QStringLiteral("X'%1'").arg(QString::fromLatin1(bytes.toHex()));
}

} // namespace

bool add(const QString &databasePath, const QString &acquisitionFolder, const Mail &mail)
{
    const QString message = acquisitionFolder + mail.relativePath;
    if (!putFile(message, mail.eml))
        return false;
    if (!mail.html.isEmpty()) {
        QString html = message;
        html.replace(QStringLiteral(".eml"), QStringLiteral(".html"));
        if (!putFile(html, mail.html))
            return false;
    }
    const QString insert =
        QStringLiteral("INSERT INTO Evidence (Evidence_ID, Type, FileName, FilePath, Image, "
                       "TimeStamp_UTC) VALUES (%1, 'Mail', %2, %3, %4, '2026-12-16 10:00:00');")
            .arg(textLiteral(mail.uid.toUtf8()),
                 textLiteral(QFileInfo(mail.relativePath).fileName().toUtf8()),
                 textLiteral(mail.relativePath.toUtf8()), blobLiteral(mail.eml));
    bool ok = false;
    runSqlite3(databasePath, insert, &ok, false);
    return ok;
}

} // namespace ReviewMails
