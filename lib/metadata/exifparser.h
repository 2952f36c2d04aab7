#pragma once

#include "norvalib_global.h"

#include <QObject>
#include <QProcess>
#include <QString>

class ExifToolProcess;

// Reads one file's metadata (images, videos, documents) as exiftool's JSON.
// exiftool keeps running between requests; done is emitted for every answer,
// every process error and a crash, after which completed and result hold the
// outcome. A crash therefore emits done twice. Lives on one thread.
class NORVALIB_EXPORT ExifParser : public QObject
{
    Q_OBJECT

public:
    // exiftool as a path or a name looked up in PATH (read when a parser is
    // made), and how long one request may take before exiftool is stopped
    // (read at each request). Set on the parsers' thread.
    static QString Program;
    static int CommandTimeoutMs;

    Q_INVOKABLE explicit ExifParser(QObject *parent = nullptr);
    ~ExifParser() override;

    // Asks for the metadata of path; false when exiftool could not be
    // started or the path cannot be passed to it. The answer comes with done.
    bool doExif(const QString &path);

    // True once an answer to the latest request arrived.
    bool isCompleted() const;
    // exiftool's JSON, or "ERROR: " and the reason after a crash.
    QString result() const;

    static bool isAvailable();
    static QString procPath();

signals:
    void done();

public slots:
    void onFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void onCompleted(int cmdId, int execTime, const QByteArray &stdOut,
                     const QByteArray &stdErr);
    void onErrorOccurred(QProcess::ProcessError error);

private:
    bool m_completed = false;
    QString m_result;
    ExifToolProcess *m_process;
};
