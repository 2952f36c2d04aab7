#pragma once

#include "socialcapture/socialmetadatareader.h"

#include <QObject>
#include <QSharedPointer>

class Quillon;
class SocialMetadataRules;

// What the acquisition window shows of the social post metadata of the page:
// the rules of the evidence recorder applied to the responses the request
// interceptor captured. GUI thread only.
class SocialInfoModel : public QObject
{
    Q_OBJECT

public:
    // The controller cannot be the parent here (this folder does not see its
    // class): the caller passes it twice.
    SocialInfoModel(Quillon *controller, QObject *parent);
    ~SocialInfoModel() override;

    // Installs the rules, the captured-response reader and whether the
    // collection runs at all (web acquisitions only).
    void setRules(QSharedPointer<const SocialMetadataRules> rules, SocialMetadataReader reader,
                  bool enabled);
};
