#pragma once

#include "tablemodel.h"

class AcquisitionDatabase;

// The review's table of the requests and responses captured during the
// acquisition, over the RequestResponse records the database loaded. Beyond
// its six columns, columns 6 to 8 (raw request headers, raw response headers,
// response body preview) are read by the raw request/response screen.
class RRTableModel : public TableModel
{
    Q_OBJECT

public:
    enum Column {
        TimeStamp = 0,
        Method,
        Status,
        Mime,
        BodySize,
        Url,
        RequestHeaders,
        ResponseHeaders,
        ResponseBody
    };

    // Opens with the newest exchange first. The database is not owned and may be null.
    RRTableModel(QList<QObject *> &records, AcquisitionDatabase *database,
                 QObject *parent = nullptr);

    QString cellText(const int &column, QObject *row) const override;
    // Column 8 reads the stored response body and adds "error".
    QVariantMap cellPreview(const int &column, QObject *row, int maximumCodeUnits) const override;
    // The exchanges are evidence: an edit is accepted and changes nothing.
    bool setCell(const QModelIndex &sourceIndex, const QVariant &value) override;
    void sortByColumn(int column) override;

public slots:
    // Declared for QML; selecting a row has no effect on the table.
    void select(int row);

private:
    void addColumn(const QString &title, ColumnType type, int width);
    QVariantMap responseBodyPreview(QObject *row, int maximumCodeUnits) const;

    AcquisitionDatabase *m_database = nullptr;
};
