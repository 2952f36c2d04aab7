/*
 * Drives an acquisition form in a running QML window the way a user would, with real mouse, wheel
 * and key events, and lets the test read back what the form shows and saves. Opening a form
 * evaluates a small script in the window's own QML context and waits until the popup has fully
 * opened; the form is then kept for the later calls. Items are found by object name and turned
 * into scene positions for the events. Most actions return false or null on failure, so calls can
 * be chained with && or wrapped in a check.
 */
#include "acquisitionformdriver.h"

#include "quickitemsearch.h"
#include "windowgrab.h"

#include "platform/settings/configurationfile.h"

#include <QFile>
#include <QJsonDocument>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQuickTest/quicktest.h>
#include <QWheelEvent>

#include <algorithm>
#include <functional>

// Only remembers the window and the document; no form exists until one of the open functions has
// succeeded.
AcquisitionFormDriver::AcquisitionFormDriver(QQuickWindow *window, const QString &document)
    : m_window(window), m_document(document)
{
}

// The form is tested a second time because closing it can already delete it: openDeviceForm()
// connects closed to destroy().
AcquisitionFormDriver::~AcquisitionFormDriver()
{
    if (m_form)
        QMetaObject::invokeMethod(m_form, "close");
    if (m_form)
        delete m_form.data();
}

// As the new-acquisition commands do, the creation properties included.
bool AcquisitionFormDriver::open(bool batch)
{
    // The properties are pasted into the script as a JavaScript object literal, so isBatch arrives
    // as the string 'true', not as a boolean. The empty literal leaves the form's own default.
    return openWith(m_document, batch ? QStringLiteral("{isBatch: 'true'}") : QStringLiteral("{}"),
                    QString());
}

// Outside screen capture the device list is refreshed before the form opens. The OK handler is
// connected only if the form did open, since the && stops at the first failure.
bool AcquisitionFormDriver::openDeviceForm(bool screen)
{
    const QString refresh = screen ? QString()
                                   : QStringLiteral("controller.deviceManager.getDevices();");
    return openWith(QStringLiteral("qrc:/MobileAcquisitionForm.qml"),
                    screen ? QStringLiteral("{screenCaptureMode: true}") : QStringLiteral("{}"),
                    refresh
                        + QStringLiteral("form.closed.connect(function () { form.destroy() });"))
           && startsOnOk(screen ? QStringLiteral("startScreenAcquisition")
                                : QStringLiteral("startBrowser"));
}

bool AcquisitionFormDriver::openWith(const QString &document, const QString &properties,
                                     const QString &wiring)
{
    // The wiring runs after the form is created and before it is opened, so its handlers do not
    // miss an early signal. A component that is not ready at once yields null, with its error as a
    // warning.
    QQmlExpression opener(qmlContext(m_window), m_window,
                          QStringLiteral("(function () {"
                                         "  const component = Qt.createComponent('%1');"
                                         "  if (component.status !== Component.Ready) {"
                                         "    console.warn(component.errorString()); return null }"
                                         "  const form = component.createObject(quillonWindow, %2);"
                                         "  form.getAcquisition().investigator = 'Ada Byron';"
                                         "  %3"
                                         "  form.open();"
                                         "  return form"
                                         "})()")
                              .arg(document, properties, wiring));
    m_form = opener.evaluate().value<QObject *>();
    // Covers both a script that threw and one that returned null. The wait is needed because
    // open() only starts the popup, and opened turns true once its transition is over.
    if (opener.hasError() || !m_form)
        return false;
    return QTest::qWaitFor([this] { return isOpen(); });
}

// The script's scope object is the form, so onOk and getAcquisition() are looked up there. The
// acquisition is fetched when OK is pressed, not now, and so includes what the test has filled in
// by then.
bool AcquisitionFormDriver::startsOnOk(const QString &start) const
{
    QQmlExpression handler(qmlContext(m_window), m_form,
                           QStringLiteral("onOk.connect(function () {"
                                          "  controller.status = 'Taking Acquisition';"
                                          "  quillonWindow.openSpinner();"
                                          "  controller.%1(getAcquisition())"
                                          "})")
                               .arg(start));
    handler.evaluate();
    return !handler.hasError();
}

// A function written in QML returns its result as a QVariant, so it is received as one and then
// unpacked. Null means no form or a failed call.
QObject *AcquisitionFormDriver::acquisition() const
{
    QVariant result;
    if (!m_form || !QMetaObject::invokeMethod(m_form, "getAcquisition", Q_RETURN_ARG(QVariant, result)))
        return nullptr;
    return result.value<QObject *>();
}

