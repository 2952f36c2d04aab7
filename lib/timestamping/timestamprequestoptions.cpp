#include "timestamprequestoptions.h"

QString TimestampRequestOptions::DefaultUrl = QStringLiteral("https://freetsa.org/tsr");
QString TimestampRequestOptions::DefaultToolDirectory;

TimestampRequestOptions::TimestampRequestOptions()
    : proxy(QNetworkProxy::DefaultProxy)
    , url(DefaultUrl, QUrl::TolerantMode)
{
}
