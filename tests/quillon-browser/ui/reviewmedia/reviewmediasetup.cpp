// The set-up of the review video player's cases: FFmpeg's media back end, as the program
// chooses it, no audio output device, and real files ffmpeg made: an MP4 with sound, the
// recorder's fragmented MP4 (its codecs and muxer flags), a WebM, an MP4 without sound and
// a corrupt one. Published as `quillon` (ReviewMediaQuillon) and `mediaFiles` (name to path;
// "missing.mp4" names no file).
#include "pulseaudioserver.h"
#include "quicktestsetup.h"
#include "reviewmediaquillon.h"
#include "testfiles.h"

#include "process/startup/mediabackend.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QVariantMap>

namespace {

// The recorder's own output options: MPEG-4 part 2 and AAC in one-second fragments.
const QStringList RecorderOptions{QStringLiteral("-c:v"),
                                  QStringLiteral("mpeg4"),
                                  QStringLiteral("-c:a"),
                                  QStringLiteral("aac"),
                                  QStringLiteral("-movflags"),
                                  QStringLiteral("+empty_moov+default_base_moof+frag_keyframe"),
                                  QStringLiteral("-frag_duration"),
                                  QStringLiteral("1000000")};

class ReviewMediaSetUp : public QuickTestSetUp
{
public:
    void beforeEngine() override
    {
        // A server that does not exist: no output device, whatever the machine has.
        qputenv("PULSE_SERVER", m_noSound.missingAddress().toUtf8());
        MediaBackend::choose();
        const bool written =
            writeTestVideoWithSound(path(QStringLiteral("clip.mp4")), 4.0)
            && writeTestVideoWithSound(path(QStringLiteral("recording.mp4")), 6.0, RecorderOptions)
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
    }

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }

    PulseAudioServer m_noSound;
    QTemporaryDir m_dir;
    ReviewMediaQuillon m_quillon;
    QVariantMap m_files;
};

} // namespace

std::unique_ptr<QuickTestSetUp> makeQuickTestSetUp()
{
    return std::make_unique<ReviewMediaSetUp>();
}
