#include "integrity/integrityverifier.h"

IntegrityVerifier::IntegrityVerifier(const QString &statusFile, QObject *parent)
    : QObject(parent), m_statusFile(statusFile)
{
}
