#include "workspace/trelkdatabase.h"

#include "foundation/util.h"
#include "workspace/regex.h"

#include <QDebug>
#include <QSqlError>

// The regular-expression definitions, which the workspaces' tables read.

void TrelkDatabase::loadRegexes(QObject *parent, QVariantList &userList, QVariantList &buildInList)
{
    QSqlQuery query = createQuery(m_tableRegex);
    while (query.next()) {
        auto *regex = new Regex(parent);
        regex->setChecked(query.value(m_fieldEnabled).toBool());
        regex->setName(query.value(m_fieldName).toString());
        regex->setBuildIn(query.value(m_fieldBuildIn).toBool());
        regex->setValue(query.value(m_fieldValue).toString());
        regex->setId(query.value(m_fieldUid).toString());
        (regex->buildIn() ? buildInList : userList).append(QVariant::fromValue(regex));
    }
    Util::sortVariantListByName(buildInList);
    Util::sortVariantListByName(userList);
}

void TrelkDatabase::updateRegex(Regex *regex, const bool &matchByName,
                                const bool &keepStoredEnabled)
{
    if (!regex) {
        qWarning() << "TrelkDatabase::updateRegex without a regular expression";
        return;
    }
    if (!usable("updateRegex"))
        return;
    const QString &key = matchByName ? m_fieldName : m_fieldUid;
    QSqlQuery lookup(m_db);
    lookup.prepare(QStringLiteral("SELECT * FROM %1 WHERE %2 = :%2").arg(m_tableRegex, key));
    lookup.bindValue(QLatin1Char(':') + key, matchByName ? regex->name() : regex->id());
    if (!lookup.exec())
        qCritical().noquote() << lookup.lastError().text();
    QSqlQuery store(m_db);
    const bool found = lookup.next();
    if (found) {
        // The user's switch survives a new version of the definition.
        if (keepStoredEnabled)
            regex->setChecked(lookup.value(m_fieldEnabled).toBool());
        if (matchByName) {
            store.prepare(
                QStringLiteral("UPDATE %1 SET %3 = :%3, %4 = :%4, %5 = :%5 WHERE %2 = :%2")
                    .arg(m_tableRegex, m_fieldName, m_fieldValue, m_fieldBuildIn, m_fieldEnabled));
        } else {
            store.prepare(QStringLiteral("UPDATE %1 SET %3 = :%3, %4 = :%4, %5 = :%5, %6 = :%6 "
                                         "WHERE %2 = :%2")
                              .arg(m_tableRegex, m_fieldUid, m_fieldName, m_fieldValue,
                                   m_fieldBuildIn, m_fieldEnabled));
        }
    } else {
        store.prepare(QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6) VALUES "
                                     "(:%2, :%3, :%4, :%5, :%6)")
                          .arg(m_tableRegex, m_fieldUid, m_fieldName, m_fieldValue, m_fieldBuildIn,
                               m_fieldEnabled));
    }
    const auto bind = [&store](const QString &field, const QVariant &value) {
        store.bindValue(QLatin1Char(':') + field, value);
    };
    // Rows found by name keep their own identifiers.
    if (!found || !matchByName)
        bind(m_fieldUid, regex->id());
    bind(m_fieldName, regex->name());
    bind(m_fieldValue, regex->value());
    bind(m_fieldEnabled, regex->checked());
    bind(m_fieldBuildIn, regex->buildIn());
    exec(store);
}

// Directly, without the statement wrapper: nothing to report.
void TrelkDatabase::disableBuildInRegex()
{
    if (!usable("disableBuildInRegex"))
        return;
    QSqlQuery query(m_db);
    query.exec(QStringLiteral("UPDATE %1 SET %2 = 0 WHERE %3 = 1")
                   .arg(m_tableRegex, m_fieldEnabled, m_fieldBuildIn));
}
