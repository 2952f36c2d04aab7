#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <memory>
#include <optional>

template <typename T>
class QFutureWatcher;

// The list model behind the HAR tab of the evidence review: one row per
// request of the application HAR, with summary figures, a text filter, a sort
// and the raw response of a selected row. The file is read on the thread pool
// by the streaming reader; a newer load or a clear supersedes a running one.
// The list side lives in harreviewmodel.cpp, the raw response side in
// harreviewmodelraw.cpp.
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

    // What the list knows of a response body before reading it.
    struct RawBodyDescriptor
    {
        QString encoding;
        QString captureState;
        QString truncationReason;
        qint64 omittedBytes = 0;
        bool hasContent = false;
        bool hasText = false;
        bool capturedPrefix = false; // the HAR holds only a prefix of the body
    };

    struct Row
    {
        int index = -1; // position in "entries"
        QString method;
        QString url;
        QString host;
        QString statusText;
        QString mimeType;
        QString startedDateTime;
        int status = 0;
        qint64 transferSize = -1;
        double durationMs = 0;
        qint64 startedMs = 0;
        double startedOffsetMs = 0;
        double waterfallStartRatio = 0;
        double waterfallWidthRatio = 0;
        QString requestHeaders;
        QString responseHeaders;
        QString timings;
        bool failed = false;
        RawBodyDescriptor body;
    };

    // What one load produces on the thread pool.
    struct ParseResult
    {
        QList<Row> rows;
        QString error;
        int errorCount = 0;
        double totalDurationMs = 0;
        qint64 totalTransferredBytes = 0;
        bool truncated = false;
        QByteArray fingerprint;
    };

    // What one raw response preview produces on the thread pool.
    struct RawResponseResult
    {
        QString text;
        QString error;
        QString suggestedFileName;
        QString truncationReason;
        qint64 omittedBytes = 0;
        int entryIndex = -1; // position in "entries" when downloadable
        bool truncated = false;
        bool binary = false;
        bool downloadAvailable = false;
        bool captureTruncated = false;
    };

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
    Q_INVOKABLE void loadRawResponse(int row);
    Q_INVOKABLE void clearRawResponse();
    // The same column again reverses the order; a new column sorts ascending.
    Q_INVOKABLE void sortByColumn(int column);

    // Starts reading the HAR at path; the rows appear when it is done.
    void load(const QString &path);
    // Drops the file and every row (the end of a review).
    void clear();
    // SHA-256 of the file as loaded; empty before a successful load.
    QByteArray fingerprint() const;

    // Read by the controller for its partial-response warning.
    QString rawResponseTruncationReason() const;
    qint64 rawResponseOmittedBytes() const;
    // Writes the original bytes of the selected body to path, committed only
    // when complete. Main thread; blocks for one pass over the HAR.
    bool saveRawResponse(int visibleRow, const QString &path, QString *error);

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
    // ---- List side (harreviewmodel.cpp, harreviewparse.cpp) ----
    void resetRows();
    void rebuildVisible();
    void sortVisible();
    void applyParseResult(QFutureWatcher<ParseResult> *watcher, quint64 generation);
    const Row *visibleRowAt(int visibleRow) const;
    void startParse(quint64 generation);
    void cancelParse();
    void setSource(const QString &sourcePath);
    void setLoaded(bool loaded);
    void setLoading(bool loading);
    void setErrorString(const QString &error);

    QList<Row> m_rows;
    QList<int> m_visible; // indexes into m_rows, in display order
    QString m_sourcePath;
    QString m_errorString;
    QString m_filter;
    QByteArray m_fingerprint;
    int m_errorCount = 0;
    double m_totalDurationMs = 0;
    qint64 m_totalTransferredBytes = 0;
    bool m_truncated = false;
    int m_sortColumn = TimestampColumn;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    bool m_loaded = false;
    bool m_loading = false;
    quint64 m_loadGeneration = 0;
    std::shared_ptr<std::atomic<bool>> m_parseCancel;

    // ---- Raw response side (harreviewmodelraw.cpp) ----
    struct PendingRawLoad
    {
        QString path;
        QByteArray fingerprint;
        int entryIndex = -1;
        QString url;
        QString mimeType;
        RawBodyDescriptor descriptor;
        quint64 generation = 0;
        quint64 serial = 0;
    };
    void startRawResponseLoad(const QString &path, int entryIndex, const QByteArray &fingerprint,
                              const QString &url, const QString &mimeType,
                              const RawBodyDescriptor &descriptor, quint64 generation,
                              quint64 serial);
    void finishRawResponseLoad(QFutureWatcher<RawResponseResult> *watcher, quint64 generation,
                               quint64 serial);
    void applyRawResponseResult(const RawResponseResult &result, quint64 generation,
                                quint64 serial);
    // Back to nothing selected; true when anything was set (one signal).
    bool resetRawState();
    void setRawResponseError(const QString &error);
    void setRawResponseLoading(bool loading);

    bool m_rawLoaded = false;
    bool m_rawLoading = false;
    QString m_rawResponseError;
    QString m_rawText;
    bool m_rawTruncated = false;
    bool m_rawBinary = false;
    bool m_rawDownloadAvailable = false;
    QString m_rawSuggestedFileName;
    bool m_rawCaptureTruncated = false;
    QString m_rawTruncationReason;
    qint64 m_rawOmittedBytes = 0;
    int m_rawEntryIndex = -1;
    quint64 m_rawRequestSerial = 0;
    bool m_rawLoadRunning = false;
    std::optional<PendingRawLoad> m_pendingRawLoad;
    std::shared_ptr<std::atomic<bool>> m_rawCancel;
};
