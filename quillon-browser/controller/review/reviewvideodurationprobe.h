#pragma once

#include <QObject>
#include <QSet>
#include <QString>

// The duration probe of the review's video sources, on the thread pool. A
// source is probed once at a time; its callers all get the one signal.
// GUI thread.
class ReviewVideoDurationProbe : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Nothing for an empty source or one whose probe runs.
    void probe(const QString &sourceUrl);

signals:
    // Once for every probe started; 0 when no duration was found.
    void probed(QString sourceUrl, qlonglong durationMs);

private:
    // The sources whose probe runs, until its result is reported.
    QSet<QString> m_probing;
};
