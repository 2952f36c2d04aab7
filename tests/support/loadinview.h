#pragma once

class QObject;
class QQuickItem;
class QUrl;

// Sets the address on target (a tab, or the view itself) and waits until the view's load of
// that address ends; true when it succeeded. Right after the address is set the view still
// tells the last load's state, so only the loads it reports afterwards count.
bool loadInView(QObject *target, QQuickItem *view, const QUrl &url, int timeoutMs = 30000);
