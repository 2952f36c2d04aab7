#pragma once

#include "reviewacquisition.h"

#include <QHash>
#include <QString>

// A finished acquisition whose evidence shows every face of the timeline's artifact preview,
// written by the real parts, its digests recorded as the browser records them: screenshots
// whose digest matches, one without a digest, one whose stored image was changed after
// recording, one held only by its evidence row, one that is no PNG, one whose sound header
// hides pixel data that cannot be decoded, one of 32 MiB and one whose name is markup; page
// sources with a byte-order mark, empty, above 1 MiB and changed after recording; a WHOIS
// text; an mp4 and a webm (without a digest) video evidence ffmpeg made and an mp4 that is
// none. Every file name is unique, so that a case finds its event by the name its summary
// gives. Main thread.
class PreviewAcquisition : public ReviewAcquisition
{
public:
    static constexpr qint64 T0 = 1767225600000; // 2026-01-01T00:00:00Z
    static constexpr qint64 LargeImageBytes = 33554432;
    static constexpr qint64 TextLimit = 1048576;

    using ReviewAcquisition::ReviewAcquisition;

    // The database "<id>-DB.sqlite" and the evidence files; false when any could not be
    // written or changed.
    bool write();
    // The WHOIS text as it was recorded.
    static QByteArray whoisText();

private:
    QString addEvidence(const QString &type, const QString &fileName);
    bool addEvidence(const QString &type, const QString &fileName, const QByteArray &bytes);
    bool addImages();
    bool addTexts();
    bool addVideos();
    bool changeAfterRecording() const;

    int m_count = 0;
    // The absolute path of each evidence's file by its name.
    QHash<QString, QString> m_files;
};
