#include "harreviewmodel.h"

#include <QCoreApplication>

bool HarReviewModel::rawResponseLoaded() const
{
    return m_rawLoaded;
}

bool HarReviewModel::rawResponseLoading() const
{
    return m_rawLoading;
}

QString HarReviewModel::rawResponseError() const
{
    return m_rawResponseError;
}

QString HarReviewModel::rawResponseText() const
{
    return m_rawText;
}

bool HarReviewModel::rawResponseTruncated() const
{
    return m_rawTruncated;
}

bool HarReviewModel::rawResponseBinary() const
{
    return m_rawBinary;
}

bool HarReviewModel::rawResponseDownloadAvailable() const
{
    return m_rawDownloadAvailable;
}

QString HarReviewModel::rawResponseSuggestedFileName() const
{
    return m_rawSuggestedFileName;
}

bool HarReviewModel::rawResponseCaptureTruncated() const
{
    return m_rawCaptureTruncated;
}

QString HarReviewModel::rawResponseTruncationReason() const
{
    return m_rawTruncationReason;
}

qint64 HarReviewModel::rawResponseOmittedBytes() const
{
    return m_rawOmittedBytes;
}

void HarReviewModel::loadRawResponse(int)
{
    setRawResponseError(QCoreApplication::translate(
        "HarReview", "HAR response data is not available until the HAR file is loaded."));
}

void HarReviewModel::clearRawResponse()
{
    setRawResponseError(QString());
}

bool HarReviewModel::saveRawResponse(int, const QString &, QString *error)
{
    if (error)
        *error = QCoreApplication::translate(
            "HarReview", "The selected HAR response body is not available for download.");
    return false;
}

void HarReviewModel::setRawResponseError(const QString &error)
{
    if (error == m_rawResponseError)
        return;
    m_rawResponseError = error;
    emit rawResponseErrorChanged();
}
