#pragma once

#include <QByteArray>
#include <QString>

// Replaces path by a file holding content, whole or not at all: readers see
// the former file or the new one. On failure error holds the file's error text.
bool replaceWholeFile(const QString &path, const QByteArray &content, QString *error);
