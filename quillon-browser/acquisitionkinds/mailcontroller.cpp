#include "acquisitionkinds/mailcontroller.h"

#include "acquisitionkinds/mailtablemodel.h"
#include "evidence/mailmessage/mailheaderfields.h"
#include "evidence/mailmessage/mailmessage.h"
#include "process/startup/configuration.h"
#include "traffic/interception/tableviewmodel.h"

#include "foundation/util.h"

#include <QDebug>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QMetaObject>
#include <QtConcurrent/QtConcurrentRun>

namespace {

const QString Pop3Protocol = QStringLiteral("POP3");
// Protocol text, never translated: the server then offers its recent mail too.
const QString Pop3RecentPrefix = QStringLiteral("recent:");

MailHeaderFields listedFields(const MailHeader &header)
{
    return {header.sender, header.receivers.split(QStringLiteral(", "), Qt::SkipEmptyParts),
            header.subject, header.date};
}

} // namespace

MailController::MailController(QQmlApplicationEngine *, Configuration *configuration,
                               SessionInfo *session, QObject *controller, Storage *storage,
                               AcquisitionEvidence *evidence, QObject *parent)
    : QObject(parent)
    , m_before(QDateTime::currentDateTime())
    , m_evidence(evidence)
    , m_quillon(controller)
    , m_storage(storage)
    , m_sessionInfo(session)
    , m_configuration(configuration)
{
    m_since = m_before.addDays(-1);
    m_tableModel = new MailTableModel(&m_messages, this);
    setModel(new TableViewModel(m_tableModel, this));
}

MailController::~MailController()
{
    if (m_loggedIn)
        m_imap.disconnect();
    qDeleteAll(m_messages);
}

void MailController::setCaFile(const QString &path)
{
    m_caFile = path;
}

QDateTime MailController::since() const
{
    return m_since;
}

void MailController::setSince(const QDateTime &value)
{
    if (value == m_since)
        return;
    m_since = value;
    emit sinceChanged();
}

QDateTime MailController::before() const
{
    return m_before;
}

void MailController::setBefore(const QDateTime &value)
{
    if (value == m_before)
        return;
    m_before = value;
    emit beforeChanged();
}

TableViewModel *MailController::model() const
{
    return m_model;
}

void MailController::setModel(TableViewModel *value)
{
    if (value == m_model)
        return;
    m_model = value;
    emit modelChanged();
}

QString MailController::status() const
{
    return tr("%3 Total: %1 Filtered: %2")
        .arg(QString::number(m_totalCount), QString::number(m_messages.size()),
             m_configuration->mailType);
}

QString MailController::selected() const
{
    return QString::number(markedCount());
}

QString MailController::progress() const
{
    return m_progress;
}

void MailController::setProgress(const QString &value)
{
    m_progress = value;
    emit progressChanged();
}

bool MailController::canStop() const
{
    return m_canStop;
}

bool MailController::stopRequested() const
{
    return m_stopRequested;
}

bool MailController::cancelMode() const
{
    return m_cancelMode;
}

QString MailController::formatDate(QDateTime date)
{
    return date.toString(QStringLiteral("yyyy.MM.dd"));
}

void MailController::setCanStop(bool value)
{
    if (m_canStop.exchange(value) != value)
        emit canStopChanged();
}

void MailController::setStopRequested(bool value)
{
    if (m_stopRequested.exchange(value) != value)
        emit stopRequestedChanged();
}

void MailController::setCancelMode(bool value)
{
    if (m_cancelMode == value)
        return;
    m_cancelMode = value;
    emit cancelModeChanged();
}

void MailController::setBusy(bool busy) const
{
    m_quillon->setProperty("isBusy", busy);
}

void MailController::callWindow(const QVariant &window, const char *function)
{
    QObject *object = qvariant_cast<QObject *>(window);
    if (object && object->metaObject()->indexOfMethod(QByteArray(function) + "()") >= 0)
        QMetaObject::invokeMethod(object, function, Qt::DirectConnection);
}

void MailController::callWindow(const QVariant &window, const char *function,
                                const QString &text)
{
    QObject *object = qvariant_cast<QObject *>(window);
    if (object && object->metaObject()->indexOfMethod(QByteArray(function) + "(QVariant)") >= 0)
        QMetaObject::invokeMethod(object, function, Qt::DirectConnection,
                                  Q_ARG(QVariant, QVariant(text)));
}

bool MailController::isPop3() const
{
    return m_configuration->mailType == Pop3Protocol;
}

MailAccount MailController::account(const QString &user) const
{
    return {m_configuration->mailServer, m_configuration->mailPort, user,
            m_configuration->mailPassword, m_caFile};
}

void MailController::runOnPool(const std::function<void()> &work)
{
    QEventLoop loop;
    QFutureWatcher<void> watcher;
    connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run(work));
    loop.exec();
}

void MailController::postProgress(const QString &text)
{
    QMetaObject::invokeMethod(this, [this, text] { setProgress(text); }, Qt::QueuedConnection);
}

