/*
 * Reads the recorder's command line into fields, and turns output patterns into .mp4 paths and
 * canvas sizes into even numbers. numberedOutputPath() does the path work: normalizeOutputPath()
 * calls it with 1, firstFreeOutputPath() with rising numbers until one is free.
 */
#include "session/recorderarguments.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <limits>

bool RecorderArguments::parse(const QStringList &commandLine, RecorderArguments *arguments)
{
    // Index 0 is the program itself. On failure `arguments` is left untouched.
    if (commandLine.size() < count + 1)
        return false;
    arguments->logFolder = commandLine.at(1);
    arguments->command = commandLine.at(2).trimmed();
    arguments->outputPattern = commandLine.at(3);
    arguments->window = commandLine.at(4);
    arguments->originX = commandLine.at(5).toInt();
    arguments->originY = commandLine.at(6).toInt();
    arguments->canvasWidth = commandLine.at(7).toInt();
    arguments->canvasHeight = commandLine.at(8).toInt();
    arguments->scale = commandLine.at(9).toDouble();
    arguments->extra = commandLine.at(10).trimmed();
    return true;
}

QString RecorderArguments::normalizeOutputPath(const QString &pattern)
{
    return numberedOutputPath(pattern, 1);
}

QString RecorderArguments::firstFreeOutputPath(const QString &pattern)
{
    const QString first = normalizeOutputPath(pattern);
    if (!pattern.contains(QLatin1String("%d")) && !pattern.contains(QLatin1String("%03d")))
        return first;
    for (int number = 1; number < std::numeric_limits<int>::max(); ++number) {
        const QString path = numberedOutputPath(pattern, number);
        const QFileInfo info(path);
        // A number is also taken when an .mkv with the same base name exists: rec-001.mkv rules
        // out rec-001.mp4.
        const QString twin = info.dir().filePath(info.completeBaseName() + QLatin1String(".mkv"));
        if (!QFileInfo::exists(path) && !QFileInfo::exists(twin))
            return path;
    }
    return first;
}

QString RecorderArguments::numberedOutputPath(const QString &pattern, int number)
{
    QString path = pattern;
    path.replace(QLatin1String("%03d"), QStringLiteral("%1").arg(number, 3, 10, QLatin1Char('0')));
    path.replace(QLatin1String("%d"), QString::number(number));
    const QFileInfo info(path);
    const QString name = info.fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString suffix = dot >= 0 ? name.mid(dot + 1) : QString();
    // Another suffix is replaced, so rec-%03d.avi with 7 becomes rec-007.mp4; .MP4 stays as
    // written.
    if (suffix.compare(QLatin1String("mp4"), Qt::CaseInsensitive) != 0) {
        const QString stem = dot >= 0 ? name.left(dot) : name;
        if (stem.isEmpty())
            path += QLatin1String(".mp4");
        else
            path = QDir(info.path()).filePath(stem + QLatin1String(".mp4"));
    }
    return QDir::cleanPath(path);
}

int RecorderArguments::normalizeCanvasValue(double value)
{
    if (!std::isfinite(value))
        return 16;
    const double rounded = std::round(value); // half away from zero
    if (rounded < 16)
        return 16;
    // The upper limit is even, so rounding an odd value up cannot overflow: 1281 gives 1282.
    const int whole = rounded > std::numeric_limits<int>::max() - 1
                          ? std::numeric_limits<int>::max() - 1
                          : int(rounded);
    return whole % 2 ? whole + 1 : whole;
}
