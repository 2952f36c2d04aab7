#pragma once

#include <QObject>
#include <QString>

// The import of a case package as its form shows it: the package chosen,
// whether its password is wanted, and the error of the last attempt with its
// title. Each setter signals only on a change.
class CaseImportState : public QObject
{
    Q_OBJECT

public:
    explicit CaseImportState(QObject *parent = nullptr);

    QString path() const { return m_path; }
    void setPath(const QString &path) { m_path = path; }
    bool needPassword() const { return m_needPassword; }
    void setNeedPassword(bool needPassword);
    QString error() const { return m_error; }
    void setError(const QString &error);
    QString errorTitle() const { return m_errorTitle; }
    void setErrorTitle(const QString &errorTitle);

signals:
    void needPasswordChanged();
    void errorChanged();
    void errorTitleChanged();

private:
    QString m_path;
    bool m_needPassword = false;
    QString m_error;
    QString m_errorTitle;
};
