#pragma once

#include "traffic/timelines/tlscertificateobservation.h"

#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <QWebEngineLoadingInfo>

// Fills the certificate timeline's observation of one finished load from the
// engine bridge's TLS map (LoadTlsInfo) and the load itself. A fact the map
// does not hold is named in unavailableMembers by its record member, never
// stored as a measured false or 0, except the two facts the load itself
// reports (its error code and error-page flag). Members computed by the bridge
// or here are named in derivedMembers. Any thread.
class TlsObservationBuilder
{
public:
    // What the load itself tells.
    struct Load
    {
        QUrl url;
        QWebEngineLoadingInfo::LoadStatus status = QWebEngineLoadingInfo::LoadSucceededStatus;
        int errorCode = 0; // the network error, see networkErrorCode
        bool errorPage = false;
    };

    // The load's network error code. Qt reports an answered load's HTTP status in
    // the same field; that is no network error, so it gives 0.
    static int networkErrorCode(QWebEngineLoadingInfo::ErrorDomain domain, int errorCode);

    static TlsCertificateObservation build(const QVariantMap &info, const Load &load,
                                           bool isSplit);
};
