/*
 * Turns the outcome of the package search into rules with a status; without a package, only the
 * status is filled in.
 */
#include "capture/social/loadsocialmetadatarules.h"

#include <QDebug>

SocialMetadataRules loadSocialMetadataRules(const SocialMetadataPackage::Locations &locations)
{
    SocialMetadataRules rules;
    const SocialMetadataPackage::Result result = SocialMetadataPackage::loadPreferred(locations);
    // Logged whether or not a package was found.
    if (!result.message.isEmpty())
        qWarning().noquote() << "Social metadata acquisition:" << result.message;
    if (!result.package) {
        rules.status = QStringLiteral("rules_unavailable");
        return rules;
    }
    rules.package = result.package;
    rules.rulesBytes = result.package->rulesBytes;
    rules.rules = result.package->rules;
    // The baseline preparation takes page snapshots only for exactly this word; another status
    // goes into the records instead.
    rules.status = QStringLiteral("valid");
    qInfo() << "Social metadata acquisition selected" << result.package->directory << "version"
            << result.package->version << "SHA256" << result.package->sha256;
    return rules;
}
