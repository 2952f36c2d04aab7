#pragma once

#include "alerts/alerts.h"
#include "rules/rrlive.h"

#include <QCoreApplication>
#include <QEvent>
#include <QStandardItem>

// A live tree over an alert list of its own (or none). Like the tree's owner
// it flushes when done, so that the tree's records and the alerts are deleted.
struct LiveTreeFixture
{
    explicit LiveTreeFixture(bool withAlerts = true)
        : tree(withAlerts ? &alerts : nullptr)
    {
    }
    ~LiveTreeFixture()
    {
        tree.flush();
        alerts.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QStandardItem *root() const { return tree.treeModel()->invisibleRootItem(); }
    // The listed records of one kind, newest first; the view's flags are kept.
    QList<RequestResponse *> blocked() { return listed(false, true); }
    QList<RequestResponse *> passed() { return listed(true, false); }

    Alerts alerts;
    RRLive tree;

private:
    QList<RequestResponse *> listed(bool showPassed, bool showBlocked)
    {
        const bool wasPassed = tree.showPassed();
        const bool wasBlocked = tree.showBlocked();
        tree.setShowPassed(showPassed);
        tree.setShowBlocked(showBlocked);
        const QList<RequestResponse *> records = tree.requests();
        tree.setShowPassed(wasPassed);
        tree.setShowBlocked(wasBlocked);
        return records;
    }
};
