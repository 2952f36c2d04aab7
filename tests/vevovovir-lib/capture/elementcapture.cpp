/*
 * Starts a capture of one scrollable page element. A script run in the left view returns the
 * elements as JSON text, and the first one's rectangle and class name go to the engine with the
 * options. Options and scroll info are set before goScrollDiv, which starts the run.
 */
#include "elementcapture.h"

#include "captureharness.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickWindow>

bool ElementCapture::start(CaptureHarness &harness) const
{
    Vevovovir *engine = harness.engine();
    const QVariant found = harness.run(
        harness.left(), engine->getDivsScript() + QStringLiteral("\n;JSON.stringify(retDivs)"));
    const QJsonArray divs = QJsonDocument::fromJson(found.toString().toUtf8()).array();
    // A reply that is not a JSON array parses to an empty one, so it also ends here.
    if (divs.isEmpty())
        return false;
    // The rectangle of the first element also when another index is asked for:
    // QML hands over what it offered.
    const QJsonObject div = divs.first().toObject();
    engine->setAutoScrollParameters(screenshots, false, expand, true, false, direction);
    engine->setDivScrollInfo(QVariant::fromValue<QObject *>(harness.left()), QVariant(),
                             QVariant::fromValue<QObject *>(harness.grid()),
                             QVariant::fromValue<QObject *>(harness.window()),
                             div.value(QStringLiteral("x")).toInt(),
                             div.value(QStringLiteral("y")).toInt(),
                             div.value(QStringLiteral("width")).toInt(),
                             div.value(QStringLiteral("height")).toInt());
    // Set before the start, which passes through the gate.
    harness.setGate(true);
    engine->goScrollDiv(index, div.value(QStringLiteral("className")).toString());
    return true;
}
