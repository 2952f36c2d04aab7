#pragma once

#include "norvalib_global.h"

#include <QByteArray>
#include <QSaveFile>
#include <QString>

// A save file that publishes nothing half-written. Qt 6.4's QSaveFile takes a
// short write (a full disk) for a whole one and its commit() reports success
// when flushing the buffered tail failed. Here every write must reach the file
// at its full length, also those of a QPdfWriter or QTextStream, which ignore
// failures; commit() flushes first and, after any failure, cancels: the target
// keeps its former content or stays absent.
class NORVALIB_EXPORT CheckedSaveFile : public QSaveFile
{
public:
    explicit CheckedSaveFile(const QString &path);

    // Replaces path by a file holding content, whole or not at all; false on
    // failure with the file's error text in error (when given).
    static bool replace(const QString &path, const QByteArray &content, QString *error = nullptr);

    // True while every write so far reached the file whole.
    bool complete() const;
    // Hides QSaveFile::commit: flushes and publishes when every write was
    // whole, cancels otherwise; false on failure with errorString() saying why.
    bool commit();

protected:
    qint64 writeData(const char *data, qint64 length) override;

private:
    void recordFailure();
    bool discard();

    // The error text of the first failure; empty while none.
    QString m_failure;
};
