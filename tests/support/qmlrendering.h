#pragma once

#include <QColor>
#include <QImage>
#include <QObject>
#include <QQuickView>
#include <QRect>
#include <QString>
#include <QUrl>

class QQuickItem;

// A window of the test's own that shows one QML document of the browser's resources (or
// inline QML placed at the resource root, so that it reaches the root documents by name),
// grabs it and keeps the picture as a test artifact. Link the library whose resources hold
// the documents (sablonet-browser-theme) beside test-support.
class QmlRendering
{
public:
    // The pictures go to the artifact subfolder of the caller's subject ("theme", "chrome").
    explicit QmlRendering(const QString &artifactSubfolder,
                          const QSize &windowSize = QSize(200, 120));

    // The engine's root context, for context properties the document reads.
    QQmlContext *rootContext() const;

    // Loads the document and shows the window; false with errors() on failure.
    bool load(const QUrl &document);
    // The inline document is given the URL qrc:/<name>.qml.
    bool loadInline(const QByteArray &qml, const QString &name = QStringLiteral("Inline"));
    QString errors() const;

    QQuickView &view();
    // Moves the pointer to the point in the window by way of two others: a move to the
    // pointer's last position is dropped, and the first move into a new window only enters.
    void hover(const QPoint &point);
    // Moves the display's own pointer to the point in the window, on a desktop platform such
    // as Xvfb's; the window then sees the pointer enter and leave as a person's.
    void movePointer(const QPoint &point);
    QQuickItem *root() const;
    // The first object below the root with this objectName, else nullptr.
    QQuickItem *item(const QString &objectName) const;
    // The child item of the parent whose text property is this text, else nullptr.
    static QQuickItem *childShowing(const QQuickItem *parent, const QString &text);

    // The window's content after pending changes are drawn, saved as <name>.png in the
    // artifact folder; a null image when the grab fails.
    QImage grab(const QString &name);
    // As grab, once two grabs in a row agree (a Canvas paints some frames later); gives up
    // waiting after about a second.
    QImage grabSettled(const QString &name);

    // NORVA_TEST_ARTIFACTS when set, else <build>/test-artifacts/<artifactSubfolder>;
    // created on demand.
    QString artifactFolder() const;

    // The window's colour behind the document, found in no palette.
    static QColor background() { return QColor(Qt::magenta); }
    // The colour drawn at this opacity over the window's colour.
    static QColor overBackground(const QColor &colour, qreal opacity);
    // True when each channel, alpha included, differs by at most the tolerance.
    static bool sameColour(const QColor &actual, const QColor &expected, int tolerance = 2);
    // The smallest rectangle holding every pixel of the colour inside the area (the whole
    // image when the area is empty); empty when there is none.
    static QRect boundsOf(const QImage &image, const QColor &colour, int tolerance = 2,
                          const QRect &area = QRect());
    // "#AARRGGBB" of the pixel, for messages.
    static QString describe(const QImage &image, const QPoint &point);

private:
    bool show();

    const QString m_artifactSubfolder;
    QQuickView m_view;
};
