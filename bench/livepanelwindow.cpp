#include "livepanelwindow.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTest>
#include <QTextStream>

std::unique_ptr<QQuickWindow> showLivePanel(QQmlEngine &engine, const char *panelType,
                                            int width, QObject *timeline,
                                            const QString &search, bool shown)
{
    QQmlComponent component(&engine);
    component.setData(QByteArray("import QtQuick\nimport 'qrc:/'\nWindow { width: ")
                          + QByteArray::number(width)
                          + "; height: 900\nproperty alias panel: panel\n" + panelType
                          + " { id: panel; anchors.fill: parent } }",
                      QUrl());
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(component.create()));
    QTextStream out(stdout);
    if (!window) {
        out << "panel not made: " << component.errorString() << '\n';
        return {};
    }
    QObject *panel = livePanelOf(*window);
    panel->setProperty("timeline", QVariant::fromValue(timeline));
    panel->findChild<QObject *>(QStringLiteral("searchField"))->setProperty("text", search);
    window->setVisible(shown);
    if (shown && !QTest::qWaitForWindowExposed(window.get())) {
        out << "panel window not shown\n";
        return {};
    }
    return window;
}

QObject *livePanelOf(const QQuickWindow &window)
{
    return window.property("panel").value<QObject *>();
}
