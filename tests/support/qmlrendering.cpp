/*
 * Shows a QML document in a QQuickView, moves the pointer over it and reads its pixels back.
 * load() and loadInline() both end in show(), which needs a root item and waits until the window
 * is exposed; grabs and pointer moves work on that window afterwards. The static helpers compare
 * colours and find coloured areas in the grabbed pictures, with the window's background as the
 * known colour beneath translucent fills.
 */
#include "qmlrendering.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>

#include <algorithm>
#include <cstdlib>

QmlRendering::QmlRendering(const QString &artifactSubfolder, const QSize &windowSize)
    : m_artifactSubfolder(artifactSubfolder)
{
    m_view.setResizeMode(QQuickView::SizeRootObjectToView);
    m_view.resize(windowSize);
    // One opaque colour behind the document, so translucent fills are measured over it.
    m_view.setColor(background());
}

QQmlContext *QmlRendering::rootContext() const
{
    return m_view.rootContext();
}

bool QmlRendering::load(const QUrl &document)
{
    m_view.setSource(document);
    return show();
}

bool QmlRendering::loadInline(const QByteArray &qml, const QString &name)
{
    // QQuickView loads only URLs; a component made from the data keeps the resource-root URL.
    auto *component = new QQmlComponent(m_view.engine(), &m_view);
    component->setData(qml, QUrl(QStringLiteral("qrc:/%1.qml").arg(name)));
    // The component stays a child of the view after this failure, which is how errors() can still
    // report what was wrong in the inline text.
    if (!component->isReady())
        return false;
    QObject *object = component->create(m_view.rootContext());
    auto *item = qobject_cast<QQuickItem *>(object);
    // The view shows only items. An object of another type has no owner yet and is deleted here;
    // when create() returned null, the delete does nothing.
    if (!item) {
        delete object;
        return false;
    }
    m_view.setContent(component->url(), component, item);
    return show();
}

QString QmlRendering::errors() const
{
    QStringList lines;
    for (const QQmlError &error : m_view.errors())
        lines << error.toString();
    // A component that loadInline() rejected never reached setContent(), so the view's own error
    // list lacks its errors.
    const auto components = m_view.findChildren<QQmlComponent *>(QString(),
                                                                 Qt::FindDirectChildrenOnly);
    for (const QQmlComponent *component : components)
        for (const QQmlError &error : component->errors())
            lines << error.toString();
    return lines.join(QLatin1Char('\n'));
}

QQuickView &QmlRendering::view()
{
    return m_view;
}

void QmlRendering::hover(const QPoint &point)
{
    // The first stop must differ from the target: (0, 0) is reached by way of (1, 1) and (1, 0),
    // but (5, 5) by way of (0, 0) and (6, 5).
    const QPoint elsewhere = point == QPoint(0, 0) ? QPoint(1, 1) : QPoint(0, 0);
    QTest::mouseMove(&m_view, elsewhere);
    QTest::mouseMove(&m_view, point + QPoint(1, 0));
    QTest::mouseMove(&m_view, point);
}

void QmlRendering::movePointer(const QPoint &point)
{
    QCursor::setPos(m_view.screen(), m_view.mapToGlobal(point));
}

QQuickItem *QmlRendering::root() const
{
    return m_view.rootObject();
}

QQuickItem *QmlRendering::item(const QString &objectName) const
{
    return root() ? root()->findChild<QQuickItem *>(objectName) : nullptr;
}

QQuickItem *QmlRendering::childShowing(const QQuickItem *parent, const QString &text)
{
    const QList<QQuickItem *> children = parent->childItems();
    // Only direct children are compared, and the first match wins. The parent must not be null.
    const auto found = std::find_if(children.cbegin(), children.cend(), [&text](QQuickItem *child) {
        return child->property("text") == text;
    });
    return found == children.cend() ? nullptr : *found;
}

QImage QmlRendering::grab(const QString &name)
{
    const QImage image = m_view.grabWindow();
    if (!image.isNull())
        image.save(QDir(artifactFolder()).filePath(name + QStringLiteral(".png")));
    // Converting a null image gives a null image, so a failed grab still reaches the caller as
    // one.
    return image.convertToFormat(QImage::Format_ARGB32);
}

QImage QmlRendering::grabSettled(const QString &name)
{
    QImage previous = m_view.grabWindow();
    for (int attempt = 0; attempt < 50; ++attempt) {
        QTest::qWait(20);
        const QImage next = m_view.grabWindow();
        if (next == previous)
            break;
        previous = next;
    }
    // The picture returned and saved is a fresh one; those compared in the loop are not written to
    // disk.
    return grab(name);
}

QString QmlRendering::artifactFolder() const
{
    // The variable names the folder itself: the artifact subfolder is not appended to it.
    QString folder = qEnvironmentVariable("NORVA_TEST_ARTIFACTS");
    if (folder.isEmpty())
        folder = QDir(QStringLiteral(TEST_BUILD_DIR))
                     .filePath(QStringLiteral("test-artifacts/") + m_artifactSubfolder);
    QDir().mkpath(folder);
    return folder;
}

QColor QmlRendering::overBackground(const QColor &colour, qreal opacity)
{
    const QColor under = background();
    const auto mix = [opacity](qreal over, qreal below) {
        // Black at opacity 0.25 over magenta gives 0 * 0.25 + 1 * 0.75 = 0.75 for red and blue and
        // 0 for green. The colour's own alpha is not used.
        return over * opacity + below * (1 - opacity);
    };
    return QColor::fromRgbF(mix(colour.redF(), under.redF()), mix(colour.greenF(), under.greenF()),
                            mix(colour.blueF(), under.blueF()));
}

bool QmlRendering::sameColour(const QColor &actual, const QColor &expected, int tolerance)
{
    return std::abs(actual.red() - expected.red()) <= tolerance
           && std::abs(actual.green() - expected.green()) <= tolerance
           && std::abs(actual.blue() - expected.blue()) <= tolerance
           && std::abs(actual.alpha() - expected.alpha()) <= tolerance;
}

QRect QmlRendering::boundsOf(const QImage &image, const QColor &colour, int tolerance,
                             const QRect &area)
{
    // Clipping keeps pixelColor() within the image; an area wholly outside it leaves nothing to
    // search. The loops use <= because QRect's bottom() and right() are the last row and column
    // inside.
    const QRect searched = area.isEmpty() ? image.rect() : area.intersected(image.rect());
    // Grows by one pixel at a time: matches at (2, 3) and (5, 4) give a rectangle at (2, 3), 4
    // wide and 2 high, whatever lies between them.
    QRect bounds;
    for (int y = searched.top(); y <= searched.bottom(); ++y)
        for (int x = searched.left(); x <= searched.right(); ++x)
            if (sameColour(image.pixelColor(x, y), colour, tolerance))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

QString QmlRendering::describe(const QImage &image, const QPoint &point)
{
    return image.pixelColor(point).name(QColor::HexArgb);
}

bool QmlRendering::show()
{
    // A document that failed to load has no root item, so no empty window is shown for it.
    if (!root())
        return false;
    m_view.show();
    return QTest::qWaitForWindowExposed(&m_view);
}
