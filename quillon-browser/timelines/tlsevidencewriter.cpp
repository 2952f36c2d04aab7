#include "timelines/tlsevidencewriter.h"

TlsEvidenceWriter::TlsEvidenceWriter(const QString &path, ErrorCallback onError)
    : m_path(path)
    , m_onError(std::move(onError))
{
}

TlsEvidenceWriter::~TlsEvidenceWriter() = default;

bool TlsEvidenceWriter::writeRecord(const QByteArray &, const QJsonObject &)
{
    return true;
}

TlsEvidenceWriter::FinalizationAnswer TlsEvidenceWriter::finalizeRequest()
{
    m_finalized = true;
    return {true, true, QString()};
}

void TlsEvidenceWriter::finalizeFile() {}
