#include "workspace/resource.h"
#include "workspace/workspacebase.h"

#include "metaobjectlisting.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

namespace {

// A resource named name, a group when the name starts with "g:".
Resource *makeResource(QObject *parent, const QString &name)
{
    auto *resource = new Resource(parent);
    resource->setIsGroup(name.startsWith(QLatin1String("g:")));
    resource->setName(name);
    return resource;
}

// Adds the space-separated resources after the Ungrouped group.
void addAll(WorkspaceBase &workspace, const QString &layout)
{
    for (const QString &name : layout.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        workspace.addResource(makeResource(&workspace, name));
}

QString namesOf(const QList<QVariant> &list)
{
    QStringList names;
    for (const QVariant &entry : list)
        names << entry.value<Resource *>()->name();
    return names.join(QLatin1Char(' '));
}

QString namesOf(const QList<Resource *> &list)
{
    QStringList names;
    for (const Resource *resource : list)
        names << resource->name();
    return names.join(QLatin1Char(' '));
}

Resource *resourceNamed(const WorkspaceBase &workspace, const QString &name)
{
    for (const QVariant &entry : workspace.resources()) {
        Resource *resource = entry.value<Resource *>();
        if (resource->name() == name)
            return resource;
    }
    return nullptr;
}

} // namespace

class TestWorkspaceResources : public QObject
{
    Q_OBJECT

private slots:
    void newWorkspaceHoldsTheUngroupedGroup();
    void addResourceJoinsAndNotifies();
    void addResourceWhileImportingIsSilent();
    void insertGroupKeepsGroupOrder();
    void insertTabLeavesGroupsAlone();
    void insertRefusesInvalidInput_data();
    void insertRefusesInvalidInput();
    void collectResourcesOfGroup_data();
    void collectResourcesOfGroup();
    void collectNonGroupResources();
    void removeResource_data();
    void removeResource();
    void setResourceGroupsLeavesResourcesAlone();
    void freeResourcesStartsOver();
    void destructionDeletesListedResources();
    void getObjectIndex_data();
    void getObjectIndex();
};

void TestWorkspaceResources::newWorkspaceHoldsTheUngroupedGroup()
{
    WorkspaceBase workspace;
    QCOMPARE(workspace.resources().size(), 1);
    QCOMPARE(workspace.resourceGroups(), workspace.resources());
    auto *group = workspace.resources().first().value<Resource *>();
    QVERIFY(group);
    QVERIFY(group->id().isEmpty());
    QCOMPARE(group->name(), QStringLiteral("Ungrouped"));
    QVERIFY(group->isGroup());
    QCOMPARE(group->workspace(), &workspace);
    QCOMPARE(group->parent(), &workspace);
    QCOMPARE(workspace.resources().first().metaType().name(), "Resource*");
}

void TestWorkspaceResources::addResourceJoinsAndNotifies()
{
    WorkspaceBase workspace;
    OwnSignalLog log(&workspace, WorkspaceBase::staticMetaObject);
    Resource *tab = makeResource(&workspace, QStringLiteral("A"));
    workspace.addResource(tab);
    QCOMPARE(tab->workspace(), &workspace);
    QCOMPARE(log.fired(), QStringList{"resourcesChanged"});

    log.clear();
    workspace.addResource(makeResource(&workspace, QStringLiteral("g:B")));
    QCOMPARE(log.fired(), (QStringList{"resourcesChanged", "resourceGroupsChanged"}));
    QCOMPARE(namesOf(workspace.resources()), QStringLiteral("Ungrouped A g:B"));
    QCOMPARE(namesOf(workspace.resourceGroups()), QStringLiteral("Ungrouped g:B"));
}

void TestWorkspaceResources::addResourceWhileImportingIsSilent()
{
    WorkspaceBase workspace;
    OwnSignalLog log(&workspace, WorkspaceBase::staticMetaObject);
    workspace.setIsImporting(true);
    addAll(workspace, QStringLiteral("A g:B"));
    QCOMPARE(namesOf(workspace.resourceGroups()), QStringLiteral("Ungrouped g:B"));
    QVERIFY(log.fired().isEmpty());
}

void TestWorkspaceResources::insertGroupKeepsGroupOrder()
{
    WorkspaceBase workspace;
    addAll(workspace, QStringLiteral("A g:B"));
    OwnSignalLog log(&workspace, WorkspaceBase::staticMetaObject);
    Resource *group = makeResource(nullptr, QStringLiteral("g:New"));
    group->setParent(&workspace);
    workspace.insertResource(1, group);

    QCOMPARE(group->workspace(), &workspace);
    QCOMPARE(namesOf(workspace.resources()), QStringLiteral("Ungrouped g:New A g:B"));
    QCOMPARE(namesOf(workspace.resourceGroups()), QStringLiteral("Ungrouped g:New g:B"));
    QCOMPARE(log.fired(), (QStringList{"resourcesChanged", "resourceGroupsChanged"}));
    QCOMPARE(namesOf(workspace.collectResourcesOfGroup(group)), QStringLiteral("A"));
    QCOMPARE(namesOf(workspace.collectResourcesOfGroup(resourceNamed(workspace, "Ungrouped"))),
             QString());
}

void TestWorkspaceResources::insertTabLeavesGroupsAlone()
{
    WorkspaceBase workspace;
    addAll(workspace, QStringLiteral("g:B C"));
    OwnSignalLog log(&workspace, WorkspaceBase::staticMetaObject);
    workspace.insertResource(3, makeResource(&workspace, QStringLiteral("D")));
    QCOMPARE(namesOf(workspace.resources()), QStringLiteral("Ungrouped g:B C D"));
    QCOMPARE(log.fired(), QStringList{"resourcesChanged"});
    QCOMPARE(namesOf(workspace.collectResourcesOfGroup(resourceNamed(workspace, "g:B"))),
             QStringLiteral("C D"));
}

void TestWorkspaceResources::insertRefusesInvalidInput_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("withResource");
    QTest::newRow("before the start") << -1 << true;
    QTest::newRow("past the end") << 4 << true;
    QTest::newRow("no resource") << 1 << false;
}

