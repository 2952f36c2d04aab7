#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QString>
#include <QTemporaryDir>

// A temporary folder holding one rules file, rewritten at will, as an
// investigator edits it between two loads of an engine.
class RulesFileFolder
{
public:
    RulesFileFolder();

    bool isValid() const { return m_folder.isValid(); }
    // Where the rules file is, whether written yet or not.
    QString path() const;
    // Writes the text as it is; false when the file could not be written whole.
    bool write(const QByteArray &text) const;
    // Writes a document holding the rules and nothing else.
    bool writeRules(const QJsonArray &rules) const;

private:
    QTemporaryDir m_folder;
};
