#include "quickitemsearch.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTest>

#include <memory>

namespace {

// Deletes its target at once when told, as a canvas drops its context when
// the popup it is in hides.
class Dropper : public QObject
{
    Q_OBJECT

public:
    QObject *target = nullptr;

    Q_INVOKABLE void drop()
    {
        delete target;
        target = nullptr;
    }
};

const QByteArray TwoPopups = R"(
import QtQuick
import QtQuick.Controls
Window {
    width: 240
    height: 240
    visible: true
    Popup { objectName: "first"; width: 60; height: 60; onAboutToHide: dropper.drop() }
    Popup { objectName: "second"; width: 60; height: 60 }
}
)";

} // namespace

class TestQuickItemSearch : public QObject
{
    Q_OBJECT

private slots:
    void closeOpenPopupsPassesOverWhatClosingDeleted();
};

// Closing the first popup deletes an object of the window listed after it:
// the others are still closed and the deleted one is never read.
void TestQuickItemSearch::closeOpenPopupsPassesOverWhatClosingDeleted()
{
    QQmlEngine engine;
    Dropper dropper;
    engine.rootContext()->setContextProperty("dropper", &dropper);
    QQmlComponent component(&engine);
    component.setData(TwoPopups, QUrl("qrc:/twopopups.qml"));
    std::unique_ptr<QObject> window(component.create());
    QVERIFY2(window, qPrintable(component.errorString()));
    QObject *first = window->findChild<QObject *>("first");
    QObject *second = window->findChild<QObject *>("second");
    QVERIFY(first && second);
    dropper.target = new QObject(window.get());
    for (QObject *popup : {first, second}) {
        QVERIFY(QMetaObject::invokeMethod(popup, "open"));
        QTRY_VERIFY(popup->property("opened").toBool());
    }
    closeOpenPopups(window.get());
    QVERIFY(!dropper.target);
    QTRY_VERIFY(!first->property("opened").toBool());
    QTRY_VERIFY(!second->property("opened").toBool());
}

QTEST_MAIN(TestQuickItemSearch)

#include "tst_quickitemsearch.moc"
