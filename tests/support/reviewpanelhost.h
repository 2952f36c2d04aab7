#pragma once

#include <QHash>
#include <QObject>
#include <QVariantMap>

#include <memory>

#include "reviewartifactfolder.h"

class CookiePanelHost;
class TlsPanelHost;

// What the review tabs are shown over in tests: cookie and certificate artifacts written by
// the real recorders (records of every kind, and 600 of one kind), copies of them changed
// with the sqlite3 program (emptied, damaged, with unreadable evidence or missing values) and
// the real review models opened on them.
class ReviewPanelHost : public QObject
{
    Q_OBJECT

public:
    ReviewPanelHost();
    ~ReviewPanelHost() override;

    // Writes the artifacts and their copies; false when a recorder or sqlite3 failed.
    bool start();

    // A new review model, owned by the host, over the artifact of that kind: "records",
    // "many", "empty", "damaged", "unreadable" (the newest record's evidence is no object),
    // "missingvalues" (the newest record lacks its name and domain, or subject and port)
    // or "missing" (no file).
    Q_INVOKABLE QObject *cookieModel(const QString &kind);
    Q_INVOKABLE QObject *tlsModel(const QString &kind);
    // The map the cookie model gives for the event of that sequence, read with sqlite3.
    Q_INVOKABLE QVariantMap cookieReviewMap(qint64 sequence) const;
    // Every artifact and copy still has the SHA-256 it had when written.
    Q_INVOKABLE bool artifactsUnchanged() const;

private:
    QString path(const QString &family, const QString &kind) const;
    bool makeCopies(const QString &family, const QString &records,
                    const QHash<QString, QString> &statements);

    ReviewArtifactFolder m_folder;
    std::unique_ptr<CookiePanelHost> m_cookies;
    std::unique_ptr<CookiePanelHost> m_manyCookies;
    std::unique_ptr<TlsPanelHost> m_certificates;
    std::unique_ptr<TlsPanelHost> m_manyCertificates;
};
