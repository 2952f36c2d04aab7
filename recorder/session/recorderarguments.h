#pragma once

#include <QString>
#include <QStringList>

// The ten positional arguments the browser starts the recorder with.
struct RecorderArguments
{
    static constexpr int count = 10;

    // False when fewer than ten follow the program name; more are ignored.
    static bool parse(const QStringList &commandLine, RecorderArguments *arguments);

    // "%03d" -> "001", "%d" -> "1", an ".mp4" suffix, the path cleaned.
    static QString normalizeOutputPath(const QString &pattern);
    // The same with that number in place of "%03d" and "%d".
    static QString numberedOutputPath(const QString &pattern, int number);
    // The first number whose video (nor its ".mkv" twin) does not exist yet, so
    // that a second recording never replaces the first; a pattern without a
    // number gives its one path.
    static QString firstFreeOutputPath(const QString &pattern);
    // Rounded half away from zero, at least 16, even.
    static int normalizeCanvasValue(double value);

    QString logFolder;
    QString command;
    QString outputPattern;
    QString window;
    int originX = 0;
    int originY = 0;
    double canvasWidth = 0;
    double canvasHeight = 0;
    double scale = 0;
    QString extra;
};
