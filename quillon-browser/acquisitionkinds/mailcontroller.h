#pragma once

#include "mailtransport/imapmailbox.h"
#include "mailtransport/pop3mailbox.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QObject>
#include <QString>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>

class AcquisitionEvidence;
class Configuration;
class MailMessage;
class MailSealQueue;
class MailTableModel;
class PendingFinalization;
class QQmlApplicationEngine;
class SessionInfo;
class Storage;
class TableViewModel;

// The mailbox of a mail acquisition: the login, the header listing of a date
// range into the message table and the download of the marked messages as
// evidence. Nothing on the server changes.
//
// Threads: QML, login(), search(), take(), requestStop(), selectAll() and the
// download run on the main thread. The login, the header listing and each
// fetch or new connection of the download run one task on the global thread
// pool while the main thread serves its events; the task alone uses the
// mailboxes, the message list, totalCount and the task's problem until it
// ends, and hands its progress texts and signals to the main thread. Each
// downloaded message's evidence is sealed on the pool while the next ones are
// fetched (MailSealQueue), its records still after those of the message
// before. canStop
// and stopRequested are atomic because the listing task reads stopRequested
// while the main thread sets it.
class MailController : public QObject
{
    Q_OBJECT
    Q_MOC_INCLUDE("traffic/interception/tableviewmodel.h")
    Q_PROPERTY(QDateTime since READ since WRITE setSince NOTIFY sinceChanged)
    Q_PROPERTY(QDateTime before READ before WRITE setBefore NOTIFY beforeChanged)
    Q_PROPERTY(TableViewModel *model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString selected READ selected NOTIFY selectedChanged)
    Q_PROPERTY(QString progress READ progress WRITE setProgress NOTIFY progressChanged)
    Q_PROPERTY(bool canStop READ canStop NOTIFY canStopChanged)
    Q_PROPERTY(bool stopRequested READ stopRequested NOTIFY stopRequestedChanged)
    Q_PROPERTY(bool cancelMode READ cancelMode NOTIFY cancelModeChanged)

public:
    // controller is the acquisition controller, reached through its
    // meta-object (busy state, busy text, user actions) as it sits above
    // this layer. None of the pointers is owned.
    MailController(QQmlApplicationEngine *engine, Configuration *configuration,
                   SessionInfo *session, QObject *controller, Storage *storage,
                   AcquisitionEvidence *evidence, QObject *parent = nullptr);
    ~MailController() override;

    // Signs in and counts the messages, with the window's progress popup;
    // returns when done. A failure is recorded and shown by the window's
    // showMailFailure(text).
    virtual void login(const QVariant &window);
    // Further trusted root certificates (PEM) for the mail server, beside the
    // system's; before login().
    virtual void setCaFile(const QString &path);

    QDateTime since() const;
    void setSince(const QDateTime &value);
    QDateTime before() const;
    void setBefore(const QDateTime &value);
    TableViewModel *model() const;
    void setModel(TableViewModel *value);
    QString status() const;
    QString selected() const;
    QString progress() const;
    void setProgress(const QString &value);
    bool canStop() const;
    bool stopRequested() const;
    bool cancelMode() const;

signals:
    void progressChanged();
    void canStopChanged();
    void stopRequestedChanged();
    void cancelModeChanged();
    void beforeChanged();
    void sinceChanged();
    void statusChanged();
    // The count of marked messages may have changed; the message table raises it too.
    void selectedChanged();
    void modelChanged();

public slots:
    // Downloads the marked messages; returns at once, the download starts 100 ms later.
    void take(QVariant window);
    // Lists the headers of since..before; returns when done. A failure is recorded and shown
    // as at login.
    void search(QVariant window);
    void selectAll();
    // Stops the listing or the download after the messages in hand (those
    // fetched, and those being sealed).
    void requestStop();
    QString formatDate(QDateTime date);

private:
    // Calls the window's QML function without arguments, when it has one.
    static void callWindow(const QVariant &window, const char *function);
    // The same with one text argument.
    static void callWindow(const QVariant &window, const char *function, const QString &text);
    // The text with %1 the protocol, %2 the server and %3 the port.
    QString withServer(const QString &text) const;
    bool isPop3() const;
    MailAccount account(const QString &user) const;
    // Runs work on the global thread pool, serving the main thread's events until it ends.
    void runOnPool(const std::function<void()> &work);
    // From the pool task: the text reaches the main thread, which stores and announces it.
    void postProgress(const QString &text);
    void postBusyText(const QString &text);
    void postSignal(void (MailController::*signal)());
    void setBusy(bool busy) const;
    void setCanStop(bool value);
    void setStopRequested(bool value);
    void setCancelMode(bool value);
    // The warning, then the mail layer's error text at debug level.
    void warnImap(const char *text) const;

