#pragma once

#include "sqlite3program.h"

#include <QMetaObject>
#include <QObject>
#include <QString>

// What a test sees of a timeline recorder's sealing on its writer's thread: made before
// requestFinalization, it counts the turns of the recorder thread's event loop until the
// report, and whether the recorder had reported by the first (the turn is queued before
// the request, so it is served before the report can be). Recorder's thread.
template <typename Recorder>
class TimelineSealingProbe
{
public:
    explicit TimelineSealingProbe(Recorder *recorder)
        : m_recorder(recorder)
    {
        QObject::connect(recorder, &Recorder::finalizationReported, recorder,
                         [this] { m_reported = true; });
        queueTurn();
    }
    Q_DISABLE_COPY_MOVE(TimelineSealingProbe)

    int turnsBeforeReport() const { return m_turns; }
    bool sealedAtFirstTurn() const { return m_sealedAtFirstTurn; }

    // The rows of the artifact's timeline_records whose sequence does not follow the one
    // written before them ("0" when all do).
    static QString rowsOutOfOrder(const QString &path)
    {
        return sqlite3Value(path, QStringLiteral("SELECT COUNT(*) FROM timeline_records a JOIN "
                                                 "timeline_records b ON b.rowid = a.rowid + 1 "
                                                 "WHERE b.sequence <> a.sequence + 1"));
    }

private:
    void queueTurn()
    {
        QMetaObject::invokeMethod(
            m_recorder,
            [this] {
                if (m_reported)
                    return;
                if (++m_turns == 1)
                    m_sealedAtFirstTurn = m_recorder->sqliteFinalized();
                queueTurn();
            },
            Qt::QueuedConnection);
    }

    Recorder *m_recorder;
    int m_turns = 0;
    bool m_sealedAtFirstTurn = false;
    bool m_reported = false;
};