void MailController::postBusyText(const QString &text)
{
    QMetaObject::invokeMethod(
        this, [this, text] { m_quillon->setProperty("busyText", text); }, Qt::QueuedConnection);
}

void MailController::postSignal(void (MailController::*signal)())
{
    QMetaObject::invokeMethod(this, [this, signal] { emit(this->*signal)(); },
                              Qt::QueuedConnection);
}

void MailController::warnImap(const char *text) const
{
    qWarning().noquote() << text;
    qDebug().noquote() << m_imap.lastError() + QStringLiteral("\r\n");
}

void MailController::login(const QVariant &window)
{
    setProgress(tr("Logging in..."));
    callWindow(window, "showMailProgress");
    m_quillon->setProperty("busyText", tr("Logging\nIn..."));
    setBusy(true);
    m_problem.clear();
    runOnPool([this] { connectAndCount(); });
    setBusy(false);
    callWindow(window, "closeMailProgress");
    if (!m_loggedIn) {
        reportFailure(window, withServer(tr("Login to %1 %2:%3 failed")) + QStringLiteral(": ")
                                  + lastReason());
        return;
    }
    const QString action = withServer(tr("Logged in to %1 %2:%3"));
    QMetaObject::invokeMethod(m_quillon, "userAction", Q_ARG(QString, action),
                              Q_ARG(QVariant, QVariant(0)), Q_ARG(QVariant, QVariant(0)));
    if (!m_problem.isEmpty())
        reportFailure(window, tr("Counting Mail failed (%1); the total leaves it out")
                                  .arg(m_problem));
}

QString MailController::withServer(const QString &text) const
{
    // The port after a colon: glued to the host it read as another address.
    return text.arg(m_configuration->mailType, m_configuration->mailServer,
                    QString::number(m_configuration->mailPort));
}

QString MailController::lastReason() const
{
    const QString reason = isPop3() ? m_pop3.lastError() : m_imap.lastError();
    return reason.isEmpty() ? tr("no reason given") : reason;
}

// The investigator learns at once why mail is missing; the log alone is read too late.
void MailController::reportFailure(const QVariant &window, const QString &text) const
{
    recordException(text);
    callWindow(window, "showMailFailure", text);
}

void MailController::noteProblem(const QString &where, const QString &reason)
{
    if (m_problem.isEmpty())
        m_problem = where + QStringLiteral(": ") + (reason.isEmpty() ? lastReason() : reason);
}

void MailController::connectAndCount()
{
    if (isPop3()) {
        if (!ensurePop3Connection())
            return;
        int count = 0;
        if (!m_pop3.messageCount(&count)) {
            qWarning().noquote() << "POP3 message count failed:" << m_pop3.lastError();
            return;
        }
        m_totalCount = count;
    } else {
        if (!m_imap.connect(account(m_configuration->mailUser))) {
            // The mail layer signs in as part of connecting.
            warnImap(m_imap.lastError().contains(QLatin1String("Authentication"))
                         ? "IMAP authentication failed"
                         : "IMAP server connection failed");
            return;
        }
        if (!countImap())
            return;
    }
    postSignal(&MailController::statusChanged);
    m_loggedIn = true;
}

bool MailController::countImap()
{
    QList<MailFolder> folders;
    if (!m_imap.listFolders(&folders)) {
        warnImap("IMAP mailbox listing failed");
        return false;
    }
    m_totalCount = 0;
    for (int i = 0; i < folders.size(); ++i) {
        const MailFolder &folder = folders.at(i);
        if (!folder.selectable)
            continue;
        if (folder.messageCount < 0) {
            noteProblem(tr("folder \"%1\"").arg(folder.name), folder.countError);
            continue;
        }
        m_totalCount += folder.messageCount;
        postProgress(tr("Counting Mail in Folders %1 from %2")
                         .arg(QString::number(i + 1), QString::number(folders.size())));
        postBusyText(tr("Counting\nMail"));
    }
    return true;
}

bool MailController::ensurePop3Connection()
{
    if (m_pop3.isConnected() && m_pop3.isAlive())
        return true;
    m_pop3.disconnect();
    if (m_pop3.connect(account(Pop3RecentPrefix + m_configuration->mailUser)))
        return true;
    qWarning().noquote() << "POP3 connection failed:" << m_pop3.lastError();
    return false;
}

void MailController::search(QVariant window)
{
    if (!m_loggedIn)
        return;
    setCancelMode(true);
    setStopRequested(false);
    setCanStop(true);
    setProgress(tr("Fetching Mail Headers..."));
    callWindow(window, "showMailProgress");
    m_quillon->setProperty("busyText", tr("Fetching\nMail"));
    setBusy(true);
    m_model->beginSourceReset();
    const QDateTime from = m_since;
    const QDateTime to = m_before;
    runOnPool([this, from, to] { fetchHeaders(from, to); });
    const bool stopped = m_stopRequested;
    if (stopped)
        setProgress(tr("Loading fetched Mail Headers..."));
    setCanStop(false);
    setCancelMode(false);
    setBusy(false);
    // As a click on the date header: the first listing shows the newest mail first.
    m_tableModel->sortByColumn(MailTableModel::Date);
    m_model->endSourceReset();
    if (stopped)
        emit statusChanged();
    setStopRequested(false);
    callWindow(window, "closeMailProgress");
    if (!m_problem.isEmpty())
        reportFailure(window, tr("Fetching Mail Headers failed (%1)").arg(m_problem));
}

