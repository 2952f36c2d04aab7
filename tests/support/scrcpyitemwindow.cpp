#include "scrcpyitemwindow.h"

#include "mirroring/scrcpyitem.h"

#include <QDir>
#include <QTest>

ScrcpyItemWindow::ScrcpyItemWindow(const QSize &size)
    : m_item(new ScrcpyItem(m_window.contentItem()))
{
    m_window.resize(size);
    m_item->setSize(size);
    m_window.show();
}

bool ScrcpyItemWindow::exposed()
{
    return QTest::qWaitForWindowExposed(&m_window);
}

QQuickWindow &ScrcpyItemWindow::window()
{
    return m_window;
}

ScrcpyItem *ScrcpyItemWindow::item() const
{
    return m_item;
}

QImage ScrcpyItemWindow::grab(const QString &folder, const QString &name)
{
    QImage image = m_window.grabWindow().convertToFormat(QImage::Format_RGB32);
    image.setDevicePixelRatio(1.0);
    QDir().mkpath(folder);
    QString file = name;
    image.save(QDir(folder).filePath(file.replace(QLatin1Char(' '), QLatin1Char('-')) + ".png"));
    return image;
}
