#pragma once

#include <QString>

// A regular file (not a symbolic link) of at least one byte stands at path.
bool isNonEmptyRegularFile(const QString &path);

// True when nothing, not even a dangling symbolic link, is left at path.
bool removeTimestampArtifact(const QString &path);