void MailController::releaseMessages()
{
    Util::freeQObjectList(m_messages);
}

void MailController::fetchHeaders(const QDateTime &from, const QDateTime &to)
{
    releaseMessages();
    m_problem.clear();
    if (m_stopRequested)
        return;
    if (!(isPop3() ? fetchPop3Headers(from, to) : fetchImapHeaders(from, to))) {
        noteProblem(tr("no listing"));
        return;
    }
    qDebug().noquote() << "mails count" << m_messages.size();
    postSignal(&MailController::statusChanged);
    postSignal(&MailController::selectedChanged);
}

void MailController::appendMessage(quint32 uid, const QString &uidl, const MailHeader &header,
                                   const QString &folder)
{
    auto *message = new MailMessage(uid, uidl, listedFields(header), folder);
    // Released by deferred deletion, which the main thread's events carry out.
    message->moveToThread(thread());
    m_messages.append(message);
}

bool MailController::fetchImapHeaders(const QDateTime &from, const QDateTime &to)
{
    const QDate firstDay = from.date();
    const QDate lastDay = to.date();
    qDebug().noquote() << "IMAP search criteria:" << ImapMailbox::searchCriteria(firstDay, lastDay);
    QList<MailFolder> folders;
    if (!m_imap.listFolders(&folders)) {
        warnImap("IMAP mailbox listing failed while fetching headers");
        return false;
    }
    for (int i = 0; i < folders.size() && !m_stopRequested; ++i) {
        const MailFolder &folder = folders.at(i);
        if (!folder.selectable)
            continue;
        QList<quint32> uids;
        if (!m_imap.search(folder.name, firstDay, lastDay, &uids)) {
            qWarning().noquote() << "IMAP message search failed";
            qDebug().noquote() << QStringLiteral("error: ") + m_imap.lastError();
            noteProblem(tr("folder \"%1\"").arg(folder.name));
            continue;
        }
        for (const quint32 uid : std::as_const(uids)) {
            if (m_stopRequested)
                break;
            MailHeader header;
            if (m_imap.fetchHeader(folder.name, uid, &header)) {
                appendMessage(uid, QString(), header, folder.name);
                continue;
            }
            warnImap("IMAP message header download failed");
            noteProblem(tr("folder \"%1\", server id %2").arg(folder.name, QString::number(uid)));
        }
        postProgress(tr("Fetching Mail Headers in Folders %1 from %2")
                         .arg(QString::number(i + 1), QString::number(folders.size())));
    }
    return true;
}

bool MailController::fetchPop3Headers(const QDateTime &from, const QDateTime &to)
{
    QStringList uidls;
    if (!ensurePop3Connection()) {
        postProgress(tr("Fetching Mail Headers failed"));
        return false;
    }
    if (!m_pop3.uidls(&uidls)) {
        qWarning().noquote() << "POP3 UIDL listing failed:" << m_pop3.lastError();
        postProgress(tr("Fetching Mail Headers failed"));
        return false;
    }
    m_totalCount = int(uidls.size());
    for (int j = 0; j < uidls.size() && !m_stopRequested; ++j) {
        if (!uidls.at(j).isEmpty())
            addPop3Message(uidls.at(j), from, to);
        postProgress(tr("Fetching Mail Headers %1 from %2")
                         .arg(QString::number(j + 1), QString::number(uidls.size())));
    }
    return true;
}

void MailController::addPop3Message(const QString &uidl, const QDateTime &from,
                                    const QDateTime &to)
{
    MailHeader header;
    if (!m_pop3.fetchHeader(uidl, &header)) {
        qWarning().noquote() << "POP3 header download failed:" << m_pop3.lastError();
        noteProblem(tr("server id %1").arg(uidl));
        return;
    }
    // Both bounds excluded; a mail without a date is never listed.
    if (header.date.isValid() && from < header.date && header.date < to)
        appendMessage(0, uidl, header, QString());
}

void MailController::requestStop()
{
    if (!m_canStop || m_stopRequested)
        return;
    setStopRequested(true);
    setProgress(m_cancelMode ? tr("Canceling after current email...")
                             : tr("Stopping after current email..."));
}

void MailController::selectAll()
{
    if (m_messages.isEmpty())
        return;
    m_model->beginSourceReset();
    const bool mark = !qobject_cast<MailMessage *>(m_messages.first())->marked;
    for (QObject *row : std::as_const(m_messages))
        qobject_cast<MailMessage *>(row)->marked = mark;
    m_model->endSourceReset();
    emit selectedChanged();
}

int MailController::markedCount() const
{
    int count = 0;
    for (QObject *row : m_messages) {
        const auto *message = qobject_cast<MailMessage *>(row);
        count += message && message->marked ? 1 : 0;
    }
    return count;
}
