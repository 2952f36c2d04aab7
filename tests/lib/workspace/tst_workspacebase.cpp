/*
 * Checks the signal and property behaviour of WorkspaceBase and Resource. Each setter is called
 * with a repeated value as well as a new one, while a QSignalSpy counts the change signals. The
 * class chain is checked through casts and meta-object positions, so reordering signals or
 * properties in a base class shows up here.
 */
#include "workspace/resource.h"
#include "workspace/workspacebase.h"

#include <QSignalSpy>
#include <QTest>

class TestWorkspaceBase : public QObject
{
    Q_OBJECT

private slots:
    void classChain();
    void notificationCount();
    void resourceIsGroup();
    void workspaceResources();
};

// The meta-objects continue ObjectBase's nine signals and ten properties.
void TestWorkspaceBase::classChain()
{
    WorkspaceBase workspace;
    QVERIFY(qobject_cast<BrowserInstanceBase *>(&workspace));
    QVERIFY(qobject_cast<NotificationBase *>(&workspace));
    Resource resource;
    QVERIFY(qobject_cast<NotificationBase *>(&resource));
    QCOMPARE(resource.id().size(), 38);

    const QMetaObject &meta = NotificationBase::staticMetaObject;
    const int firstMethod = QObject::staticMetaObject.methodCount();
    // Indexes count from zero after QObject's own entries: nine signals take offsets 0 to 8, so
    // this one sits at 9, and ten properties put the next at 10.
    QCOMPARE(meta.method(firstMethod + 9).name(), QByteArray("notificationCountChanged"));
    QCOMPARE(meta.property(QObject::staticMetaObject.propertyCount() + 10).name(),
             "notificationCount");
}

void TestWorkspaceBase::notificationCount()
{
    Resource resource;
    QCOMPARE(resource.notificationCount(), 0);
    QSignalSpy spy(&resource, &NotificationBase::notificationCountChanged);
    resource.setNotificationCount(0);
    QCOMPARE(spy.count(), 0);
    resource.setNotificationCount(3);
    resource.setNotificationCount(3);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(resource.property("notificationCount").toInt(), 3);
}

void TestWorkspaceBase::resourceIsGroup()
{
    Resource resource;
    QVERIFY(!resource.isGroup());
    QSignalSpy spy(&resource, &Resource::isGroupChanged);
    resource.setIsGroup(false);
    QCOMPARE(spy.count(), 0);
    // setProperty() returns true only for a declared, writable property. It makes the change here,
    // so the direct call after it repeats the value and the count stays at 1.
    QVERIFY(resource.setProperty("isGroup", true));
    resource.setIsGroup(true);
    QCOMPARE(spy.count(), 1);
    QVERIFY(resource.isGroup());
}

void TestWorkspaceBase::workspaceResources()
{
    // Listed resources are deleted with the workspace, so they live on the heap.
    WorkspaceBase workspace;
    auto *first = new Resource(&workspace);
    auto *second = new Resource(&workspace);
    QSignalSpy spy(&workspace, &WorkspaceBase::resourcesChanged);
    const QList<QVariant> list{QVariant::fromValue(first), QVariant::fromValue(second)};
    workspace.setResources(list);
    workspace.setResources(list);
    QCOMPARE(spy.count(), 1);

    // resources() hands out a copy: changing it leaves the workspace's list alone.
    QList<QVariant> copy = workspace.resources();
    copy.removeFirst();
    QCOMPARE(workspace.resources(), list);
    QCOMPARE(workspace.resources().at(1).value<Resource *>(), second);

    // A list with different contents is a change, which raises the total from 1 to 2.
    workspace.setResources({QVariant::fromValue(second)});
    QCOMPARE(spy.count(), 2);
}

QTEST_GUILESS_MAIN(TestWorkspaceBase)
#include "tst_workspacebase.moc"
