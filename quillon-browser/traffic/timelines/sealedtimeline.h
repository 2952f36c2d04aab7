#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <utility>

class QAbstractListModel;

// A live timeline as the session's end seals it: recording ends and its SQLite
// artifact is sealed on the writer's thread, then reported. GUI thread.
class SealedTimeline
{
public:
    // Ends recording and seals the artifact without waiting; reported runs once, from
    // context's event loop, when the sealing reported (finalizationReported).
    virtual void sealThen(QObject *context, std::function<void()> reported) = 0;
    // Finalised, and the writer reported the artifact complete and closed.
    virtual bool sqliteFinalized() const = 0;
    virtual QString sqliteOutputPath() const = 0;
    // The last refusal or writer failure.
    virtual QString lastError() const = 0;
    // The live panel's list model: the timeline itself.
    virtual QAbstractListModel *model() = 0;

protected:
    ~SealedTimeline() = default;
};

// sealThen of a recorder whose finalizationReported follows each requestFinalization.
template <typename Recorder>
void sealRecorderThen(Recorder *recorder, QObject *context, std::function<void()> reported)
{
    QObject::connect(recorder, &Recorder::finalizationReported, context, std::move(reported),
                     Qt::SingleShotConnection);
    recorder->requestFinalization();
}
