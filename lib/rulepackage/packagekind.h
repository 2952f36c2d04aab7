#pragma once

#include "norvalib_global.h"
#include "rulepackage/zipextractionpolicy.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// What the two rule package kinds (cookie-consent and social-metadata) differ in
// where their index "latest.json" and their manifest share one layout: the format
// string, the accepted rules API levels, the archive name and bound, and whether
// unknown keys are refused.
class NORVALIB_EXPORT PackageKind
{
public:
    // The fields of an index; meaningful only when `valid`. `rulesApiVersion`
    // matters to the social-metadata kind only.
    struct Index
    {
        QString version;
        QString archiveFileName;
        QString archiveSha256;
        qint64 archiveSize = 0;
        int rulesApiVersion = 0;
        bool valid = false;
    };

    static const PackageKind &consent();
    static const PackageKind &socialMetadata();

    // "<label>-" + version + ".zip".
    QString archiveName(const QString &version) const;
    qint64 maxArchiveBytes() const { return m_maxArchiveBytes; }
    // The bound handed to the strict JSON reader; -1 for none.
    qint64 maxDocumentBytes() const { return m_maxDocumentBytes; }

    ZipExtractionPolicy extractionPolicy() const { return m_policy(); }
    // "Invalid or unsupported <label> index".
    QString indexRefusal() const;
    // "<Label> archive size/hash mismatch".
    QString archiveMismatch() const;

    // format, schemaVersion, rulesApiVersion and version as the kind requires;
    // the key set is not looked at here.
    bool passesHeader(const QJsonObject &object) const;
    // The whole index check; an invalid index has only `valid` false and puts
    // indexRefusal() into `message` when one is given.
    Index parseIndex(const QByteArray &bytes, QString *message = nullptr) const;
    // The archive has the index's length and SHA-256 and is within the bound.
    bool matchesArchive(const Index &index, const QByteArray &archive) const;

    // True when a manifest's "files" entry gives these bytes' length (a whole
    // number up to `maximum`) and SHA-256; other keys are not looked at.
    static bool describesFile(const QJsonObject &entry, const QByteArray &bytes,
                              qint64 maximum);
    // True when the object's keys are exactly these, in any order.
    static bool hasExactKeys(const QJsonObject &object, const QStringList &keys);

private:
    PackageKind(const QString &label, const QString &format, const QList<int> &rulesApiVersions,
                qint64 maxArchiveBytes, qint64 maxDocumentBytes, bool exactKeys,
                ZipExtractionPolicy (*policy)());

    Index indexOf(const QByteArray &bytes) const;
    bool hasValidArchive(const QJsonObject &index, const QString &version) const;

    QString m_label;
    QString m_format;
    QList<int> m_rulesApiVersions;
    qint64 m_maxArchiveBytes;
    qint64 m_maxDocumentBytes;
    bool m_exactKeys;
    ZipExtractionPolicy (*m_policy)();
};
