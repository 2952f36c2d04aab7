/*
 * Keeps one map per row and a hash from row id to position, so a result that arrives by id finds
 * its row without a search. A reset fills the rows with placeholders, applyResult merges partial
 * maps into them, and finishPendingRows settles what the run left open. Between resets rows are
 * only appended, which keeps the stored positions right.
 */
#include "cases/integrity/integrityresultmodel.h"

namespace {

// Indexed by role minus RecordIdRole, so the order must follow the Role enum: KindRole, the sixth,
// reads Keys[5], "kind".
const char *const Keys[] = {"id", "number", "state", "checkedFiles", "details", "kind"};

QVariantMap row(const QString &id, int number, const QString &kind, const QString &state)
{
    return {{"id", id},       {"number", number},    {"kind", kind},
            {"state", state}, {"checkedFiles", 0LL}, {"details", QString()}};
}

} // namespace

int IntegrityResultModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant IntegrityResultModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size() || role < RecordIdRole
        || role > KindRole)
        return {};
    return m_rows.at(index.row()).value(QLatin1String(Keys[role - RecordIdRole]));
}

QHash<int, QByteArray> IntegrityResultModel::roleNames() const
{
    return {{RecordIdRole, "recordId"},       {RowNumberRole, "rowNumber"},
            {ResultStateRole, "resultState"}, {CheckedFilesRole, "checkedFiles"},
            {DetailsRole, "details"},         {KindRole, "kind"}};
}

void IntegrityResultModel::addRow(const QVariantMap &values)
{
    // The size before the append is the new row's position, so this has to come first.
    m_index.insert(values.value("id").toString(), int(m_rows.size()));
    m_rows.append(values);
}

void IntegrityResultModel::resetFromRequest(const IntegrityCheck::Request &request)
{
    beginResetModel();
    m_rows.clear();
    m_index.clear();
    if (request.checkCasePackage)
        addRow(row(request.caseId, 0, "case", "checking"));
    for (int i = 0; i < request.acquisitions.size(); ++i)
        addRow(row(request.acquisitions.at(i).id, i + 1, "acquisition", "pending"));
    endResetModel();
}

void IntegrityResultModel::applyResult(const QVariantMap &result)
{
    const QString id = result.value("id").toString();
    const auto found = m_index.constFind(id);
    if (found == m_index.constEnd()) {
        QVariantMap values = result;
        // A result carries neither number nor kind, and a late row has no place in the request
        // order.
        values.insert("number", 0);
        values.insert("kind", "case");
        const int at = int(m_rows.size());
        beginInsertRows(QModelIndex(), at, at);
        addRow(values);
        endInsertRows();
        return;
    }
    QVariantMap &target = m_rows[*found];
    // Only keys in the result are overwritten: a map of id and state leaves number, kind and
    // details alone.
    for (auto it = result.cbegin(); it != result.cend(); ++it)
        target.insert(it.key(), it.value());
    const QModelIndex changed = index(*found);
    emit dataChanged(changed, changed, {});
}

void IntegrityResultModel::markChecking(const QString &id)
{
    const auto found = m_index.constFind(id);
    // Progress reports repeat, so a row that already has its final state must not fall back to
    // "checking".
    if (found != m_index.constEnd() && m_rows.at(*found).value("state") == "pending")
        applyResult({{"id", id}, {"state", "checking"}});
}

void IntegrityResultModel::finishPendingRows(bool cancelled)
{
    // A copy, because applyResult writes to m_rows during the loop.
    const QList<QVariantMap> rows = m_rows;
    for (const QVariantMap &values : rows) {
        const QString state = values.value("state").toString();
        QString settled;
        if (state == QLatin1String("pending"))
            settled = QStringLiteral("not-checked");
        else if (state == QLatin1String("checking"))
            settled = cancelled ? QStringLiteral("cancelled") : QStringLiteral("incomplete");
        if (!settled.isEmpty())
            applyResult({{"id", values.value("id")}, {"state", settled}});
    }
}
