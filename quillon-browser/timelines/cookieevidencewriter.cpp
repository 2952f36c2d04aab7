#include "timelines/cookieevidencewriter.h"

#include <QSqlQuery>

CookieEvidenceWriter::CookieEvidenceWriter(const QString &path, ErrorCallback onError)
    : m_path(path)
    , m_onError(std::move(onError))
{
}

CookieEvidenceWriter::~CookieEvidenceWriter() = default;

std::optional<quint64> CookieEvidenceWriter::previousSequence()
{
    return std::nullopt;
}

bool CookieEvidenceWriter::writeRecord(const QByteArray &, const QJsonObject &)
{
    return false;
}

CookieEvidenceWriter::FinalizationReport CookieEvidenceWriter::finalizeAndReport()
{
    if (!m_finalized) {
        m_finalized = true;
        finalizeArtifact();
    }
    return {!m_failed, false, m_lastError};
}

void CookieEvidenceWriter::finalizeArtifact() {}