    // The mailbox's text of its last failure.
    QString lastReason() const;
    // The failure in the chain of custody and the window's message.
    void reportFailure(const QVariant &window, const QString &text) const;
    // From the login or listing task: the first message or folder it lost, with the reason
    // (by default the mailbox's last failure).
    void noteProblem(const QString &where, const QString &reason = QString());
    // Pool task of login().
    void connectAndCount();
    bool countImap();
    bool ensurePop3Connection();
    // Pool task of search(); the listings return false when they end the listing empty.
    void fetchHeaders(const QDateTime &from, const QDateTime &to);
    bool fetchImapHeaders(const QDateTime &from, const QDateTime &to);
    bool fetchPop3Headers(const QDateTime &from, const QDateTime &to);
    void addPop3Message(const QString &uidl, const QDateTime &from, const QDateTime &to);
    void appendMessage(quint32 uid, const QString &uidl, const MailHeader &header,
                       const QString &folder);
    void releaseMessages();

    // What a download did with the marked messages.
    struct DownloadTally
    {
        int count = 0;  // marked messages taken, or recorded as not downloaded
        int failed = 0; // of those, not downloaded
        // A message whose files or registration failed, and why.
        int unsavedHere = -1;
        QString unsavedReason;
        // The first marked message not taken after a failure.
        int resumeFrom = 0;
    };

    // The download, on the main thread.
    void downloadMarked(const QVariant &window);
    // Fetches the marked messages and starts sealing each; ends at a stop
    // request or a failure.
    void takeMarked(MailSealQueue &seals, DownloadTally *tally);
    // Once every seal ended: the messages lost and the later marked ones are
    // recorded as not downloaded; what the investigator is told, if anything.
    QString recordLost(const MailSealQueue &seals, DownloadTally *tally);
    // The message's bytes, fetched again from its start on a new connection
    // after a broken one, a few times with growing pauses; false with the
    // reason when it cannot be had.
    bool fetchMessage(const MailMessage &message, QByteArray *bytes, QString *reason);
    // One try, on the pool: the kind of its failure (None: the bytes came).
    MailFailure fetchOnce(const QString &folder, const QString &id, QByteArray *bytes,
                          QString *reason);
    // A new connection in place of a broken one, on the pool.
    MailFailure reconnect(QString *reason);
    // The pause before the retry while the events are served; false when a
    // stop was asked for meanwhile.
    bool pauseBeforeRetry(int retry);
    // Writes the message's files and starts sealing its evidence; null with the
    // reason when the download must end after this message.
    std::shared_ptr<PendingFinalization> saveMessage(MailMessage *message,
                                                     const QByteArray &bytes, QString *reason);
    // The marked messages at the indexes of unsaved could not be saved, each for its
    // reason, saved ones sealed: they, and each marked one from resumeFrom on, are
    // recorded as not downloaded, their count in skipped; what the investigator is told
    // (of the first).
    QString stopUnsaved(const QList<QPair<int, QString>> &unsaved, int resumeFrom, int saved,
                        int *skipped);
    // The chain of custody keeps every marked mail that was not downloaded,
    // with the message's address, where the acquisition report finds it.
    void recordSkipped(const MailMessage &message, const QString &reason) const;
    // An Exception row of the chain of custody.
    void recordException(const QString &text, const QString &url = QString()) const;
    void endDownload(const QVariant &window);
    int markedCount() const;

    bool m_loggedIn = false;
    // The server refused the account on a new connection: never offered again.
    bool m_credentialsRefused = false;
    std::atomic_bool m_canStop = false;
    std::atomic_bool m_stopRequested = false;
    bool m_cancelMode = false;
    ImapMailbox m_imap;
    Pop3Mailbox m_pop3;
    QList<QObject *> m_messages;
    // What the last login or listing lost first, and why; empty when it lost nothing.
    QString m_problem;
    int m_totalCount = 0;
    QString m_progress;
    TableViewModel *m_model = nullptr;
    MailTableModel *m_tableModel = nullptr;
    QDateTime m_since;
    QDateTime m_before;
    AcquisitionEvidence *m_evidence = nullptr;
    QObject *m_quillon = nullptr;
    Storage *m_storage = nullptr;
    SessionInfo *m_sessionInfo = nullptr;
    Configuration *m_configuration = nullptr;
    QString m_caFile;
};
