#pragma once

#include <QAbstractTableModel>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>

#include <array>
#include <functional>

class Event;

// The chain-of-custody events of the running acquisition, newest first, as the
// acquisition windows show them. Lives on the controller's thread; every read
// and write of the rows happens there (events from other threads arrive through
// the custody hand-over). Holds no lock.
//
// A row shows its event while the model holds it. Once the evidence an event's
// file belongs to is sealed, the row keeps only the texts it shows and the
// event (with the files it owns) is deleted: a long acquisition does not keep
// every record it ever made.
class EventModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { TimeStampColumn, FileHashColumn, TypeColumn, DescriptionColumn,
                  FileNameColumn, UrlColumn };

    // The name a stored file is listed under, from its path and its own name.
    using FileDisplayName =
        std::function<QString(const QString &path, const QString &fallbackName)>;

    // Files listed under their own names.
    explicit EventModel(QObject *parent = nullptr);
    EventModel(FileDisplayName fileDisplayName, QObject *parent);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    // Column sizing requested by the QML table (size-hint role only).
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Announces rows only; the event list is not changed.
    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    QHash<int, QByteArray> roleNames() const override;

    // Model thread only. The event becomes row 0; ownership is the caller's
    // business (the hand-over parents it to the model).
    void prependEvent(Event *event);
    // Model thread only. Removes the row of this very event; false when absent.
    bool removeEvent(Event *event);
    // Model thread only. Tells views that the file-name cell of row changed.
    void notifyFileNameChanged(int row);
    // Null outside the rows and for a row whose event was released.
    Event *eventAt(int row) const;
    // Model thread only. The rows of events whose file belongs to the evidence
    // keep their texts; those events, and the files they own, are deleted.
    // Nothing may use them afterwards.
    void releaseEvidence(const QString &evidenceId);

private:
    // The texts a released row showed: the display texts by column, then the
    // full file hash, one after the other in UTF-8 (one block a row, as a long
    // acquisition keeps many).
    struct FrozenTexts
    {
        QByteArray utf8;
        std::array<int, 7> ends{};
        QString at(int field) const;
    };
    // One row: its event while held, else the texts it showed.
    struct Row
    {
        Event *event = nullptr;
        FrozenTexts texts;
    };

    QString displayText(const Row &row, int column) const;
    QVariant toolTip(const Row &row, int column) const;
    int fittingWidth(int column) const;
    int widestRow(int column) const;

    FileDisplayName m_fileDisplayName;
    QMap<int, int> m_columnWidths;
    int m_minimumColumnWidth = 50;
    QList<Row> m_rows;
};
