#pragma once

#include "capture/social/socialmetadatareader.h"
#include "capture/social/socialmetadatarules.h"
#include "capture/social/socialpostcapture.h"

#include <QFutureWatcher>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QUrl>
#include <QVariantList>

class QQuickWebEngineView;

// The social information dialog's model: on request it captures the post or
// profile of the active web view, evaluates it with the acquisition's rules on
// a worker and publishes field and value rows or a short message. It stores
// nothing. The model, its slots and its watcher live on the GUI thread.
class SocialInfoModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool available READ isAvailable NOTIFY stateChanged)
    Q_PROPERTY(bool busy READ isBusy NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY stateChanged)

public:
    // What a worker hands back.
    struct Result
    {
        QVariantList rows;
        QString error;
    };

    explicit SocialInfoModel(QObject *parent = nullptr);
    ~SocialInfoModel() override;

    // Cancels any inspection, then installs the rules, the captured-response
    // reader (may be empty) and whether the acquisition offers inspection.
    void setRules(const SocialMetadataRules &rules, SocialMetadataReader reader, bool enabled);

    // Starts inspecting the view; true when work was started.
    Q_INVOKABLE bool inspect(QObject *view);
    // Drops the current inspection and its result.
    Q_INVOKABLE void cancel();

    bool isAvailable() const { return m_available; }
    bool isBusy() const { return m_busy; }
    QString error() const { return m_error; }
    QVariantList rows() const { return m_rows; }

signals:
    void stateChanged();
    void invalidated();

private:
    void watch(QQuickWebEngineView *view);
    void startWork(QSharedPointer<SocialPostCapture::Ticket> ticket);
    void releaseWork();
    void onWorkFinished(QFutureWatcher<Result> *watcher, quint64 generation);
    void cancelAndInvalidate();
    bool showsInspectedPage() const;

    // The worker's part: evaluates the capture and maps its record to a result.
    static Result work(const SocialMetadataRules &rules, const SocialMetadataReader &reader,
                       const QSharedPointer<SocialPostCapture::Ticket> &ticket);
    static Result resultOf(const QJsonObject &record, const SocialMetadataRules &rules);
    static QVariantList rowsOf(const QJsonObject &record);

    SocialMetadataRules m_rules;
    SocialMetadataReader m_reader;
    bool m_available = false;
    bool m_busy = false;
    quint64 m_generation = 0;
    QString m_error;
    QVariantList m_rows;
    QPointer<QQuickWebEngineView> m_view;
    QUrl m_url;
    // Context of the view connections and of the capture: deleting it ends both.
    QObject *m_watchGuard = nullptr;
    QSharedPointer<SocialPostCapture::Ticket> m_ticket;
};
