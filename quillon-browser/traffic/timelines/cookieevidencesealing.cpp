#include "traffic/timelines/cookieevidencewriter.h"
#include "traffic/timelines/sqliteevidencesealing.h"

namespace {

const SqliteEvidenceSealing::Wording Wording{
    QStringLiteral("Cannot validate current cookie SQLite run '%1': %2"),
    QStringLiteral("Cookie SQLite run completeness check failed for '%1': expected %2 records "
                   "through sequence %3, stored %4 through sequence %5"),
    QStringLiteral("Cannot validate cookie SQLite evidence '%1': %2"),
    QStringLiteral("Cookie SQLite quick_check failed for '%1': %2"),
    QStringLiteral("Cannot integrity-check cookie SQLite evidence '%1': %2"),
    QStringLiteral("Cookie SQLite integrity_check failed for '%1': %2"),
    QStringLiteral("Cannot foreign-key-check cookie SQLite evidence '%1': %2"),
    QStringLiteral("Cookie SQLite foreign_key_check failed for '%1': table=%2 rowid=%3 "
                   "parent=%4 constraint=%5"),
    QStringLiteral("Cookie SQLite finalization left unhashed sidecar files beside '%1': %2"),
    QStringLiteral("Cannot return cookie SQLite evidence '%1' to DELETE journal mode: %2"),
};

} // namespace

void CookieEvidenceWriter::finalizeArtifact()
{
    const SqliteEvidenceSealing sealing(m_path, Wording, m_outcome);
    if (m_sqlite.isOpen()) {
        sealing.returnToDeleteJournal(m_sqlite);
        sealing.checkContents(m_sqlite, {m_runId, m_writeAttempts, m_lastAttemptedSequence});
    }
    closeDatabase();
    sealing.checkSidecars();
}
