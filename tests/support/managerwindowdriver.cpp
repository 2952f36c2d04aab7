/*
 * Finds items by name in the live scene, turns them into screen positions for the desktop driver's
 * pointer, and waits in Qt's event loop until the scene shows the effect. typeInto() goes through
 * click(), so it too fails for a null or hidden field. The window is asked for at each use, and a
 * lookup made before it exists gives null.
 */
#include "managerwindowdriver.h"

#include "quickitemsearch.h"
#include "screengrab.h"
#include "swappedframes.h"

#include <QDebug>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

ManagerWindowDriver::ManagerWindowDriver(const QByteArray &displayName,
                                         std::function<QQuickWindow *()> window,
                                         const QString &pictures, const QSize &screenSize)
    : m_driver(displayName)
    , m_window(std::move(window))
    , m_pictures(pictures)
    , m_screenSize(screenSize)
{
}

QQuickItem *ManagerWindowDriver::windowItem(const QString &name) const
{
    QQuickWindow *window = m_window();
    return window ? findQuickItem(window->contentItem(), name) : nullptr;
}

QQuickItem *ManagerWindowDriver::popupItem(QObject *popup, const QString &name) const
{
    auto *content = popup ? popup->property("contentItem").value<QQuickItem *>() : nullptr;
    // The search starts at the content item's parent, so that items beside the content are within
    // reach too.
    return content ? findQuickItem(content->parentItem(), name) : nullptr;
}

bool ManagerWindowDriver::click(QQuickItem *item)
{
    if (!item || !item->isVisible())
        return false;
    const QPointF middle(item->width() / 2, item->height() / 2);
    if (m_driver.click(item->mapToGlobal(middle).toPoint()))
        return true;
    qWarning().noquote() << m_driver.error();
    return false;
}

bool ManagerWindowDriver::typeInto(QQuickItem *field, const QString &text)
{
    // The focus must have arrived before the keys are sent, or ctrl+a and the text would go to
    // whichever item holds it.
    if (!click(field) || !QTest::qWaitFor([field] { return field->hasActiveFocus(); }, 5000)
        || !m_driver.keys({QStringLiteral("ctrl+a")}) || !m_driver.type(text))
        return false;
    // The keys arrive through the event loop, so the text is polled. It must match exactly: a
    // field that alters its input runs into the timeout.
    if (QTest::qWaitFor([&] { return field->property("text").toString() == text; }, 10000))
        return true;
    qWarning().noquote() << field->objectName() << "holds" << field->property("text").toString()
                         << "focus" << field->hasActiveFocus();
    return false;
}

bool ManagerWindowDriver::grab(const QString &name)
{
    QQuickWindow *window = m_window();
    // The frame swapped first may still be on its way to the X server: the
    // next one follows it there.
    if (window && window->isVisible() && !waitForSwappedFrames(window, 2, 5000))
        return false;
    // With no window, or a hidden one, no frame is awaited and the screen is taken as it is. A
    // picture of another size than the whole screen counts as a failure.
    return grabScreenTo(m_pictures, name).size() == m_screenSize;
}
