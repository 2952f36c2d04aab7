#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QSharedPointer>
#include <QString>

namespace SocialMetadataPackage {
struct Package;
}

// The social-metadata rule package chosen for one browser run: fixed when the
// run starts and copied to every capture and evaluation, so workers never
// share mutable state. The package stays alive as long as a copy holds it.
struct SocialMetadataRules
{
    QByteArray rulesBytes;
    // The parsed rules handed to the rule engine; its "version" is the rule version.
    QJsonObject rules;
    // "valid" with a package, "rules_unavailable" without one, empty before loading.
    QString status;
    QSharedPointer<const SocialMetadataPackage::Package> package;
};
