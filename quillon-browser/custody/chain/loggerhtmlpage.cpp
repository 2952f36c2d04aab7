/*
 * Finds a template for the activity page and recovers the rows of a page already on disk.
 * readEarlierPage searches that page for its embedded array and keeps the rows, or sets
 * m_earlierUnreadable when it fails. keepUnreadableEarlierPage acts on that flag later, copying
 * the old page aside before it is replaced.
 */
#include "custody/chain/loggerhtml.h"

#include "custody/chain/custodylog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>

namespace {

const QString kTemplateName = QStringLiteral("User-Activity.html");
const QString kDataMarker = QStringLiteral("%%DATA%%");

// The script reorders each record to fit the table heads: index 3, the URL, goes last, and an
// empty text shows as a dash.
const char kFallbackTemplate[] = R"(<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8">
<title>User Activity Log - Chain of Custody</title>
<style>table{border-collapse:collapse}th,td{border:1px solid #999;padding:2px 4px}</style>
</head><body>
<table><thead><tr><th>Timestamp</th><th>Type</th><th>Description</th><th>File Name</th>
<th>SHA2_256 File Hash</th><th>URL</th></tr></thead><tbody id="rows"></tbody></table>
<script>
const data = %%DATA%%;
const body = document.getElementById("rows");
for (const row of data) {
  const tr = document.createElement("tr");
  for (const i of [0, 1, 2, 4, 5, 3]) {
    const td = document.createElement("td");
    td.textContent = row[i] ? row[i] : "-";
    tr.appendChild(td);
  }
  body.appendChild(tr);
}
</script></body></html>
)";

QString readTemplate(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll());
}

QStringList templateCandidates()
{
    const QString programFolder = QCoreApplication::applicationDirPath();
    QStringList candidates{QDir::currentPath() + QLatin1Char('/') + kTemplateName,
                           programFolder + QLatin1Char('/') + kTemplateName};
    // This folder becomes a candidate only if it exists; the resource is added last in either
    // case.
    const QDir installedData(programFolder + QStringLiteral("/../share/sablonet-browser"));
    if (installedData.exists())
        candidates << installedData.filePath(kTemplateName);
    candidates << QStringLiteral(":/") + kTemplateName;
    return candidates;
}

// Matches the shape of LoggerBase::activityRecord. Changing the number of fields there and here
// would make the rows of pages already written fail this test.
bool isActivityRow(const QJsonValue &value)
{
    const QJsonArray row = value.toArray();
    if (!value.isArray() || row.size() != 6)
        return false;
    for (const QJsonValue &field : row) {
        if (!field.isString())
            return false;
    }
    return true;
}

// An empty array passes too, because all_of is true for no elements. The fallback script's own [0,
// 1, 2, 4, 5, 3] fails, as its items are not arrays.
bool isActivityRows(const QJsonDocument &document)
{
    if (!document.isArray())
        return false;
    const QJsonArray rows = document.array();
    return std::all_of(rows.begin(), rows.end(), isActivityRow);
}

// The JSON value that starts at offset, when one does.
QJsonDocument jsonValueAt(const QByteArray &page, qsizetype offset)
{
    // Borrows the page's bytes without copying them, so it must not outlive the page.
    const QByteArray rest = QByteArray::fromRawData(page.constData() + offset,
                                                    page.size() - offset);
    QJsonParseError error;
    const QJsonDocument whole = QJsonDocument::fromJson(rest, &error);
    if (error.error == QJsonParseError::NoError)
        return whole;
    // Text after the value is normal, since the array sits inside a script. For "[];x" the parser
    // stops at offset 2, and the first two bytes are then parsed alone.
    if (error.error != QJsonParseError::GarbageAtEnd)
        return {};
    return QJsonDocument::fromJson(rest.left(error.offset));
}

} // namespace

QString LoggerHtml::loadTemplate()
{
    for (const QString &candidate : templateCandidates()) {
        // A template without the marker is passed over, since the rows would have no place in it.
        const QString text = readTemplate(candidate);
        if (!text.isEmpty() && text.contains(kDataMarker))
            return text;
    }
    qCWarning(lcCustody) << "User activity HTML template was not found; using fallback template";
    return QString::fromUtf8(kFallbackTemplate);
}

// The embedded rows are the first array of six-text rows in the page; an
// empty array counts only when no such array holds rows, since a template's
// own script may hold "[]" before the data.
bool LoggerHtml::rowsOfPage(const QString &page, QJsonArray *rows)
{
    const QByteArray bytes = page.toUtf8();
    bool found = false;
    for (qsizetype at = bytes.indexOf('['); at >= 0; at = bytes.indexOf('[', at + 1)) {
        const QJsonDocument candidate = jsonValueAt(bytes, at);
        if (!isActivityRows(candidate))
            continue;
        found = true;
        if (!candidate.array().isEmpty()) {
            *rows = candidate.array();
            return true;
        }
    }
    return found;
}

void LoggerHtml::readEarlierPage()
{
    QFile earlier(m_file.fileName());
    // A missing or empty file has nothing to carry over or to keep aside.
    if (!earlier.exists() || earlier.size() == 0)
        return;
    if (!earlier.open(QIODevice::ReadOnly)) {
        qCWarning(lcCustody).noquote() << "Earlier user activity HTML page cannot be read:"
                                       << earlier.fileName() << earlier.errorString();
        m_earlierUnreadable = true;
        return;
    }
    QJsonArray rows;
    const bool found = rowsOfPage(QString::fromUtf8(earlier.readAll()), &rows);
    for (const QJsonValue &row : std::as_const(rows))
        m_rows.append(QJsonDocument(row.toArray()).toJson(QJsonDocument::Compact));
    // A page that holds just an empty array counts as found, so it is not copied aside.
    if (!found) {
        qCWarning(lcCustody).noquote() << "Earlier user activity HTML page holds no rows:"
                                       << earlier.fileName();
        m_earlierUnreadable = true;
    }
}

// An earlier page whose rows cannot be carried over is kept beside the new one.
bool LoggerHtml::keepUnreadableEarlierPage()
{
    if (!m_earlierUnreadable)
        return true;
    const QString path = m_file.fileName();
    QString kept = path + QStringLiteral(".unreadable");
    // QFile::copy does not overwrite, so a free name is sought: ".unreadable", then
    // ".unreadable-2", ".unreadable-3" and so on.
    for (int n = 2; QFile::exists(kept); ++n)
        kept = path + QStringLiteral(".unreadable-%1").arg(n);
    if (!QFile::copy(path, kept)) {
        qCWarning(lcCustody).noquote()
            << "User activity HTML page is not replaced: its earlier page cannot be kept as"
            << kept;
        return false;
    }
    // Cleared once the copy exists, so that another writePage() after a failed save makes no
    // second copy.
    m_earlierUnreadable = false;
    return true;
}
