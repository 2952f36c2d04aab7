#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// The documents of the content service that the settings take over at each
// start: "desktop_domains_settings.json" and the three desktop configuration
// documents. They steer the browser (agents, test addresses, the expander
// script injected into pages), so they are fetched only from an address a
// credential may be sent to; each request gets 15000 ms.
class CloudDocuments
{
public:
    static constexpr int RequestTimeoutMs = 15000;

    struct Reply
    {
        bool requested = false; // false: the address was refused
        bool networkOk = false;
        QByteArray body;
    };

    // The content service address followed by the document name.
    static Reply fetch(const QString &contentBase, const QString &name);

    // Offers the service's copy of the domain settings file at `path` when
    // the file lets the cloud update it.
    static void updateDomainSettings(const QString &contentBase, const QString &path);

    // Replaces `configuration` / `video`, `browser.general`, `auto.test` and
    // the root `qtwebengine_full_user_agent` by those of the three documents;
    // false, with the root unchanged, unless all three arrived non-empty as
    // JSON objects.
    static bool mergeDesktopConfiguration(const QString &contentBase, QJsonObject &root);
};
