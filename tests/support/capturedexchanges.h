#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One exchange as the browser captured it during an acquisition: its row in the acquisition
// database and its response body in the captured-traffic store, linked by its capture id.
struct CapturedExchange
{
    QString url;
    QString method = QStringLiteral("GET");
    QString requestHeaders;
    // The status line first; the table's Status comes from it.
    QString responseHeaders;
    QString mimeType;
    QByteArray body;
    // Milliseconds since the epoch, UTC.
    qint64 timeStamp = 0;
};

// Writes the exchanges into the acquisition database at the path (made when missing), in
// their order, each body stored whole as a capture stores it. False when one could not be.
bool writeCapturedExchanges(const QString &databasePath, const QString &acquisitionId,
                            const QList<CapturedExchange> &exchanges);
