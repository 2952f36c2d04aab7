/*
 * Tests the proxy, the DoH servers, a mail account and the offered update on request, handing the
 * work to helper classes and passing their answers on. The proxy methods return nothing
 * themselves: status -2 marks a test as running. The mail check waits for its answer in a local
 * event loop, while both update calls build their own UpdateCheck over the program folder.
 */
#include "controller/quilloncontroller.h"

#include "controller/savedproxies.h"

#include "platform/checks/dohtemplatecheck.h"
#include "platform/checks/mailcheck.h"
#include "platform/checks/updatecheck.h"
#include "platform/settings/configuration.h"

#include "foundation/networkutil.h"
#include "foundation/password.h"
#include "foundation/proxy.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QtConcurrent>

// A proxy test applies the proxy to the whole program and starts its
// exit-node lookup; exitNodeAcquired ends it and removes the proxy again.
void QuillonController::checkConnection()
{
    // Set before the proxy is applied, since getIP takes -2 as the sign that a test is running.
    setConnectionStatus(-2);
    Proxy *configured = m_services.configuration->proxy();
    qDebug() << "getIP" << configured->name();
    NetworkUtil::SetProxy(configured, true);
    configured->retrieveExitNode(1);
}

void QuillonController::checkConnectionWithParams(QString proxyIp, QString proxyPort,
                                                  QString proxyUserName, QString proxyPassword,
                                                  QString proxyType)
{
    qDebug() << "checkConnection";
    setConnectionStatus(-2);
    m_savedProxies->test(proxyIp, proxyPort, proxyUserName, proxyPassword, proxyType);
}

void QuillonController::getIP()
{
    Proxy *configured = m_services.configuration->proxy();
    qDebug() << "getIP" << configured->name();
    // The second argument is true only during a test, the value checkConnection passes outright;
    // with another status it is false.
    NetworkUtil::SetProxy(configured, m_connectionStatus == -2);
    configured->retrieveExitNode(1);
}

bool QuillonController::checkDoH(QString servers)
{
    return DohTemplateCheck::acceptsAll(servers);
}

QString QuillonController::checkMail(QString server, QString user, QString password, QString type,
                                     int port)
{
    setStatus(tr("Checking..."));
    // The browser's own further roots, when the environment names them.
    const MailAccount account{server, port, user, password,
                              qEnvironmentVariable("NORVA_MAIL_CA_FILE").trimmed()};
    // The lambda holds its own copies of the account and the type, and finished is connected
    // before setFuture so that its signal is not missed.
    QFutureWatcher<QString> watcher;
    QEventLoop wait;
    connect(&watcher, &QFutureWatcher<QString>::finished, &wait, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run([account, type] {
        return MailCheck::run(account, type);
    }));
    // The answer goes back to QML at once while the window stays responsive.
    if (!watcher.isFinished())
        wait.exec();
    callWindow("closeSpinner");
    const QString report = watcher.result();
    // An empty report means that the account passed. Otherwise the whole report goes to the log,
    // and the caller gets the text that MailCheck::message makes of it.
    if (report.isEmpty())
        return QString();
    qWarning() << "Mail connection test failed";
    qDebug().noquote() << report;
    return MailCheck::message(report);
}

QString QuillonController::checkUpdate()
{
    return UpdateCheck(QCoreApplication::applicationDirPath()).offeredVersion();
}

void QuillonController::update()
{
    // The program quits only once the updater has started; if it has not, the program keeps
    // running.
    if (!UpdateCheck(QCoreApplication::applicationDirPath()).startUpdater()) {
        qDebug() << "Update initiation unsuccessful";
        return;
    }
    qDebug() << "Update initiation successful";
    QCoreApplication::quit();
}
