#pragma once

#include "browserharness.h"

#include <QAbstractListModel>
#include <QMetaObject>
#include <QString>

#include <functional>
#include <utility>

// What the recording timelines share: no rows, and a sealing recorded in
// BrowserHarness (once; a small real SQLite file at the path when the harness
// lets it succeed) and reported from the event loop, as a writer's thread
// reports, after what the harness runs while it seals.
template <typename Timeline>
class RecordingTimeline : public QAbstractListModel, public Timeline
{
public:
    // recorder: "cookie" or "tls", as BrowserHarness::RecorderFinalize names it.
    RecordingTimeline(const QString &recorder, const QString &sqlitePath, QObject *parent)
        : QAbstractListModel(parent)
        , m_recorder(recorder)
        , m_path(sqlitePath)
    {
    }

    int rowCount(const QModelIndex & = QModelIndex()) const override { return 0; }
    QVariant data(const QModelIndex &, int = Qt::DisplayRole) const override { return {}; }

    // Seals at once; true when the artifact was written, later calls answer the first result.
    bool finalize()
    {
        if (!m_asked) {
            m_asked = true;
            m_succeeded = BrowserHarness::instance().finishRecorder(m_recorder, m_path, &m_error);
        }
        return m_succeeded;
    }

    void sealThen(QObject *context, std::function<void()> reported) override
    {
        finalize();
        BrowserHarness::instance().queueWhileSealing(this);
        QMetaObject::invokeMethod(context, std::move(reported), Qt::QueuedConnection);
    }

    bool sqliteFinalized() const override { return m_succeeded; }
    QString sqliteOutputPath() const override { return m_path; }
    QString lastError() const override { return m_lastError; }
    QAbstractListModel *model() override { return this; }

protected:
    bool finalizationAsked() const { return m_asked; }
    QString sealingError() const { return m_error; }
    // A refused call: false, with the reason as lastError.
    bool refuse(const QString &reason)
    {
        m_lastError = reason;
        return false;
    }

private:
    QString m_recorder;
    QString m_path;
    QString m_error;
    QString m_lastError;
    bool m_asked = false;
    bool m_succeeded = false;
};
