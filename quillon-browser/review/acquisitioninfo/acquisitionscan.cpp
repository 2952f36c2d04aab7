// The evidence scan of AcquisitionInformationModel: the database's evidence
// records, each evidence's bytes below the evidence root and the storage
// figures, on a worker thread.
#include "acquisitioninformationmodel.h"

#include "acquisitionpaths.h"
#include "bytecount.h"

#include "database/evidencereadconnection.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <memory>

namespace {

// A locked database is waited for this long before the scan gives up on it.
constexpr int BusyTimeoutMs = 5000;

bool isValidEvidenceId(const QString &id)
{
    static const QRegularExpression shape(
        QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]{0,255}$"));
    return shape.match(id).hasMatch() && !id.contains(QLatin1String(".."));
}

bool qualifies(const QString &type)
{
    return !type.isEmpty() && type.compare(QLatin1String("Unknown"), Qt::CaseInsensitive) != 0;
}

// The record's type text and the rank of the column it came from: a parent
// type before a type, a summary's or archive's own type last.
std::pair<int, QString> typeOf(const QString &parentType, const QString &type)
{
    if (qualifies(parentType))
        return {3, parentType};
    if (!qualifies(type))
        return {0, QString()};
    const bool container = type.compare(QLatin1String("Summary"), Qt::CaseInsensitive) == 0
                           || type.compare(QLatin1String("Archive"), Qt::CaseInsensitive) == 0;
    return {container ? 1 : 2, type};
}

class EvidenceRows
{
public:
    explicit EvidenceRows(QList<AcquisitionInformationModel::EvidenceRow> *rows)
        : m_rows(rows)
    {
    }

    void addRecord(const QString &id, const QString &parentType, const QString &type)
    {
        if (!isValidEvidenceId(id))
            return;
        auto found = m_index.constFind(id);
        if (found == m_index.constEnd()) {
            found = m_index.insert(id, int(m_rows->size()));
            m_rows->append({id, QString(), 0, 0});
        }
        AcquisitionInformationModel::EvidenceRow &row = (*m_rows)[found.value()];
        const auto [priority, text] = typeOf(parentType.trimmed(), type.trimmed());
        if (priority > row.typePriority) {
            row.typePriority = priority;
            row.evidenceType = text;
        }
    }

    // Longest first, so that A10.png is A10's and not A1's.
    QStringList candidates() const
    {
        QStringList ids = m_index.keys();
        std::sort(ids.begin(), ids.end(), [](const QString &a, const QString &b) {
            return a.size() != b.size() ? a.size() > b.size() : a < b;
        });
        return ids;
    }

    bool contains(const QString &id) const { return m_index.contains(id); }

    // The walk lists each resolved file once (it crosses no link), so each counts once.
    void addFile(const QString &id, qint64 size)
    {
        auto &row = (*m_rows)[m_index.value(id)];
        row.sizeBytes = ByteCount::saturatingAdd(row.sizeBytes, size);
    }

private:
    QList<AcquisitionInformationModel::EvidenceRow> *m_rows;
    QHash<QString, int> m_index;
};

// The failure detail; empty when the records were read or there is no file.
QString readRecords(const QString &acquisitionId, const QString &databaseFile, EvidenceRows &rows)
{
    if (!QFileInfo(databaseFile).isFile())
        return QString();
    EvidenceReadConnection connection(databaseFile, QStringLiteral("AcquisitionInformation-"),
                                      BusyTimeoutMs);
    if (!connection.isOpen())
        return connection.error();
    QSqlQuery query(connection.database());
    if (!query.prepare(QStringLiteral(
            "SELECT `Evidence_ID`, `Parent_Type`, `Type` FROM `Evidence` WHERE "
            "`Acquisition_ID` = ? ORDER BY `TimeStamp_UTC` DESC, `ID` DESC"))) {
        return query.lastError().text();
    }
    query.addBindValue(acquisitionId);
    if (!query.exec())
        return query.lastError().text();
    while (query.next())
        rows.addRecord(query.value(0).toString().trimmed(), query.value(1).toString(),
                       query.value(2).toString());
    return QString();
}

// The evidence a file directly in the evidence root or in a folder of its own belongs to.
QString evidenceOf(const QString &relative, const EvidenceRows &rows, const QStringList &candidates)
{
    const int slash = relative.indexOf(QLatin1Char('/'), 1);
    if (slash > 0) {
        const QString folder = relative.left(slash);
        return rows.contains(folder) ? folder : QString();
    }
    for (const QString &id : candidates) {
        if (!relative.startsWith(id, Qt::CaseInsensitive))
            continue;
        if (relative.size() == id.size())
            return id;
        const QChar next = relative.at(id.size());
        if (next == QLatin1Char('-') || next == QLatin1Char('.') || next == QLatin1Char('_'))
            return id;
    }
    return QString();
}

} // namespace

QString AcquisitionInformationModel::loadError()
{
    return QCoreApplication::translate("AcquisitionInformationModel",
                                       "Acquisition information could not be loaded.");
}

AcquisitionInformationModel::ScanResult AcquisitionInformationModel::scanAcquisition(
    const QString &acquisitionId, const QString &acquisitionDirectory,
    const QString &evidenceRootDirectory, const QString &databaseFile)
{
    ScanResult result;
    EvidenceRows rows(&result.rows);
    const QString detail = readRecords(acquisitionId, databaseFile, rows);
    if (!detail.isEmpty()) {
        qWarning().noquote() << "Acquisition information database read failed:" << detail;
        result.error = loadError();
    }
    const QString root = QFileInfo(acquisitionDirectory).isDir()
                             ? AcquisitionPaths::resolved(acquisitionDirectory)
                             : QString();
    if (root.isEmpty()) {
        result.error = loadError();
        return result;
    }
    result.diskSpaceLeftBytes = AcquisitionPaths::availableBytes(root);
    result.storageMetricsReady = true;

    const QStringList candidates = rows.candidates();
    const QString evidenceRoot = AcquisitionPaths::resolved(evidenceRootDirectory);
    const bool attributing = AcquisitionPaths::liesWithin(evidenceRoot, root);
    // Both are resolved and the path lies within the root: its rest is the relative path.
    const int relativeStart =
        int(evidenceRoot.size()) + (evidenceRoot.endsWith(QLatin1Char('/')) ? 0 : 1);
    // From the resolved folder, through no link: each listed path is its own resolved form,
    // as in the storage measurement.
    QDirIterator files(root, AcquisitionPaths::listing, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (!AcquisitionPaths::liesWithin(path, root))
            continue;
        const qint64 size = files.fileInfo().size();
        result.totalBytes = ByteCount::saturatingAdd(result.totalBytes, size);
        if (!attributing || !AcquisitionPaths::liesWithin(path, evidenceRoot))
            continue;
        const QString relative = path.mid(relativeStart);
        if (relative.isEmpty())
            continue;
        const QString id = evidenceOf(relative, rows, candidates);
        if (!id.isEmpty())
            rows.addFile(id, size);
    }
    for (EvidenceRow &row : result.rows) {
        if (row.evidenceType.isEmpty())
            row.evidenceType =
                QCoreApplication::translate("AcquisitionInformationModel", "Unknown");
    }
    return result;
}
