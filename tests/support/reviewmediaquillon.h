#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// The controller members the review video player calls, published as `quillon`: the real
// URL rule of the review's files, and a duration probe whose answers the cases give, so that
// a case decides what arrives and when. `isWin` is false, as in this program, until a case
// sets it.
class ReviewMediaQuillon : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isWin READ isWin WRITE setIsWin NOTIFY isWinChanged)
    Q_PROPERTY(bool isScreenshot READ isScreenshot CONSTANT)
    Q_PROPERTY(QStringList probedSources READ probedSources NOTIFY probedSourcesChanged)

public:
    using QObject::QObject;

    bool isWin() const;
    void setIsWin(bool isWin);
    bool isScreenshot() const;
    // The sources the player asked to probe, in order, since the last reset.
    QStringList probedSources() const;

    Q_INVOKABLE QString reviewFileUrl(const QString &file) const;
    Q_INVOKABLE void probeReviewVideoDuration(const QString &sourceUrl);
    // Sends the probe's answer as the controller does, asked for or not.
    Q_INVOKABLE void answerProbe(const QString &sourceUrl, qlonglong durationMs);
    // Off Windows again, no source asked for.
    Q_INVOKABLE void reset();

signals:
    void isWinChanged();
    void probedSourcesChanged();
    void reviewVideoDurationProbed(QString sourceUrl, qlonglong durationMs);

private:
    bool m_isWin = false;
    QStringList m_probedSources;
};
