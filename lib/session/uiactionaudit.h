#pragma once

#include "norvalib_global.h"

#include <QJsonObject>
#include <QObject>

#include <functional>

class QQuickItem;
class QQuickWindow;

// Writes one "ui_action" audit line for each mouse press, double click,
// command key (Escape, Tab, Return, Enter; no repeats) and window close the
// user gives any Qt Quick window of the program. Never the text typed: other
// keys are not audited. Installed as an event filter of the application; it
// swallows nothing. GUI thread.
class NORVALIB_EXPORT UiActionAudit : public QObject
{
public:
    // The provider gives the context of each line (application, case,
    // acquisition, evidence), asked at every line.
    explicit UiActionAudit(std::function<QJsonObject()> contextProvider,
                           QObject *parent = nullptr);
    ~UiActionAudit() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

    // The deepest item under the point, descending from the window's content
    // item at most this far.
    static constexpr int MaximumDepth = 32;

private:
    // The control a press at the point reaches: the topmost item there that takes mouse
    // buttons, else the deepest item there.
    static QQuickItem *itemAt(QQuickWindow *window, QPointF position);
    static QQuickItem *controlAt(QQuickItem *item, QPointF point, int depth);
    static void describeControl(QJsonObject &fields, const QObject *control);
    void write(QJsonObject fields) const;

    std::function<QJsonObject()> contextProvider;
};
