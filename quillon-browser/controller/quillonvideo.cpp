#include "controller/quillon.h"

void Quillon::downloadVideo(QVariant, QVariant, QVariant) {}

void Quillon::cancelVideoDownload() {}

bool Quillon::addDownloadedVideos(bool, bool *)
{
    return false;
}
