/*
 * Logs one warning on construction and drops the rules, reader and flag it is given, so no
 * metadata is collected.
 */
#include "socialinfomodel.h"

#include <QDebug>

SocialInfoModel::SocialInfoModel(Quillon *, QObject *parent)
    : QObject(parent)
{
    qWarning().noquote() << "Social post metadata collection is not available in this build";
}

SocialInfoModel::~SocialInfoModel() = default;

void SocialInfoModel::setRules(QSharedPointer<const SocialMetadataRules>, SocialMetadataReader,
                               bool)
{
}
