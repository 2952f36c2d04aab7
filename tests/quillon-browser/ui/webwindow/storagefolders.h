#pragma once

#include "quicktestsetup.h"

#include <QObject>
#include <QTemporaryDir>

class AcquisitionInformationModel;

// The storage status cases' real world: acquisition folders in a temporary folder,
// real acquisition information models over them and the program's busy animation.
// Published as `storageFolders`.
class StorageFolders : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString programLoader READ programLoader CONSTANT)

public:
    // A new model over the named folder below the temporary one, owned by the caller.
    Q_INVOKABLE QObject *model(const QString &folder);
    Q_INVOKABLE bool writeFile(const QString &folder, const QString &name, int size);
    Q_INVOKABLE bool removeFolder(const QString &folder);
    // The model's 3000 ms re-measurement is armed.
    Q_INVOKABLE bool rescanArmed(QObject *model) const;
    // The file the controller names as its loader, beside the built program.
    QString programLoader() const;
    // The file holds the same bytes as the resource.
    Q_INVOKABLE bool sameBytes(const QString &path, const QString &resource) const;

private:
    QString path(const QString &folder) const;

    QTemporaryDir m_root;
};

class StorageFoldersSetUp : public QuickTestSetUp
{
public:
    void engineAvailable(QQmlEngine *engine) override;

private:
    StorageFolders m_folders;
};
