#include "workspace/trelkdatabase.h"

#include "foundation/proxy.h"

#include <QDebug>
#include <QJsonObject>
#include <QSqlRecord>

// The saved proxies, which the case manager reads and writes too.
QVariantList TrelkDatabase::loadProxies(QObject *parent)
{
    // Rows in the table's own order: the order saved.
    QSqlQuery query = createQuery(m_tableProxy);
    QVariantList proxies;
    // A table of an older layout without one of the columns gives nothing rather than
    // proxies missing their settings.
    const QSqlRecord record = query.record();
    for (const QString &field : {m_fieldUid, m_fieldName, m_fieldPort, m_fieldIp, m_fieldUser,
                                 m_fieldPassword, m_fieldType, m_fieldPublicIp, m_fieldCountry}) {
        if (query.isActive() && record.indexOf(field) < 0) {
            qWarning().noquote() << "TrelkDatabase::loadProxies failed: no column " + field;
            return proxies;
        }
    }
    while (query.next()) {
        // Built field by field: the stored password is always the scrambled text.
        const auto text = [&query](const QString &field) { return query.value(field).toString(); };
        auto *proxy = new Proxy(QJsonObject(), parent);
        proxy->setId(text(m_fieldUid));
        proxy->setName(text(m_fieldName));
        proxy->setPort(text(m_fieldPort));
        proxy->setIp(text(m_fieldIp));
        proxy->setUserName(text(m_fieldUser));
        proxy->password()->setEncryptedPassword(text(m_fieldPassword));
        proxy->setType(text(m_fieldType));
        proxy->setPublicIP(text(m_fieldPublicIp));
        proxy->setCountry(text(m_fieldCountry));
        proxies.append(QVariant::fromValue(proxy));
    }
    return proxies;
}

// An upsert rather than a replace: replacing deletes the row first, and the
// workspaces naming the proxy would lose it through their foreign key.
void TrelkDatabase::updateProxy(Proxy *proxy)
{
    if (!proxy) {
        qWarning() << "TrelkDatabase::updateProxy without a proxy";
        return;
    }
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6, %7, %8, %9, %10) "
                                 "VALUES (:%2, :%3, :%4, :%5, :%6, :%7, :%8, :%9, :%10) "
                                 "ON CONFLICT(%2) DO UPDATE SET %3 = excluded.%3, "
                                 "%4 = excluded.%4, %5 = excluded.%5, %6 = excluded.%6, "
                                 "%7 = excluded.%7, %8 = excluded.%8, %9 = excluded.%9, "
                                 "%10 = excluded.%10")
                      .arg(m_tableProxy, m_fieldUid, m_fieldName, m_fieldPort, m_fieldIp,
                           m_fieldUser, m_fieldPassword, m_fieldType, m_fieldPublicIp,
                           m_fieldCountry));
    const auto bind = [&query](const QString &field, const QString &value) {
        query.bindValue(QLatin1Char(':') + field, value);
    };
    bind(m_fieldUid, proxy->id());
    bind(m_fieldName, proxy->name());
    bind(m_fieldPort, proxy->port());
    bind(m_fieldIp, proxy->ip());
    bind(m_fieldUser, proxy->userName());
    bind(m_fieldPassword, proxy->password()->encryptedPassword());
    bind(m_fieldType, proxy->type());
    bind(m_fieldPublicIp, proxy->publicIP());
    bind(m_fieldCountry, proxy->country());
    exec(query);
}

void TrelkDatabase::deleteProxy(const QString &uid)
{
    deleteEntry(m_tableProxy, uid);
}
