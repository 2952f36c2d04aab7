#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

// A fresh, empty Firebird database file (UTF8) made with isql-fb in a
// temporary folder of its own; the folder goes with the fixture. Opened
// embedded: database name = path(), user SYSDBA, any password.
class EmbeddedFirebird
{
public:
    explicit EmbeddedFirebird(const QString &fileName = QStringLiteral("test.fdb"));

    bool isValid() const { return m_valid; }
    QString errorString() const { return m_error; }
    QString path() const { return m_path; }
    QString dirPath() const { return m_dir.path(); }

    // Runs an SQL script through isql-fb (stop on the first error); true on
    // exit code 0. Output of the tool goes to *output when given.
    static bool runIsql(const QString &script,
                        const QProcessEnvironment &environment =
                            QProcessEnvironment::systemEnvironment(),
                        QString *output = nullptr);
    // Creates an empty UTF8 database at path, running extraSql after it.
    static bool createDatabase(const QString &path, const QString &extraSql = QString(),
                               const QProcessEnvironment &environment =
                                   QProcessEnvironment::systemEnvironment(),
                               QString *output = nullptr);

private:
    QTemporaryDir m_dir;
    QString m_path;
    QString m_error;
    bool m_valid = false;
};
