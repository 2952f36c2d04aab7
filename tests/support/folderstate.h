#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// What a folder holds, to tell "nothing written" from "rewritten with the same
// bytes": each entry by name with its bytes and modification time, or the
// target of a link; a missing folder is empty.
QMap<QString, QByteArray> folderState(const QString &directory);

// Sets the modification time of every regular file of the folder (links
// excepted) to one fixed past time, so a rewrite shows in folderState.
void ageFolderFiles(const QString &directory);

// Every file below the folder, its sub-folders included, by path relative to
// it with its bytes; folders themselves are not listed.
QMap<QString, QByteArray> filesBelow(const QString &directory);
