#include "domainsettingsupdate.h"

#include "foundation/checkedsavefile.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLockFile>

namespace {

const QString fileName = QStringLiteral("domains_settings.json");

QString writeAtomically(const QString &path, const QByteArray &bytes)
{
    CheckedSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("write-failed");
    if (file.write(bytes) != bytes.size() || !file.complete()) {
        file.cancelWriting();
        return QStringLiteral("write-failed");
    }
    return file.commit() ? QStringLiteral("applied") : QStringLiteral("commit-failed");
}

// A seed over a copy that opted out of cloud updates keeps it opted out.
QByteArray bytesToWrite(const QByteArray &payload, const DomainSettingsInfo &candidate,
                        const DomainSettingsInfo &local, DomainSettingsSource source)
{
    if (source != DomainSettingsSource::Seed || !local.valid || local.updatesFromCloud())
        return payload;
    QJsonObject document = candidate.document;
    document.insert(QStringLiteral("update.from.cloud"), false);
    return QJsonDocument(document).toJson(QJsonDocument::Indented);
}

// The checks once the lock is held; the reason ends the attempt.
QString underLock(const QString &path, const QByteArray &payload,
                  const DomainSettingsInfo &candidate, DomainSettingsSource source,
                  DomainSettingsInfo *local)
{
    *local = readDomainSettingsFile(path);
    if (local->readFailed)
        return QStringLiteral("read-failed");
    if (local->valid) {
        if (source == DomainSettingsSource::Cloud && !local->updatesFromCloud())
            return QStringLiteral("cloud-disabled");
        if (local->version >= candidate.version)
            return QStringLiteral("same-or-older");
    }
    return writeAtomically(path, bytesToWrite(payload, candidate, *local, source));
}

} // namespace

bool shouldFetchDomainSettings(const QString &path)
{
    const DomainSettingsInfo local = readDomainSettingsFile(path);
    return !local.readFailed && (!local.valid || local.updatesFromCloud());
}

DomainSettingsUpdateResult applyDomainSettings(const QString &path, const QByteArray &payload,
                                               DomainSettingsSource source, bool networkOk)
{
    const bool requestFailed = source == DomainSettingsSource::Cloud && !networkOk;
    const DomainSettingsInfo candidate =
        requestFailed ? DomainSettingsInfo() : parseDomainSettings(payload);
    if (QDir::isRelativePath(path))
        return logDomainSettingsUpdate(source, {}, candidate,
                                       QStringLiteral("invalid-local-path"), false);
    if (requestFailed)
        return logDomainSettingsUpdate(source, readDomainSettingsFile(path), candidate,
                                       QStringLiteral("network-error"), false);
    if (!candidate.valid)
        return logDomainSettingsUpdate(source, readDomainSettingsFile(path), candidate,
                                       candidate.reason, false);
    QLockFile lock(path + QStringLiteral(".lock"));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0))
        return logDomainSettingsUpdate(source, readDomainSettingsFile(path), candidate,
                                       QStringLiteral("lock-unavailable"), false);
    DomainSettingsInfo local;
    const QString reason = underLock(path, payload, candidate, source, &local);
    return logDomainSettingsUpdate(source, local, candidate, reason,
                                   reason == QLatin1String("applied"));
}

DomainSettingsUpdateResult installDomainSettingsSeed(const QString &path,
                                                     const QString &applicationDirectory)
{
    const DomainSettingsSource seed = DomainSettingsSource::Seed;
    if (QDir::isRelativePath(applicationDirectory))
        return logDomainSettingsUpdate(seed, readDomainSettingsFile(path), {},
                                       QStringLiteral("invalid-seed-path"), false);
    QFile file(QDir(applicationDirectory).filePath(fileName));
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.read(maxDomainSettingsBytes + 1);
    if (!file.isOpen() || file.error() != QFileDevice::NoError)
        return logDomainSettingsUpdate(seed, readDomainSettingsFile(path), {},
                                       QStringLiteral("seed-read-failed"), false);
    return applyDomainSettings(path, bytes, seed, true);
}

DomainSettingsUpdateResult logDomainSettingsUpdate(DomainSettingsSource source,
                                                   const DomainSettingsInfo &local,
                                                   const DomainSettingsInfo &candidate,
                                                   const QString &reason, bool applied)
{
    const DomainSettingsUpdateResult result{applied, reason, domainSettingsVersionText(local),
                                            domainSettingsVersionText(candidate)};
    qInfo().noquote() << "Domain settings update"
                      << QStringLiteral("source=%1").arg(source == DomainSettingsSource::Seed
                                                             ? QStringLiteral("seed")
                                                             : QStringLiteral("cloud"))
                      << "local=" + result.localVersion << "candidate=" + result.candidateVersion
                      << "reason=" + reason;
    return result;
}
