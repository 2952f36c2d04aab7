#pragma once

#include "norvalib_global.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantList>

class QObject;
class QSqlRecord;
class RequestResponse;

// Turns an exchange into the bound values of one "RequestResponse" row of an
// acquisition store or a workspace, and a stored row back into an exchange.
// Stateless; any thread.
class NORVALIB_EXPORT RequestResponseRow
{
public:
    // The written columns, in the order of the bound values.
    static QStringList acquisitionColumns();
    // INSERT ... VALUES (NEXT VALUE FOR <table>_seq, ?...) RETURNING ID
    static QString insertStatement(const QString &table, const QStringList &columns);
    // The values in acquisitionColumns() order. An exchange with capture id gets NULL
    // data columns: its bodies are linked from the body store instead. Empty text is
    // NULL, as Qt's driver binds it.
    static QVariantList acquisitionValues(const RequestResponse &exchange,
                                          const QByteArray &requestBody,
                                          const QByteArray &responseBody);
    // The acquisition columns with "Tab_ID" after the remote endpoint and "Target",
    // "UID" before the capture id.
    static QStringList workspaceColumns();
    // The values in workspaceColumns() order; a negative tab id is NULL.
    static QVariantList workspaceValues(const RequestResponse &exchange, int tabId,
                                        const QByteArray &requestBody,
                                        const QByteArray &responseBody);
    // A new exchange from the current row; target and uid given by the caller.
    static RequestResponse *fromRecord(const QSqlRecord &record, const QString &target,
                                       const QString &uid, QObject *parent);
    // <folder>/<uid>.<extension from the response MIME type>; empty without exchange
    // or folder. The extension keeps letters, digits, "." and "_" only.
    static QString bodyFileName(const QString &folder, const RequestResponse *exchange);
    // Header text as stored: Latin-1 bytes, NUL separators turned into newlines.
    static QByteArray storedResponseHeaders(const QString &headers);

private:
    static QVariantList exchangeValues(const RequestResponse &exchange);
    static QVariantList bodyValues(const RequestResponse &exchange,
                                   const QByteArray &requestBody,
                                   const QByteArray &responseBody);
    static QVariantList captureValues(const RequestResponse &exchange);
};
