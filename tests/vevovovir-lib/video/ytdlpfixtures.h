#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// Programs standing in for yt-dlp and Deno in the updater's tests: the built tool
// fixtures copied under a tool's name, or small shell scripts.
namespace YtDlpFixtures {

// Copies the program to path (creating folders) with mode 0755; false on failure.
bool placeProgram(const QString &program, const QString &path);
// Writes "#!/bin/sh" and the body to path with mode 0755; false on failure.
bool writeScript(const QString &path, const QByteArray &body);
// Sets the file's modification time; false on failure.
bool setModified(const QString &path, const QDateTime &time);

} // namespace YtDlpFixtures
