/*
 * Reads the start-up document whole, writes it to a temporary file and puts that file's path and
 * the online mode into the environment for the browser; both variables are inserted only after the
 * copy is complete.
 */
#include "acquisitions/launch/startupdocumenthandoff.h"

#include "foundation/filesystemutil.h"

#include <QDebug>
#include <QDir>
#include <QFile>

bool StartupDocumentHandOff::prepare(const QString &source, bool online,
                                     QProcessEnvironment &environment)
{
    QFile document(source);
    if (!document.open(QIODevice::ReadOnly)) {
        qCritical().noquote() << "No start-up document to hand to the browser:" << source
                              << document.errorString();
        return false;
    }
    const QByteArray bytes = document.readAll();
    // QTemporaryFile creates its file for its owner alone.
    m_copy.setFileTemplate(QDir(QDir::tempPath()).filePath(QStringLiteral("sablonet-startup-XXXXXX.json")));
    // flush() pushes the buffered bytes to the file, because the browser opens it by name while
    // m_copy still holds it open; without it the reader could find a truncated document.
    if (!m_copy.open() || m_copy.write(bytes) != bytes.size() || !m_copy.flush()) {
        qCritical().noquote() << "Cannot write the start-up document for the browser:"
                              << m_copy.errorString();
        return false;
    }
    environment.insert(QString::fromLatin1(DocumentVariable), m_copy.fileName());
    environment.insert(QString::fromLatin1(OnlineVariable),
                       online ? QStringLiteral("1") : QStringLiteral("0"));
    return true;
}

QString StartupDocumentHandOff::managerDocumentPath()
{
    return QDir(FileSystemUtil::UserDataDir).filePath(FileSystemUtil::DomainInfoFileName);
}
