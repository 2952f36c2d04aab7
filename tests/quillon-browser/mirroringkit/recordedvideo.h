#pragma once

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>

// An H.264 MP4 file as libavformat reads it back, in NAL units, so that its
// content compares with the Annex B packets a device sent.
class RecordedVideo
{
public:
    // Reads the whole file; error() is empty when it could be read to its end.
    explicit RecordedVideo(const QString &path);

    // The NAL units of an Annex B byte stream, without their start codes.
    static QList<QByteArray> annexBNalUnits(const QByteArray &stream);

    QString error() const;
    QString format() const;
    QSize size() const;
    // SPS and PPS of the file's sample description.
    QList<QByteArray> parameterSets() const;
    // The NAL units of each sample, in file order.
    QList<QList<QByteArray>> samples() const;
    QList<bool> keyFrames() const;

private:
    bool readParameterSets(const QByteArray &avcC);
    bool readSample(const QByteArray &sample);

    QString m_error;
    QString m_format;
    QSize m_size;
    QList<QByteArray> m_parameterSets;
    QList<QList<QByteArray>> m_samples;
    QList<bool> m_keyFrames;
};