void TestWorkspaceResources::insertRefusesInvalidInput()
{
    QFETCH(int, index);
    QFETCH(bool, withResource);
    WorkspaceBase workspace;
    addAll(workspace, QStringLiteral("A g:B"));
    Resource *resource = withResource ? makeResource(&workspace, QStringLiteral("g:C")) : nullptr;
    OwnSignalLog log(&workspace, WorkspaceBase::staticMetaObject);
    QTest::ignoreMessage(QtWarningMsg,
                         "WorkspaceBase::insertResource ignored an invalid resource or position");
    workspace.insertResource(index, resource);
    QCOMPARE(namesOf(workspace.resources()), QStringLiteral("Ungrouped A g:B"));
    QCOMPARE(namesOf(workspace.resourceGroups()), QStringLiteral("Ungrouped g:B"));
    QVERIFY(log.fired().isEmpty());
    if (resource)
        QCOMPARE(resource->workspace(), nullptr);
}

void TestWorkspaceResources::collectResourcesOfGroup_data()
{
    QTest::addColumn<bool>("withoutUngrouped");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("members");

    QTest::newRow("ungrouped tabs") << false << "A B g:C D"
                                    << "Ungrouped"
                                    << "A B";
    QTest::newRow("middle group") << false << "A g:B C D g:E F"
                                  << "g:B"
                                  << "C D";
    QTest::newRow("last group") << false << "A g:B C"
                                << "g:B"
                                << "C";
    QTest::newRow("empty group") << false << "g:B g:C D"
                                 << "g:B"
                                 << "";
    QTest::newRow("unlisted group, Ungrouped leads") << false << "A g:B C"
                                                     << "unlisted"
                                                     << "";
    QTest::newRow("unlisted group, tabs lead") << true << "A B g:C D"
                                               << "unlisted"
                                               << "A B";
}

// The members of a group run from just after it to the next group.
void TestWorkspaceResources::collectResourcesOfGroup()
{
    QFETCH(bool, withoutUngrouped);
    QFETCH(QString, layout);
    QFETCH(QString, group);
    QFETCH(QString, members);

    WorkspaceBase workspace;
    addAll(workspace, layout);
    if (withoutUngrouped) {
        QList<QVariant> list = workspace.resources();
        list.removeFirst();
        workspace.setResources(list);
    }
    Resource unlisted;
    unlisted.setIsGroup(true);
    Resource *wanted = group == QLatin1String("unlisted") ? &unlisted
                                                          : resourceNamed(workspace, group);
    QVERIFY(wanted);
    QCOMPARE(namesOf(workspace.collectResourcesOfGroup(wanted)), members);
}

void TestWorkspaceResources::collectNonGroupResources()
{
    WorkspaceBase workspace;
    addAll(workspace, QStringLiteral("A g:B C"));
    QCOMPARE(namesOf(workspace.collectNonGroupResources()), QStringLiteral("A C"));
}

void TestWorkspaceResources::removeResource_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("resources");
    QTest::addColumn<QString>("groups");
    QTest::addColumn<QStringList>("fired");

    QTest::newRow("tab") << "A"
                         << "Ungrouped g:B C"
                         << "Ungrouped g:B" << QStringList{"resourcesChanged"};
    QTest::newRow("group") << "g:B"
                           << "Ungrouped A C"
                           << "Ungrouped"
                           << QStringList{"resourcesChanged", "resourceGroupsChanged"};
    QTest::newRow("unlisted") << "unlisted"
                              << "Ungrouped A g:B C"
                              << "Ungrouped g:B" << QStringList();
}

