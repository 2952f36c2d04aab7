#pragma once

#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QVariantMap>

// The rules files of the rule manager cases in a folder of the program's own:
// written and read back as text, a backend over one of them, and what a real
// engine loads from one.
class RuleFiles : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString folder READ folder CONSTANT)

public:
    explicit RuleFiles(QObject *parent = nullptr);

    QString folder() const { return m_folder.path(); }
    // The file's path under the folder; the name may hold subfolders.
    Q_INVOKABLE QString path(const QString &name) const;
    // Writes the text whole, making the file's folders; false on failure.
    Q_INVOKABLE bool write(const QString &name, const QString &text) const;
    // The file's text; empty when it cannot be read.
    Q_INVOKABLE QString read(const QString &name) const;
    Q_INVOKABLE bool exists(const QString &name) const;
    Q_INVOKABLE bool remove(const QString &name) const;
    // A backend whose default file is that file, or without a default file
    // for an empty name; the caller's engine owns it.
    Q_INVOKABLE QObject *backend(const QString &name, const QString &title);
    // A real engine over the file, loaded once: "ok", "error" (its load
    // error) and "ids" (the rules' ids in the engine's order).
    Q_INVOKABLE QVariantMap engineLoad(const QString &name) const;

private:
    QTemporaryDir m_folder;
};
