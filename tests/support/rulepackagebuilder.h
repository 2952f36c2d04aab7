#pragma once

#include "testarchive.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

// Rule packages for tests: the index "latest.json" and the ZIP archive it names,
// for the cookie-consent and the social-metadata kind, written from plain inputs.
// writeConsent/writeSocial lay out a whole valid package in a folder; the pieces
// below them let a test change one part (the index, the manifest, the archive's
// entries) and write a package that is wrong in exactly that way. Archives are
// real ZIPs written by Python's zipfile (TestArchive).
class RulePackageBuilder
{
public:
    // A cookie-consent package. `ruleFiles` maps a detector file name inside
    // "rules/" (e.g. "acme.json") to its bytes; the archive holds them together
    // with "LICENSE", "overrides.json" and "manifest.json".
    struct Consent
    {
        QMap<QString, QByteArray> ruleFiles;
        QByteArray overrides;
        QString license = QStringLiteral("Rule data for tests, free to use.\n");
        QString version = QStringLiteral("1.0.0.0");
        QString upstreamCommit = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
    };

    // A social-metadata package: `rules` are the bytes of "rules.json", whose own
    // "version" member the package does not touch.
    struct Social
    {
        QByteArray rules;
        QString version = QStringLiteral("1.0.0.0");
        int rulesApiVersion = 1;
    };

    // A small valid package of each kind: one rule "test-cmp" answered through
    // "#accept-all" / "#reject-all"; one Instagram post adapter.
    static Consent sampleConsent(const QString &version = QStringLiteral("1.0.0.0"));
    static Social sampleSocial(const QString &version = QStringLiteral("1.0.0.0"),
                               int rulesApiVersion = 1);
    // A rules document of `version` holding these adapters, as compact JSON.
    static QByteArray socialRules(const QString &version, const QJsonArray &adapters);

    // Writes "latest.json" and the archive it names into `directory` (made when
    // missing) and returns the archive's SHA-256 in lower-case hex. A failure to
    // write stops the test program: no test can go on without its package.
    static QString writeConsent(const QString &directory, const Consent &content);
    static QString writeSocial(const QString &directory, const Social &content);

    // "cookie-consent-" + version + ".zip" / "social-metadata-" + version + ".zip".
    static QString consentArchiveName(const QString &version);
    static QString socialArchiveName(const QString &version);

    // The archive files other than the manifest, by archive path.
    static QMap<QString, QByteArray> consentPayload(const Consent &content);
    // The manifest listing every file of `payload` with its size and SHA-256.
    static QJsonObject consentManifest(const Consent &content,
                                       const QMap<QString, QByteArray> &payload);
    static QJsonObject socialManifest(const Social &content);
    // One "files" element: {"path", "size", "sha256"} of these bytes.
    static QJsonObject manifestEntry(const QString &path, const QByteArray &bytes);

    // The archive's members: the manifest first, then the payload by path. Tests
    // append, drop or replace members before zipping them.
    static QList<TestArchive::Member> consentMembers(const Consent &content);
    static QList<TestArchive::Member> socialMembers(const Social &content);
    // Members for a map of archive path to bytes (0644 files), in path order.
    static QList<TestArchive::Member> members(const QMap<QString, QByteArray> &files);
    // The manifest as compact JSON, then the payload's members.
    static QList<TestArchive::Member> members(const QJsonObject &manifest,
                                              const QMap<QString, QByteArray> &payload);
    static QByteArray zip(const QList<TestArchive::Member> &members);

    // The index naming an archive of `version` with these bytes' size and hash.
    static QJsonObject consentIndex(const QString &version, const QByteArray &archive);
    static QJsonObject socialIndex(const QString &version, int rulesApiVersion,
                                   const QByteArray &archive);

    // Writes the archive under `archiveName`, then the index bytes as "latest.json".
    // Build index objects into bytes with compactJson (socialrulesfixture.h).
    static void writeFiles(const QString &directory, const QByteArray &index,
                           const QString &archiveName, const QByteArray &archive);

    static QString sha256(const QByteArray &bytes);    // lower-case hex
};
