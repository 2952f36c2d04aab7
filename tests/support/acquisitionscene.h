#pragma once

#include <QList>
#include <QString>

// The acquisition identifier of a scene unless its records name another.
inline const QString SceneAcquisitionId = QStringLiteral("A-20261229-120000000UTC");

// One row of a scene's Evidence table.
struct SceneRecord
{
    QString id;
    QString parentType;
    QString type;
    QString acquisition = SceneAcquisitionId;
};

// An acquisition as the browser leaves it on disk: its folder, its real database with the
// evidence records given (each later record newer than the earlier ones), and files.
class AcquisitionScene
{
public:
    explicit AcquisitionScene(const QString &folder);

    QString folder() const { return m_folder; }
    QString evidenceRoot() const { return m_folder + QStringLiteral("/Evidences"); }
    QString database() const;

    // Creates the database with the records; false when either step fails.
    bool createDatabase(const QList<SceneRecord> &records);
    // Adds records, newer than those before, with the sqlite3 program.
    bool addRecords(const QList<SceneRecord> &records);
    // A file of that many bytes below the folder, with its folders.
    bool file(const QString &relative, qint64 size) const;

private:
    QString m_folder;
    int m_recorded = 0;
};