// The removed object lives on and still names its workspace.
void TestWorkspaceResources::removeResource()
{
    QFETCH(QString, name);
    QFETCH(QString, resources);
    QFETCH(QString, groups);
    QFETCH(QStringList, fired);

    WorkspaceBase workspace;
    addAll(workspace, QStringLiteral("A g:B C"));
    Resource *unlisted = makeResource(&workspace, QStringLiteral("g:unlisted"));
    Resource *removed = name == QLatin1String("unlisted") ? unlisted
                                                          : resourceNamed(workspace, name);
    const QPointer<Resource> watch(removed);
    OwnSignalLog log(&workspace, WorkspaceBase::staticMetaObject);
    workspace.removeResource(removed);

    QCOMPARE(namesOf(workspace.resources()), resources);
    QCOMPARE(namesOf(workspace.resourceGroups()), groups);
    QCOMPARE(log.fired(), fired);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!watch.isNull());
    if (removed != unlisted)
        QCOMPARE(removed->workspace(), &workspace);
}

void TestWorkspaceResources::setResourceGroupsLeavesResourcesAlone()
{
    WorkspaceBase workspace;
    addAll(workspace, QStringLiteral("A g:B"));
    QSignalSpy spy(&workspace, &WorkspaceBase::resourceGroupsChanged);
    const QList<QVariant> groups = workspace.resourceGroups();
    workspace.setResourceGroups(groups);
    QCOMPARE(spy.count(), 0);
    workspace.setResourceGroups(groups.mid(1));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(namesOf(workspace.resourceGroups()), QStringLiteral("g:B"));
    QCOMPARE(namesOf(workspace.resources()), QStringLiteral("Ungrouped A g:B"));
}

void TestWorkspaceResources::freeResourcesStartsOver()
{
    WorkspaceBase workspace;
    QObject loader;
    auto *tab = makeResource(&loader, QStringLiteral("A"));
    workspace.addResource(tab);
    const QPointer<Resource> oldGroup = workspace.resources().first().value<Resource *>();
    const QPointer<Resource> tabWatch(tab);
    OwnSignalLog log(&workspace, WorkspaceBase::staticMetaObject);

    workspace.freeResources();
    QVERIFY(log.fired().isEmpty());
    QCOMPARE(namesOf(workspace.resources()), QStringLiteral("Ungrouped"));
    QCOMPARE(workspace.resourceGroups(), workspace.resources());
    auto *newGroup = workspace.resources().first().value<Resource *>();
    QVERIFY(newGroup != oldGroup.data());
    QCOMPARE(newGroup->workspace(), &workspace);

    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(tabWatch.isNull());
    QVERIFY(oldGroup.isNull());
    QCOMPARE(workspace.resources().first().value<Resource *>(), newGroup);
}

// Resources the loader parented elsewhere still go once their workspace does.
void TestWorkspaceResources::destructionDeletesListedResources()
{
    QObject loader;
    auto *listed = makeResource(&loader, QStringLiteral("A"));
    auto *removed = makeResource(&loader, QStringLiteral("B"));
    const QPointer<Resource> listedWatch(listed);
    {
        WorkspaceBase workspace;
        workspace.addResource(listed);
        workspace.addResource(removed);
        workspace.removeResource(removed);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(listedWatch.isNull());
    QCOMPARE(loader.children(), QObjectList{removed});
    QCOMPARE(removed->workspace(), nullptr);
}

void TestWorkspaceResources::getObjectIndex_data()
{
    QTest::addColumn<QString>("wantedId");
    QTest::addColumn<bool>("asText");
    QTest::addColumn<int>("index");

    QTest::newRow("second") << "p2" << false << 2;
    QTest::newRow("first of two equal") << "p1" << false << 1;
    QTest::newRow("no match") << "p9" << false << -1;
    QTest::newRow("id as text") << "p2" << true << -1;
}

// Elements that hold no object are passed over.
void TestWorkspaceResources::getObjectIndex()
{
    QFETCH(QString, wantedId);
    QFETCH(bool, asText);
    QFETCH(int, index);

    QObject owner;
    QVariantList list{QVariant(QStringLiteral("p1"))};
    for (const char *id : {"p1", "p2", "p1"}) {
        auto *object = new ObjectBase(&owner);
        object->setId(QString::fromLatin1(id));
        list << QVariant::fromValue(object);
    }
    auto *wanted = new ObjectBase(&owner);
    wanted->setId(wantedId);
    const QVariant id = asText ? QVariant(wantedId) : QVariant::fromValue(wanted);

    WorkspaceBase workspace;
    int answer = -2;
    QVERIFY(QMetaObject::invokeMethod(&workspace, "getObjectIndex", Q_RETURN_ARG(int, answer),
                                      Q_ARG(QVariantList, list), Q_ARG(QVariant, id)));
    QCOMPARE(answer, index);
}

QTEST_GUILESS_MAIN(TestWorkspaceResources)
#include "tst_workspaceresources.moc"
