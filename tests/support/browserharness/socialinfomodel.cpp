/*
 * Notes each setRules() call in BrowserHarness::socialRules as three flags (rules present, reader
 * callable, enabled) and neither keeps nor runs what it was given.
 */
#include "pagepreparation/socialinfomodel.h"

#include "browserharness.h"

SocialInfoModel::SocialInfoModel(Quillon *, QObject *parent)
    : QObject(parent)
{
}

SocialInfoModel::~SocialInfoModel() = default;

void SocialInfoModel::setRules(QSharedPointer<const SocialMetadataRules> rules,
                               SocialMetadataReader reader, bool enabled)
{
    BrowserHarness::instance().socialRules.append(
        {!rules.isNull(), static_cast<bool>(reader), enabled});
}
