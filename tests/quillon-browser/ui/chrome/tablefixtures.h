#pragma once

#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <vector>

class AcquisitionDatabase;

// The tables the cases show, each made fresh so that sorts and widths start anew: the
// captured requests of an acquisition database, loaded as a review loads them, and a mail
// acquisition's message list with its controller. All live until the program ends.
class TableFixtures : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString error READ error CONSTANT)

public:
    explicit TableFixtures(QObject *parent = nullptr);
    ~TableFixtures() override;

    // Why the database could not be made; empty when it was.
    QString error() const;

    // A TableViewModel over an RRTableModel of the stored exchanges.
    Q_INVOKABLE QObject *requestTable();
    // A mail controller whose model lists count messages, one a minute from 09:00 UTC;
    // message 2's subject is "<b>urgent</b>" and messages 1 and 4 are marked.
    Q_INVOKABLE QObject *mailController(int count);
    // A TableViewModel of the given number of text columns without widths, and three rows.
    Q_INVOKABLE QObject *plainTable(int columns);
    // A mail controller as the placeholder controller is, without a model.
    Q_INVOKABLE QObject *controllerWithoutModel();

private:
    QList<QObject *> *newRows();

    QTemporaryDir m_dir;
    QSharedPointer<AcquisitionDatabase> m_database;
    QString m_error;
    std::vector<std::unique_ptr<QList<QObject *>>> m_rowLists;
};
