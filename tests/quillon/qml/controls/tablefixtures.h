#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class CaseDataFolder;
class LocalHttpServer;
class TableViewModel;

// The case manager's three tables for QML cases, each a real TableViewModel
// over Case, Acquisition or Evidence objects read from the databases of a data
// folder of its own, and a loopback server that counts what a cell fetches.
// A table lives as long as the fixture. `error` names the last failure.
class TableFixtures : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)

public:
    explicit TableFixtures(QObject *parent = nullptr);
    ~TableFixtures() override;

    QString error() const { return m_error; }
    // A PNG of its own name on the server, so that no cache holds it yet.
    Q_INVOKABLE QString imageUrl(const QString &name);
    // The requests for that PNG so far.
    Q_INVOKABLE int imageRequests(const QString &name) const;

    // One case a description, the first created first; null on failure.
    Q_INVOKABLE QObject *cases(const QStringList &descriptions);
    // One case with this many web acquisitions.
    Q_INVOKABLE QObject *acquisitions(int count);
    // One acquisition with this many screenshots.
    Q_INVOKABLE QObject *evidence(int count);

    // As the integrity verification marks a row, then the model shows it.
    Q_INVOKABLE void markAltered(QObject *model, int row, bool altered);
    // A column without a width yet, as the model keeps its last one at first.
    Q_INVOKABLE void forgetWidth(QObject *model, int column);
    // The column's cells as pictures whose addresses are their texts, which
    // none of the case manager's own tables has; before the table is made.
    Q_INVOKABLE void showAsImages(QObject *model, int column);
    // What the controller's sort(model, col) does.
    Q_INVOKABLE void sort(QObject *model, int column);

signals:
    void errorChanged();

private:
    CaseDataFolder *newFolder();
    QObject *publish(TableViewModel *model, const QList<QObject *> &rows);
    QObject *fail(const QString &what);

    std::vector<std::unique_ptr<CaseDataFolder>> m_folders;
    std::unique_ptr<LocalHttpServer> m_server;
    QString m_error;
};
