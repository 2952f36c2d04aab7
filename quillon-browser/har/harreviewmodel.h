#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QString>
#include <QVariantMap>

// The list model behind the HAR tab of the evidence review: one row per
// request of the application HAR, with summary figures, a text filter, a sort
// and the raw response of a selected row. Reading a HAR file is not part of
// this build: the model stays empty and says so when asked for a response.
class HarReviewModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString errorString READ errorString NOTIFY errorStringChanged)
    Q_PROPERTY(QString fileName READ fileName NOTIFY sourceChanged)
    Q_PROPERTY(QString sourcePath READ sourcePath NOTIFY sourceChanged)
    Q_PROPERTY(int totalRequestCount READ totalRequestCount NOTIFY summaryChanged)
    Q_PROPERTY(int visibleRequestCount READ visibleRequestCount NOTIFY countChanged)
    Q_PROPERTY(int errorCount READ errorCount NOTIFY summaryChanged)
    Q_PROPERTY(double totalDurationMs READ totalDurationMs NOTIFY summaryChanged)
    Q_PROPERTY(qlonglong totalTransferredBytes READ totalTransferredBytes NOTIFY summaryChanged)
    Q_PROPERTY(bool truncated READ truncated NOTIFY summaryChanged)
    Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY filterChanged)
    Q_PROPERTY(bool rawResponseLoaded READ rawResponseLoaded NOTIFY rawResponseChanged)
    Q_PROPERTY(bool rawResponseLoading READ rawResponseLoading NOTIFY rawResponseLoadingChanged)
    Q_PROPERTY(QString rawResponseError READ rawResponseError NOTIFY rawResponseErrorChanged)
    Q_PROPERTY(QString rawResponseText READ rawResponseText NOTIFY rawResponseChanged)
    Q_PROPERTY(bool rawResponseTruncated READ rawResponseTruncated NOTIFY rawResponseChanged)
    Q_PROPERTY(bool rawResponseBinary READ rawResponseBinary NOTIFY rawResponseChanged)
    Q_PROPERTY(bool rawResponseDownloadAvailable READ rawResponseDownloadAvailable
                   NOTIFY rawResponseChanged)
    Q_PROPERTY(QString rawResponseSuggestedFileName READ rawResponseSuggestedFileName
                   NOTIFY rawResponseChanged)
    Q_PROPERTY(bool rawResponseCaptureTruncated READ rawResponseCaptureTruncated
                   NOTIFY rawResponseChanged)
    Q_PROPERTY(int sortColumn READ sortColumn NOTIFY sortChanged)
    Q_PROPERTY(Qt::SortOrder sortOrder READ sortOrder NOTIFY sortChanged)

public:
    enum Role {
        MethodRole = Qt::UserRole + 1,
        UrlRole,
        HostRole,
        StatusRole,
        StatusTextRole,
        MimeTypeRole,
        TransferSizeRole,
        DurationMsRole,
        StartedDateTimeRole,
        StartedOffsetMsRole,
        WaterfallStartRatioRole,
        WaterfallWidthRatioRole,
        RequestHeadersRole,
        ResponseHeadersRole,
        TimingsRole,
        FailedRole,
    };
    Q_ENUM(Role)

    enum SortColumn {
        TimestampColumn = 0,
        StatusColumn,
        MethodColumn,
        UrlColumn,
        MimeTypeColumn,
        TransferSizeColumn,
        DurationColumn,
        WaterfallColumn,
        SortColumnCount,
    };
    Q_ENUM(SortColumn)

    explicit HarReviewModel(QObject *parent = nullptr);
    ~HarReviewModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool loaded() const;
    bool loading() const;
    QString errorString() const;
    QString fileName() const;
    QString sourcePath() const;
    int totalRequestCount() const;
    int visibleRequestCount() const;
    int errorCount() const;
    double totalDurationMs() const;
    qlonglong totalTransferredBytes() const;
    bool truncated() const;
    QString filter() const;
    void setFilter(const QString &filter);
    bool rawResponseLoaded() const;
    bool rawResponseLoading() const;
    QString rawResponseError() const;
    QString rawResponseText() const;
    bool rawResponseTruncated() const;
    bool rawResponseBinary() const;
    bool rawResponseDownloadAvailable() const;
    QString rawResponseSuggestedFileName() const;
    bool rawResponseCaptureTruncated() const;
    int sortColumn() const;
    Qt::SortOrder sortOrder() const;

    // The row's values under the role names; an empty map for a row that is
    // not visible.
    Q_INVOKABLE QVariantMap get(int row) const;
    Q_INVOKABLE void loadRawResponse(int visibleRow);
    Q_INVOKABLE void clearRawResponse();
    // The same column again reverses the order; a new column sorts ascending.
    Q_INVOKABLE void sortByColumn(int column);

    // Drops the file and every row (the end of a review).
    void clear();

signals:
    void loadedChanged();
    void loadingChanged();
    void errorStringChanged();
    void sourceChanged();
    void summaryChanged();
    void countChanged();
    void filterChanged();
    void rawResponseChanged();
    void rawResponseLoadingChanged();
    void rawResponseErrorChanged();
    void sortChanged();

private:
    void setRawResponseError(const QString &error);

    QString m_sourcePath;
    QString m_errorString;
    QString m_filter;
    QString m_rawResponseError;
    int m_sortColumn = TimestampColumn;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    bool m_loaded = false;
    bool m_loading = false;
};
