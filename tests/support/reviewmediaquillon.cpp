/*
 * Notes each duration probe the player asks for without answering it; the answer goes out only
 * when a case calls answerProbe.
 */
#include "reviewmediaquillon.h"

#include "review/files/reviewlocalpath.h"

bool ReviewMediaQuillon::isWin() const
{
    return m_isWin;
}

void ReviewMediaQuillon::setIsWin(bool isWin)
{
    // Setting the value it already has emits nothing, so a spy counts real changes only.
    if (m_isWin == isWin)
        return;
    m_isWin = isWin;
    emit isWinChanged();
}

bool ReviewMediaQuillon::isScreenshot() const
{
    return false;
}

QStringList ReviewMediaQuillon::probedSources() const
{
    return m_probedSources;
}

QString ReviewMediaQuillon::reviewFileUrl(const QString &file) const
{
    return reviewLocalFileUrl(file);
}

void ReviewMediaQuillon::probeReviewVideoDuration(const QString &sourceUrl)
{
    m_probedSources.append(sourceUrl);
    emit probedSourcesChanged();
}

void ReviewMediaQuillon::answerProbe(const QString &sourceUrl, qlonglong durationMs)
{
    emit reviewVideoDurationProbed(sourceUrl, durationMs);
}

void ReviewMediaQuillon::reset()
{
    setIsWin(false);
    m_probedSources.clear();
    // Emitted even when the list was already empty, unlike isWinChanged, which reset sends only if
    // the flag was set.
    emit probedSourcesChanged();
}
