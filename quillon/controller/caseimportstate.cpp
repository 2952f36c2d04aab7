#include "controller/caseimportstate.h"

CaseImportState::CaseImportState(QObject *parent) : QObject(parent) {}

void CaseImportState::setNeedPassword(bool needPassword)
{
    if (needPassword == m_needPassword)
        return;
    m_needPassword = needPassword;
    emit needPasswordChanged();
}

void CaseImportState::setError(const QString &error)
{
    if (error == m_error)
        return;
    m_error = error;
    emit errorChanged();
}

void CaseImportState::setErrorTitle(const QString &errorTitle)
{
    if (errorTitle == m_errorTitle)
        return;
    m_errorTitle = errorTitle;
    emit errorTitleChanged();
}