bool AcquisitionFormDriver::isOpen() const
{
    return m_form && m_form->property("opened").toBool();
}

QQuickItem *AcquisitionFormDriver::item(const QString &name) const
{
    return findQuickItem(m_window->contentItem(), name);
}

// Several popups can share a name, so only one that has opened counts. The window's own objects
// are searched first.
QObject *AcquisitionFormDriver::popup(const QString &name) const
{
    for (QObject *candidate : m_window->findChildren<QObject *>(name))
        if (candidate->property("opened").toBool())
            return candidate;
    // Those made on the overlay belong to it.
    for (QObject *candidate : m_window->contentItem()->findChildren<QObject *>(name))
        if (candidate->property("opened").toBool())
            return candidate;
    return nullptr;
}

// Waits for the message, takes the picture while it is still on screen, reads "title /
// description" and closes it. A null string means that no message came in time or the picture
// failed; in the second case the message stays open.
QString AcquisitionFormDriver::takeMessage(const QString &grabName) const
{
    QObject *message = nullptr;
    if (!QTest::qWaitFor([&] { return (message = popup("messagePopup")) != nullptr; }))
        return QString();
    if (!grabName.isEmpty() && !grab(grabName))
        return QString();
    const QString text = message->property("errorTitle").toString() + " / "
                         + message->property("errorDescription").toString();
    QMetaObject::invokeMethod(message, "close");
    return text;
}

// The search starts at the parent of the content item, so that parts beside the content, such as a
// header or footer, are found as well.
QQuickItem *AcquisitionFormDriver::popupItem(QObject *popup, const QString &name) const
{
    auto *content = popup ? popup->property("contentItem").value<QQuickItem *>() : nullptr;
    return content ? findQuickItem(content->parentItem(), name) : nullptr;
}

// x and y count from the item's own corner. An invisible item is refused, as the click would land
// on whatever lies at that place. True means that the click was sent, not that the item took it.
bool AcquisitionFormDriver::clickAt(QQuickItem *target, qreal x, qreal y) const
{
    if (!target || !target->isVisible())
        return false;
    const QPointF point = target->mapToScene(QPointF(x, y));
    QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, point.toPoint());
    return true;
}

bool AcquisitionFormDriver::click(QQuickItem *target) const
{
    return target && clickAt(target, target->width() / 2, target->height() / 2);
}

bool AcquisitionFormDriver::hover(QQuickItem *target) const
{
    if (!target)
        return false;
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    // From outside first, so that the item sees the pointer enter.
    QTest::mouseMove(m_window, QPoint(1, 1));
    QTest::mouseMove(m_window, centre.toPoint());
    return true;
}

