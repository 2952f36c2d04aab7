#pragma once

#include "norvalib_global.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QUrl>

class RequestResponse;

// The readings of a captured exchange that the rule contexts share: header
// lookup over the browser's raw text, body previews, status texts and the
// page title. Each reads only what it is given; none locks or keeps state,
// except the preview limit, fixed at its first use.
class NORVALIB_EXPORT XAPTRuleContextFields
{
public:
    // Every value of the header, in header order. Lines may be separated by
    // LF, CR LF or NUL; names match trimmed and ignoring case; status lines,
    // lines without a colon and lines starting with one are skipped.
    static QStringList headerValues(const QString &rawHeaders, const QString &name);
    // The first of headerValues, "" when there is none.
    static QString firstHeaderValue(const QString &rawHeaders, const QString &name);

    // The URL's plain text form, "" for an empty URL.
    static QString urlText(const QUrl &url);
    // The host fully decoded, its case kept.
    static QString urlHost(const QUrl &url);
    // The peer's address; the remote URL's whole text when it has no host.
    static QString remoteIpText(const RequestResponse &record);

    // Number of body bytes that enter a context.
    static qint64 bodyPreviewLimit();
    // The body cut to the preview limit, then decoded as UTF-8: a character
    // cut at the end becomes one replacement character.
    static QString bodyPreviewText(const QByteArray &body);

    // The status code text as a number, null when it is not a base-10 integer.
    static QJsonValue statusCodeValue(const QString &statusCode);
    // Puts the record's trimmed "xapt_rule_tab_id" property under
    // "_xapt_tab_id" when it is not empty.
    static void insertTabTag(const RequestResponse &record, QJsonObject &context);

    // Whether the response carries a body: its known size, else what the
    // status, the method and the length headers say.
    static bool responseHasBody(const RequestResponse *record);
    // Whether the browser loads the exchange as a script; false for a null record.
    static bool isScript(const RequestResponse *record);
    // The status line's own reason phrase, else the standard one of the code.
    static QString responseStatusText(const QString &rawHeaders, const QString &statusCode);
    // The standard reason phrase of the common codes; "" for any other.
    static QString httpReasonPhrase(int code);
    // The first title element's text in the first MiB of the body, inner tags
    // removed and white space simplified; entities are left as written.
    static QString htmlTitle(const QByteArray &body);
};
