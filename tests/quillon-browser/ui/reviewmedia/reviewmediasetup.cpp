// The set-up of the review video player's cases: FFmpeg's media back end, as the program
// chooses it, and real files ffmpeg made: an MP4 with sound, the recorder's fragmented MP4
// (its codecs and muxer flags), a WebM, an MP4 without sound and a corrupt one. Built with
// REVIEW_MEDIA_SOUND_DEVICE, the one output device is a PulseAudio server of the test's own
// whose sink is recorded; without it there is no output device at all. Published as
// `quillon` (ReviewMediaQuillon), `mediaFiles` (name to path; "missing.mp4" names no file)
// and `soundDevice` (what the sink played).
#include "pulseaudioserver.h"
#include "quicktestsetup.h"
#include "reviewmediaquillon.h"
#include "testfiles.h"
#include "tonemeasure.h"

#include "process/startup/mediabackend.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QVariantMap>

#ifndef REVIEW_MEDIA_SOUND_DEVICE
#define REVIEW_MEDIA_SOUND_DEVICE 0
#endif

namespace {

// The output device of the test's own, when it has one, and the tone its sink played.
class SoundDevice : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool present READ present CONSTANT)

public:
    void start()
    {
        QString error;
        if (!m_server.start(QByteArrayLiteral("reviewmedia"), &error)
            || !m_server.startMonitorRecording(&error))
            qFatal("The sound server could not be started: %s", qPrintable(error));
        m_server.useInThisProcess();
        m_present = true;
    }

    // A server that does not exist: no output device, whatever the machine has.
    void leaveOut() { qputenv("PULSE_SERVER", m_server.missingAddress().toUtf8()); }

    bool present() const { return m_present; }

    // The frequency of the last tone of at least 300 ms the sink played; 0 without one.
    Q_INVOKABLE double toneHeard() const
    {
        const ToneMeasure tone = ToneMeasure::of(m_server.monitorRecording(), 48000, 300);
        return tone.found ? tone.frequency : 0;
    }

private:
    PulseAudioServer m_server;
    bool m_present = false;
};

class ReviewMediaSetUp : public QuickTestSetUp
{
public:
    void beforeEngine() override
    {
        if (REVIEW_MEDIA_SOUND_DEVICE)
            m_sound.start();
        else
            m_sound.leaveOut();
        MediaBackend::choose();
        const bool written =
            writeTestVideoWithSound(path(QStringLiteral("clip.mp4")), 4.0)
            && writeRecorderTestVideo(path(QStringLiteral("recording.mp4")), 6.0)
            && writeTestVideo(path(QStringLiteral("clip.webm")), 4.0)
            && writeTestVideo(path(QStringLiteral("silent.mp4")), 4.0);
        if (!written)
            qFatal("ffmpeg could not write the player's files in %s", qPrintable(m_dir.path()));
        writeTestFile(m_dir, QStringLiteral("corrupt.mp4"),
                      QByteArrayLiteral("\0\0\0\x18"
                                        "ftypmp42 not a movie at all"));
        for (const QString &name : {QStringLiteral("clip.mp4"), QStringLiteral("recording.mp4"),
                                    QStringLiteral("clip.webm"), QStringLiteral("silent.mp4"),
                                    QStringLiteral("corrupt.mp4"), QStringLiteral("missing.mp4")})
            m_files.insert(name, path(name));
    }

    void engineAvailable(QQmlEngine *engine) override
    {
        engine->rootContext()->setContextProperty(QStringLiteral("quillon"), &m_quillon);
        engine->rootContext()->setContextProperty(QStringLiteral("mediaFiles"), m_files);
        engine->rootContext()->setContextProperty(QStringLiteral("soundDevice"), &m_sound);
    }

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }

    SoundDevice m_sound;
    QTemporaryDir m_dir;
    ReviewMediaQuillon m_quillon;
    QVariantMap m_files;
};

} // namespace

std::unique_ptr<QuickTestSetUp> makeQuickTestSetUp()
{
    return std::make_unique<ReviewMediaSetUp>();
}

#include "reviewmediasetup.moc"
