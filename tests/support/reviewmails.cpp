/*
 * Writes a mail's files first and its Evidence row last, so that a failed write leaves no row
 * naming a message that is not there.
 */
#include "reviewmails.h"

#include "reviewevidencerow.h"
#include "testfiles.h"

namespace ReviewMails {

bool add(const QString &databasePath, const QString &acquisitionFolder, const Mail &mail)
{
    const QString message = acquisitionFolder + mail.relativePath;
    if (!putFile(message, mail.eml))
        return false;
    if (!mail.html.isEmpty()) {
        // A message at /m/1.eml has its rendering at /m/1.html.
        QString html = message;
        html.replace(QStringLiteral(".eml"), QStringLiteral(".html"));
        if (!putFile(html, mail.html))
            return false;
    }
    return ReviewEvidenceRow::insert(databasePath, {mail.uid, QStringLiteral("Mail"),
                                                    mail.relativePath, mail.eml});
}

} // namespace ReviewMails
