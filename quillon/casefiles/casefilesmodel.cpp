/*
 * Keeps the case context together with the permission to write, and ignores changes while m_busy
 * is set.
 */
#include "casefiles/casefilesmodel.h"

CaseFilesModel::CaseFilesModel(QObject *parent) : QObject(parent) {}

void CaseFilesModel::setContext(const CaseFileStore::Context &context, bool allowed)
{
    if (m_busy)
        return;
    m_context = context;
    m_canWrite = allowed && !context.caseDirectory.isEmpty() && !context.caseId.isEmpty();
    emit canWriteChanged();
}
