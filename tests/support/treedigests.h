#pragma once

#include <QMap>
#include <QString>

// Every entry below a folder, links not followed, by its path relative to the
// folder: a file's SHA-256, "link:" and a link's target, "/" for a folder.
// Two equal maps mean nothing below was added, removed or changed.
QMap<QString, QString> treeDigests(const QString &folder);
