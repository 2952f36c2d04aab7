#include "timelines/cookierecordcolumns.h"

#include <QSqlQuery>

namespace CookieRecordColumns {

QString createTableStatement()
{
    return {};
}

QString insertStatement()
{
    return {};
}

void bindRecord(QSqlQuery &, const QByteArray &, const QJsonObject &) {}

} // namespace CookieRecordColumns
