#include "controller/selection.h"

Selection::Selection(QObject *parent) : QObject(parent) {}

void Selection::setCaseRow(int row)
{
    if (row == m_caseRow)
        return;
    m_caseRow = row;
    emit caseRowChanged();
}

void Selection::setAcquisitionRow(int row)
{
    if (row == m_acquisitionRow)
        return;
    m_acquisitionRow = row;
    emit acquisitionRowChanged();
}

void Selection::clear()
{
    m_case = nullptr;
    m_acquisition = nullptr;
    m_evidence = nullptr;
    setEvidenceComment(QString(), QString());
    m_caseRow = -1;
    emit caseRowChanged();
    emit acquisitionRowChanged();
    emit caseChanged();
    emit acquisitionChanged();
    emit evidenceChanged();
}

void Selection::chooseCase(Case *item)
{
    dropEvidence();
    m_acquisition = nullptr;
    setAcquisitionRow(-1);
    emit acquisitionChanged();
    m_case = item;
}

void Selection::chooseAcquisition(Acquisition *acquisition)
{
    dropEvidence();
    m_acquisition = acquisition;
}

void Selection::chooseEvidence(Evidence *evidence, const QString &comment, const QString &error)
{
    m_evidence = evidence;
    setEvidenceComment(comment, error);
}

void Selection::dropEvidence()
{
    m_evidence = nullptr;
    setEvidenceComment(QString(), QString());
    emit evidenceChanged();
}

void Selection::forget(const Acquisition *acquisition)
{
    if (!acquisition || acquisition != m_acquisition)
        return;
    m_acquisition = nullptr;
    emit acquisitionChanged();
}

void Selection::setEvidenceComment(const QString &comment, const QString &error)
{
    if (comment == m_evidenceComment && error == m_evidenceCommentError)
        return;
    m_evidenceComment = comment;
    m_evidenceCommentError = error;
    emit evidenceCommentChanged();
}
