#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// Hands 7-Zip a set of exact names: a list file in a private temporary folder
// for the ordinary ones (read with "-i@", taken literally with "-spd") and
// operands for the names a list file cannot carry, as 7-Zip trims its lines.
// Keep the object alive until the run has ended.
class SevenZipNameList
{
public:
    bool prepare(const QStringList &names, QString *error);

    QStringList switches() const;
    QStringList operands() const { return m_operands; }

private:
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_file;
    QStringList m_operands;
};
