#pragma once

#include <QImage>
#include <QJsonObject>
#include <QString>

// What the local evidence report reads about an evidence from its acquisition
// database: browser details with comment and downloads, a preview image, the
// investigator and whether the acquisition was a mobile one.
struct PersistedEvidence
{
    QJsonObject details;
    QImage preview;
    QString investigator;
    bool mobileAcquisition = false;
};
