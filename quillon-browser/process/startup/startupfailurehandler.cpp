#include "startupfailurehandler.h"

#include "process/startup/startuplog.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QVariant>

StartupFailureHandler::StartupFailureHandler(QObject *window,
                                             StartupEndpointCheck::Cancellation *cancellation)
    : m_window(window), m_cancellation(cancellation)
{
}

bool StartupFailureHandler::operator()(const QString &error) const
{
    if (m_cancellation && m_cancellation->isCancelled())
        return false;
    qCWarning(lcStartup).noquote() << "Acquisition startup services unavailable:" << error;
    return m_window ? askWindow(error) : askMessageBox(error);
}

// The window's Retry button and its closing both end the wait.
bool StartupFailureHandler::askWindow(const QString &error) const
{
    m_window->setProperty("errorMessage", error);
    QEventLoop loop;
    QObject::connect(m_window.data(), SIGNAL(retryRequested()), &loop, SLOT(quit()));
    if (m_cancellation)
        QObject::connect(m_cancellation.data(), &StartupEndpointCheck::Cancellation::cancelled,
                         &loop, &QEventLoop::quit);
    QObject::connect(m_window.data(), &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
    return m_window && !(m_cancellation && m_cancellation->isCancelled());
}

bool StartupFailureHandler::askMessageBox(const QString &error)
{
    QMessageBox box(QMessageBox::Warning,
                    QCoreApplication::translate("Browser", "Unable to start acquisition"),
                    QCoreApplication::translate("Browser", "Sablonet services are unavailable."),
                    QMessageBox::Retry | QMessageBox::Close);
    box.setInformativeText(QCoreApplication::translate(
        "Browser", "The acquisition has not started. Retry to check again, or Close to cancel."));
    box.setDetailedText(error);
    box.setDefaultButton(QMessageBox::Retry);
    box.setEscapeButton(QMessageBox::Close);
    return box.exec() == QMessageBox::Retry;
}
