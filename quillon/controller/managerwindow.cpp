#include "controller/managerwindow.h"

#include <QDebug>
#include <QMetaObject>
#include <QVariant>
#include <QWindow>

void ManagerWindow::call(const char *function, const QStringList &arguments) const
{
    if (!m_document)
        return;
    QVariant values[2];
    for (int i = 0; i < qMin<int>(2, int(arguments.size())); ++i)
        values[i] = arguments.at(i);
    bool invoked = false;
    switch (arguments.size()) {
    case 0:
        invoked = QMetaObject::invokeMethod(m_document, function, Qt::AutoConnection);
        break;
    case 1:
        invoked = QMetaObject::invokeMethod(m_document, function, Qt::AutoConnection,
                                            Q_ARG(QVariant, values[0]));
        break;
    default:
        invoked = QMetaObject::invokeMethod(m_document, function, Qt::AutoConnection,
                                            Q_ARG(QVariant, values[0]),
                                            Q_ARG(QVariant, values[1]));
        break;
    }
    if (!invoked)
        qWarning() << "The main window has no function" << function;
}

void ManagerWindow::leaveDesktop()
{
    if (!m_handle)
        return;
    m_savedVisibility = m_handle->visibility();
    m_handle->hide();
}

void ManagerWindow::comeBack()
{
    if (m_savedVisibility == -1)
        return;
    const auto saved = QWindow::Visibility(m_savedVisibility);
    m_savedVisibility = -1;
    if (!m_handle)
        return;
    const bool keep = saved == QWindow::Maximized || saved == QWindow::FullScreen;
    m_handle->setVisibility(keep ? saved : QWindow::Windowed);
    m_handle->raise();
    m_handle->requestActivate();
}
