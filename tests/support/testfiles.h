#pragma once

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

class QColor;
class QTemporaryDir;

// Writes a fixture file into the test's folder; a test cannot go on without
// it, so failure stops the test program.
QString writeTestFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes);

// Whole-file write and read for fixtures; false / empty when it fails.
bool writeFile(const QString &path, const QByteArray &bytes);
QByteArray readFile(const QString &path);

// Writes a file, creating its folders; false when it could not.
bool putFile(const QString &path, const QByteArray &bytes);

// Runs the real 7-Zip program directly, independently of the code under test;
// its exit code, or -1 when it did not finish within a minute.
int sevenZip(const QStringList &arguments, QByteArray *output = nullptr);

// Unpacks every ZIP archive below the folder into `into` with the real 7-Zip program, and
// the archives found in them too; the files matching the name pattern ("E-*-Mail.eml") that
// they held, by file name (a file packed twice counts once). Empty when an archive could not
// be unpacked.
QMap<QString, QByteArray> unpackedFiles(const QString &folder, const QString &into,
                                        const QString &pattern);

// Every file below the folder whose name matches one of the patterns, sorted by path.
QStringList filesMatchingBelow(const QString &folder, const QStringList &patterns);

// Unpacks the archive with the real 7-Zip program (no password), and every ZIP archive in
// it, each beside itself in "<name>.d"; false when one could not be unpacked.
bool unpackNested(const QString &archive, const QString &folder);

// Digests by path as a digest tool prints them ("<digest> <path>" or
// "<digest> *<path>"), e.g. sha256sum, md5sum or "openssl dgst -r": an
// oracle independent of the library's own hashing.
QHash<QString, QString> toolDigests(const QString &program, const QStringList &options,
                                    const QStringList &files);

// The digest the tool prints for one file.
QString toolDigest(const QString &program, const QStringList &options, const QString &path);

// The file's SHA-256 as sha256sum prints it.
QString sha256sum(const QString &path);

// A short test-pattern video made by ffmpeg, its container from the suffix (mp4, webm,
// mkv, ...); false when ffmpeg failed.
bool writeTestVideo(const QString &path, double seconds = 1.0);
// The same with a 440 Hz tone as its sound, encoded with the output options given (codecs,
// muxer flags) before the path.
bool writeTestVideoWithSound(const QString &path, double seconds, const QStringList &options = {});
// The same as the desktop recorder writes its recording: MPEG-4 part 2 and AAC in one-second
// fragments of a fragmented MP4.
bool writeRecorderTestVideo(const QString &path, double seconds);

// A one-page PDF of a single colour, as Qt's PDF writer writes one; false when it could not.
bool writeTestPdf(const QString &path, const QColor &colour);
