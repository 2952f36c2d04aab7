/*
 * Defines the shared defaults and a constructor that parses the default address tolerantly into
 * new options.
 */
#include "timestamprequestoptions.h"

QString TimestampRequestOptions::DefaultUrl;
QString TimestampRequestOptions::DefaultCaFile;
QString TimestampRequestOptions::DefaultToolDirectory;

TimestampRequestOptions::TimestampRequestOptions()
    : proxy(QNetworkProxy::DefaultProxy)
    , url(DefaultUrl, QUrl::TolerantMode)
{
}