// Turns the wheel one notch at a time until the whole target lies inside the viewport, for at most
// 20 notches. A target taller than the viewport can never fit and ends in false.
bool AcquisitionFormDriver::reveal(QQuickItem *target) const
{
    QQuickItem *viewport = item(QStringLiteral("acquisitionFormViewport"));
    if (!target || !viewport)
        return false;
    const auto inView = [&] {
        const QRectF shown = viewport->mapRectToScene(viewport->boundingRect());
        const QRectF place = target->mapRectToScene(target->boundingRect());
        return shown.contains(place);
    };
    // Beside the scroll bar, where no field takes the wheel.
    const QPointF centre = viewport->mapToScene(
        QPointF(viewport->width() - 16, viewport->height() / 2));
    for (int turn = 0; turn < 20 && !inView(); ++turn) {
        // Decided anew on each turn, so a target that was scrolled past is brought back by turning
        // the other way.
        const bool below = target->mapToScene(QPointF(0, 0)).y() > centre.y();
        QWheelEvent wheel(centre, m_window->mapToGlobal(centre), QPoint(),
                          QPoint(0, below ? -120 : 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // Flickable takes the speed of the wheel from the time stamps.
        static ulong stamp = 0;
        // The stamp is static and keeps rising over later calls too, so every notch comes 500 ms
        // after the one before it.
        stamp += 500;
        wheel.setTimestamp(stamp);
        QCoreApplication::sendEvent(m_window, &wheel);
        const qreal before = viewport->property("contentY").toReal();
        // The view moves at once or follows a short flick; either way it settles.
        if (!QTest::qWaitFor([&] {
                return inView() || viewport->property("contentY").toReal() != before;
            }, 1000))
            return false;
        // The next turn judges positions, so the view has to be at rest first.
        if (!QTest::qWaitFor([&] { return !viewport->property("moving").toBool(); }, 2000))
            return false;
    }
    return inView();
}

// The keys go to whatever has the focus in the window. Characters outside Latin-1 have no code
// here, so the text must stay within that set.
void AcquisitionFormDriver::type(const QString &text) const
{
    for (const QChar character : text)
        QTest::keyClick(m_window, character.toLatin1());
}

bool AcquisitionFormDriver::fill(QQuickItem *field, const QString &text) const
{
    // Without focus the keys below would select and delete text in some other field.
    if (!click(field) || !field->hasActiveFocus())
        return false;
    QTest::keyClick(m_window, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(m_window, Qt::Key_Delete);
    type(text);
    // Comparing the result also catches a field that refuses or reformats some of the keys.
    return field->property("text").toString() == text;
}

QList<QQuickItem *> AcquisitionFormDriver::listRows() const
{
    return listRows(QStringLiteral("formListOption"));
}

// Walks the visual tree and orders the rows by rowIndex, as the tree need not hold them in list
// order. Hidden rows are left out, so a position counts visible rows: with row 1 of 0 to 3 hidden,
// position 1 is rowIndex 2.
QList<QQuickItem *> AcquisitionFormDriver::listRows(const QString &namePrefix) const
{
    QList<QQuickItem *> rows;
    const std::function<void(QQuickItem *)> collect = [&](QQuickItem *item) {
        if (item->objectName().startsWith(namePrefix) && item->isVisible())
            rows.append(item);
        for (QQuickItem *child : item->childItems())
            collect(child);
    };
    collect(m_window->contentItem());
    std::sort(rows.begin(), rows.end(), [](QQuickItem *left, QQuickItem *right) {
        return left->property("rowIndex").toInt() < right->property("rowIndex").toInt();
    });
    return rows;
}

bool AcquisitionFormDriver::openList(const QString &combo, const QString &rowPrefix) const
{
    // A list still closing from the last pick, of this box or another one,
    // would take the click as its own, and rows the last pick showed or hid
    // move the box once laid out.
    return QTest::qWaitFor([&] { return listRows().isEmpty() && listRows(rowPrefix).isEmpty(); })
        && QQuickTest::qWaitForPolish(m_window) && click(item(combo));
}

bool AcquisitionFormDriver::pick(const QString &combo, int index, const QString &rowPrefix) const
{
    // The rows exist once the list has opened.
    return openList(combo, rowPrefix)
        && QTest::qWaitFor([&] { return listRows(rowPrefix).size() > index; })
        && click(listRows(rowPrefix).at(index));
}

// Sends one arrow key per check until the wanted row is highlighted: from -1 to row 2 that takes
// three times Down. The list must already be open.
bool AcquisitionFormDriver::keyToRow(QQuickItem *combo, int index) const
{
    if (!combo)
        return false;
    // Parks the pointer in the corner, so that it does not highlight a row itself while the keys
    // are at work.
    QTest::mouseMove(m_window, QPoint(1, 1));
    // Keys reach the list once it highlights; a key it missed is sent again.
    return QTest::qWaitFor(
        [&] {
            const int highlighted = combo->property("highlightedIndex").toInt();
            if (highlighted != index)
                QTest::keyClick(m_window, highlighted < index ? Qt::Key_Down : Qt::Key_Up);
            return combo->property("highlightedIndex").toInt() == index;
        },
        20000);
}

QString AcquisitionFormDriver::rowText(QQuickItem *row)
{
    return row ? row->property("optionText").toString() : QString();
}

// Reads the file from disk each time, so the test sees what was really saved. A file that cannot
// be opened gives empty bytes.
QByteArray AcquisitionFormDriver::savedConfigurationText()
{
    QFile file(ConfigurationFile::userPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Missing or broken JSON ends as an empty object, so a caller sees absent keys and no separate
// error.
QJsonObject AcquisitionFormDriver::savedConfiguration()
{
    return QJsonDocument::fromJson(savedConfigurationText()).object().value("configuration").toObject();
}

// TEST_ARTIFACTS has to be defined as a string literal by the build, because QStringLiteral
// accepts nothing else.
bool AcquisitionFormDriver::grab(const QString &name) const
{
    return saveDrawnWindowGrab(m_window, QStringLiteral(TEST_ARTIFACTS), name);
}
