/*
 * Keeps a duplicate-free list of evidence ids and appends one translated line naming them to an
 * error file. Ids can be added and withdrawn until that line has been written; ids noted later are
 * not reported.
 */
#include "controller/end/incompletesocialevidence.h"

#include "controller/end/browsershutdown.h"

#include <QFile>

void IncompleteSocialEvidence::note(const QString &evidenceId)
{
    if (!m_evidenceIds.contains(evidenceId))
        m_evidenceIds.append(evidenceId);
}

void IncompleteSocialEvidence::forget(const QString &evidenceId)
{
    m_evidenceIds.removeAll(evidenceId);
}

void IncompleteSocialEvidence::saveWarning(const QString &errorsFile,
                                           const QString &acquisitionId)
{
    if (m_evidenceIds.isEmpty() || m_warningSaved)
        return;
    const QByteArray text =
        (QLatin1Char('\n')
         + tr("Social metadata could not be fully collected. Please review the browser "
              "log. Evidence: %1")
               .arg(m_evidenceIds.join(QStringLiteral(", ")))
         + QLatin1Char('\n'))
            .toUtf8();
    QFile file(errorsFile);
    // The flag turns true only when the open, the whole write and the flush succeed, so after a
    // failure a later call tries again.
    m_warningSaved = file.open(QIODevice::WriteOnly | QIODevice::Append)
                     && file.write(text) == text.size() && file.flush();
    if (!m_warningSaved)
        qCWarning(lcBrowserShutdown) << "Could not save the social metadata debug warning"
                                     << acquisitionId;
}
