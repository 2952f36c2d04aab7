/*
 * Gives QML test cases real folders to work on: the set-up object publishes one helper as a
 * context property of the engine, and that helper resolves folder names below a single temporary
 * root, so writes, removals and models meet on the same paths.
 */
#include "storagefolders.h"

#include "review/acquisitioninfo/acquisitioninformationmodel.h"

#include <QDir>
#include <QFile>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTimer>

QString StorageFolders::path(const QString &folder) const
{
    return m_root.filePath(folder);
}

QObject *StorageFolders::model(const QString &folder)
{
    auto *created = new AcquisitionInformationModel(QStringLiteral("ACQ-1"), path(folder),
                                                    QString(), QString());
    // Hands the parentless model to the QML garbage collector, so C++ must neither delete it nor
    // keep the pointer.
    QQmlEngine::setObjectOwnership(created, QQmlEngine::JavaScriptOwnership);
    return created;
}

bool StorageFolders::writeFile(const QString &folder, const QString &name, int size)
{
    QDir().mkpath(path(folder));
    QFile file(QDir(path(folder)).filePath(name));
    return file.open(QIODevice::WriteOnly) && file.write(QByteArray(size, 'x')) == size;
}

bool StorageFolders::removeFolder(const QString &folder)
{
    return QDir(path(folder)).removeRecursively();
}

bool StorageFolders::rescanArmed(QObject *model) const
{
    // Takes the first QTimer found among the model's descendants; a null model counts as not
    // armed.
    const QTimer *timer = model ? model->findChild<QTimer *>() : nullptr;
    return timer && timer->isActive();
}

QString StorageFolders::programLoader() const
{
    return QStringLiteral(PROGRAM_DIR "/loader.gif");
}

bool StorageFolders::sameBytes(const QString &path, const QString &resource) const
{
    QFile file(path);
    QFile kept(resource);
    // Both files must open, so two missing files never compare as equal.
    return file.open(QIODevice::ReadOnly) && kept.open(QIODevice::ReadOnly)
           && file.readAll() == kept.readAll();
}

void StorageFoldersSetUp::engineAvailable(QQmlEngine *engine)
{
    engine->rootContext()->setContextProperty(QStringLiteral("storageFolders"), &m_folders);
}

std::unique_ptr<QuickTestSetUp> makeQuickTestSetUp()
{
    return std::make_unique<StorageFoldersSetUp>();
}
