/*
 * Downloads one message and, when the failure was a lost connection, pauses, reconnects and
 * fetches again up to three times. Mailbox calls go through runOnPool, while the pause runs a
 * local event loop so that a stop request can cut it short. A MailFailure value steers the flow:
 * Connection leads to the next retry, None and the other kinds end the loop, and Authentication
 * also sets m_credentialsRefused, which makes later calls return before they contact the server.
 * The matching text travels beside it through the reason pointer.
 */
#include "acquisitionkinds/mailcontroller.h"

#include "evidence/mailmessage/mailmessage.h"
#include "process/startup/configuration.h"

#include <QDebug>
#include <QEventLoop>
#include <QTimer>

namespace {

constexpr int RetryCount = 3;
// Doubled before each further retry: 1 s, 2 s, 4 s.
constexpr int FirstRetryPauseMs = 1000;

// The reason of the mailbox's failed call; a kind it left unset is not a broken line.
template <typename Mailbox>
MailFailure failureOf(const Mailbox &mailbox, QString *reason)
{
    *reason = mailbox.lastError();
    // Call this after a failed mailbox call only: it cannot return None, so after a success it
    // would report a failure.
    const MailFailure failure = mailbox.lastFailure();
    return failure == MailFailure::None ? MailFailure::Other : failure;
}

} // namespace

bool MailController::fetchMessage(const MailMessage &message, QByteArray *bytes, QString *reason)
{
    if (m_credentialsRefused) {
        *reason = tr("the server refused the account's credentials; they are not offered again");
        return false;
    }
    MailFailure failure = fetchOnce(message.folder, message.id, bytes, reason);
    if (failure == MailFailure::Connection)
        recordException(tr("Mail connection lost (folder \"%1\", server id %2): %3")
                            .arg(message.folder, message.id, *reason));
    // Example: the first fetch loses the connection, the reconnect of retry 1 fails with
    // Connection, and retry 2 reconnects and fetches, so failure becomes None and the loop ends
    // after pauses of 1 s and 2 s. *reason then still holds the text of retry 1, so it has a
    // meaning only when false is returned.
    for (int retry = 1; failure == MailFailure::Connection && retry <= RetryCount; ++retry) {
        if (!pauseBeforeRetry(retry)) {
            *reason = tr("stopped before it was fetched again");
            return false;
        }
        failure = reconnect(reason);
        if (failure == MailFailure::None)
            failure = fetchOnce(message.folder, message.id, bytes, reason);
        const QString outcome = failure == MailFailure::None ? tr("downloaded") : *reason;
        recordException(tr("Mail fetched again on a new connection (folder \"%1\", server id "
                           "%2), retry %3 of %4: %5")
                            .arg(message.folder, message.id, QString::number(retry),
                                 QString::number(RetryCount), outcome));
    }
    // Offering refused credentials again would only repeat the refusal, or lock the account.
    if (failure == MailFailure::Authentication)
        m_credentialsRefused = true;
    return failure == MailFailure::None;
}

MailFailure MailController::fetchOnce(const QString &folder, const QString &id,
                                      QByteArray *bytes, QString *reason)
{
    MailFailure failure = MailFailure::None;
    bytes->clear();
    // The lambda writes failure, bytes and reason by reference and they are read right below, so
    // this relies on runOnPool returning after the work has ended.
    runOnPool([&] {
        if (isPop3()) {
            if (!m_pop3.fetchMessage(id, bytes))
                failure = failureOf(m_pop3, reason);
            return;
        }
        bool isNumber = false;
        const quint32 uid = id.toUInt(&isNumber);
        // An id such as "12a" is refused without asking the server, and as Other it is not
        // retried.
        if (!isNumber) {
            failure = MailFailure::Other;
            *reason = QStringLiteral("Invalid server id");
        } else if (!m_imap.fetchMessage(folder, uid, bytes)) {
            failure = failureOf(m_imap, reason);
        }
    });
    // A message removed meanwhile may come back as nothing at all.
    if (failure == MailFailure::None && bytes->isEmpty()) {
        failure = MailFailure::Other;
        *reason = QStringLiteral("the server sent no message");
    }
    if (failure != MailFailure::None) {
        qWarning().noquote() << (isPop3() ? "POP3 message download failed"
                                          : "IMAP message download failed");
        qDebug().noquote() << *reason + QStringLiteral("\r\n");
    }
    return failure;
}

MailFailure MailController::reconnect(QString *reason)
{
    MailFailure failure = MailFailure::None;
    runOnPool([&] {
        if (isPop3()) {
            if (!ensurePop3Connection())
                failure = failureOf(m_pop3, reason);
        } else if (!m_imap.connect(account(m_configuration->mailUser))) {
            failure = failureOf(m_imap, reason);
        }
    });
    return failure;
}

bool MailController::pauseBeforeRetry(int retry)
{
    const int pauseMs = FirstRetryPauseMs << (retry - 1);
    setProgress(tr("Mail connection lost, trying again in %1 s (%2 of %3)")
                    .arg(QString::number(pauseMs / 1000), QString::number(retry),
                         QString::number(RetryCount)));
    // The timer and the stop signal both quit this loop, so the flag read afterwards, not the way
    // the loop ended, decides whether to go on.
    QEventLoop loop;
    QTimer::singleShot(pauseMs, &loop, &QEventLoop::quit);
    connect(this, &MailController::stopRequestedChanged, &loop, &QEventLoop::quit);
    loop.exec();
    return !m_stopRequested;
}
