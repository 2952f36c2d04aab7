/*
 * Drives HarReviewModel without loading any HAR file, to fix what an empty model reports and how
 * filter, sort, raw response and clear behave on it. State is read through the C++ getters and, in
 * places, through properties and invokeMethod, which reach the model by name as QML does. Signal
 * spies count the notifications, because a view depends on getting one per real change and none
 * for a call that changes nothing. Each test function builds a model of its own, so no state
 * passes from one to the next.
 */
#include "har/harreviewmodel.h"

#include <QSignalSpy>
#include <QTest>

// The HAR review model as the review finds it before any HAR is read, and the
// list operations that work on it already: filter, sort, raw response, clear.
class tst_HarReviewModel : public QObject
{
    Q_OBJECT

private slots:
    void constructedModelIsEmpty();
    void getOfAnyRowIsEmpty_data();
    void getOfAnyRowIsEmpty();
    void rolesHaveTheirNamesAndValues_data();
    void rolesHaveTheirNamesAndValues();
    void filterIsStoredOnceSanitised_data();
    void filterIsStoredOnceSanitised();
    void sortTogglesOnTheSameColumn();
    void rawResponseNeedsALoadedFile();
    void clearForgetsTheFilter();
};

void tst_HarReviewModel::constructedModelIsEmpty()
{
    // Being const, the model can only be asked through const getters, so reading the state cannot
    // be what sets it up.
    const HarReviewModel model;
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.loaded());
    QVERIFY(!model.loading());
    QVERIFY(model.errorString().isEmpty());
    QVERIFY(model.fileName().isEmpty());
    QVERIFY(model.sourcePath().isEmpty());
    QVERIFY(model.filter().isEmpty());
    QCOMPARE(model.totalRequestCount(), 0);
    QCOMPARE(model.visibleRequestCount(), 0);
    QCOMPARE(model.errorCount(), 0);
    QCOMPARE(model.totalDurationMs(), 0.0);
    QCOMPARE(model.totalTransferredBytes(), 0);
    QVERIFY(!model.truncated());
    // The starting sort is by timestamp, ascending. The sort test depends on this, since its first
    // call names the same column and therefore flips the order.
    QCOMPARE(model.sortColumn(), int(HarReviewModel::TimestampColumn));
    QCOMPARE(model.sortOrder(), Qt::AscendingOrder);
    QVERIFY(!model.rawResponseLoaded());
    QVERIFY(!model.rawResponseLoading());
    QVERIFY(model.rawResponseError().isEmpty());
    QVERIFY(model.rawResponseText().isEmpty());
    QVERIFY(!model.rawResponseTruncated());
    QVERIFY(!model.rawResponseBinary());
    QVERIFY(!model.rawResponseDownloadAvailable());
    QVERIFY(model.rawResponseSuggestedFileName().isEmpty());
    QVERIFY(!model.rawResponseCaptureTruncated());
    // QML reads the same through the properties.
    QCOMPARE(model.property("loaded"), QVariant(false));
    QCOMPARE(model.property("sourcePath"), QVariant(QString()));
    // The property carries the enum itself, so it is taken out as Qt::SortOrder before the
    // comparison.
    QCOMPARE(model.property("sortOrder").value<Qt::SortOrder>(), Qt::AscendingOrder);
}

void tst_HarReviewModel::getOfAnyRowIsEmpty_data()
{
    QTest::addColumn<int>("row");
    QTest::newRow("first") << 0;
    QTest::newRow("second") << 1;
    // A negative row and a row far past the end must give an empty map, just like row 0 of a model
    // without rows.
    QTest::newRow("negative") << -1;
    QTest::newRow("far") << 100000;
}

void tst_HarReviewModel::getOfAnyRowIsEmpty()
{
    QFETCH(int, row);
    const HarReviewModel model;
    QVERIFY(model.get(row).isEmpty());
    QVariantMap fromQml;
    // invokeMethod finds a method only if it is known to the meta-object system, so this fails if
    // get() can no longer be called from QML. It takes a non-const QObject pointer, hence the
    // cast; get() itself was just called on the const model.
    QVERIFY(QMetaObject::invokeMethod(const_cast<HarReviewModel *>(&model), "get",
                                      Q_RETURN_ARG(QVariantMap, fromQml), Q_ARG(int, row)));
    QVERIFY(fromQml.isEmpty());
}

void tst_HarReviewModel::rolesHaveTheirNamesAndValues_data()
{
    QTest::addColumn<int>("role");
    QTest::addColumn<int>("value");
    QTest::addColumn<QByteArray>("name");
    // The numbers start one above Qt::UserRole, which is 256, and run without a gap to 272. They
    // are written out so that inserting or moving a role fails here, where a comparison of the
    // enum with itself would not notice.
    QTest::newRow("method") << int(HarReviewModel::MethodRole) << 257 << QByteArray("method");
    QTest::newRow("url") << int(HarReviewModel::UrlRole) << 258 << QByteArray("url");
    QTest::newRow("host") << int(HarReviewModel::HostRole) << 259 << QByteArray("host");
    QTest::newRow("status") << int(HarReviewModel::StatusRole) << 260 << QByteArray("status");
    QTest::newRow("statusText") << int(HarReviewModel::StatusTextRole) << 261
                                << QByteArray("statusText");
    QTest::newRow("mimeType") << int(HarReviewModel::MimeTypeRole) << 262
                              << QByteArray("mimeType");
    QTest::newRow("transferSize") << int(HarReviewModel::TransferSizeRole) << 263
                                  << QByteArray("transferSize");
    QTest::newRow("durationMs") << int(HarReviewModel::DurationMsRole) << 264
                                << QByteArray("durationMs");
    QTest::newRow("startedDateTime") << int(HarReviewModel::StartedDateTimeRole) << 265
                                     << QByteArray("startedDateTime");
    QTest::newRow("startedOffsetMs") << int(HarReviewModel::StartedOffsetMsRole) << 266
                                     << QByteArray("startedOffsetMs");
    QTest::newRow("waterfallStartRatio") << int(HarReviewModel::WaterfallStartRatioRole) << 267
                                         << QByteArray("waterfallStartRatio");
    QTest::newRow("waterfallWidthRatio") << int(HarReviewModel::WaterfallWidthRatioRole) << 268
                                         << QByteArray("waterfallWidthRatio");
    QTest::newRow("requestHeaders") << int(HarReviewModel::RequestHeadersRole) << 269
                                    << QByteArray("requestHeaders");
    QTest::newRow("responseHeaders") << int(HarReviewModel::ResponseHeadersRole) << 270
                                     << QByteArray("responseHeaders");
    QTest::newRow("timings") << int(HarReviewModel::TimingsRole) << 271 << QByteArray("timings");
    QTest::newRow("failed") << int(HarReviewModel::FailedRole) << 272 << QByteArray("failed");
}

void tst_HarReviewModel::rolesHaveTheirNamesAndValues()
{
    QFETCH(int, role);
    QFETCH(int, value);
    QFETCH(QByteArray, name);
    const HarReviewModel model;
    QCOMPARE(role, value);
    QCOMPARE(model.roleNames().value(role), name);
    // 257 to 272 makes 16 roles. The size check catches a role that was added to the model without
    // a row above, and also any built-in Qt role mixed into the names.
    QCOMPARE(model.roleNames().size(), 16);
}

void tst_HarReviewModel::filterIsStoredOnceSanitised_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("stored");
    QTest::newRow("plain") << "POST" << "POST";
    // Tab, line feed and DEL (0x7f) each become one U+FFFD, so the text keeps its length and the
    // other characters keep their places.
    QTest::newRow("control characters")
        << QStringLiteral("a\tb\nc") + QChar(0x7f) << QStringLiteral("a\uFFFDb\uFFFDc\uFFFD");
    QTest::newRow("at the limit") << QString(1024, QLatin1Char('x'))
                                  << QString(1024, QLatin1Char('x'));
    // The limit of 1024 includes the ellipsis: 1025 characters are cut to 1023 plus U+2026, which
    // makes 1024 again. Exactly 1024 characters stay whole, as the row before shows.
    QTest::newRow("over the limit") << QString(1025, QLatin1Char('x'))
                                    << QString(1023, QLatin1Char('x')) + QChar(0x2026);
}

void tst_HarReviewModel::filterIsStoredOnceSanitised()
{
    QFETCH(QString, written);
    QFETCH(QString, stored);
    HarReviewModel model;
    // The spies are attached before the first write. Every row has a non-empty filter, which
    // differs from the empty one of a new model, so exactly one signal of each kind is due.
    QSignalSpy filterChanged(&model, &HarReviewModel::filterChanged);
    QSignalSpy countChanged(&model, &HarReviewModel::countChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    // setProperty returns false if the property is not declared or cannot take the value, so this
    // covers the way QML assigns the filter.
    QVERIFY(model.setProperty("filter", written));
    QCOMPARE(model.filter(), stored);
    QCOMPARE(filterChanged.size(), 1);
    QCOMPARE(countChanged.size(), 1);
    QCOMPARE(reset.size(), 1);

    // The unsanitised text is written again. It must be sanitised before it is compared with the
    // stored filter; otherwise "a\tb\nc" would differ from its stored form every time and signal a
    // change that did not happen.
    model.setFilter(written);
    QCOMPARE(filterChanged.size(), 1);
    QCOMPARE(countChanged.size(), 1);
}

void tst_HarReviewModel::sortTogglesOnTheSameColumn()
{
    HarReviewModel model;
    QSignalSpy sortChanged(&model, &HarReviewModel::sortChanged);

    model.sortByColumn(HarReviewModel::TimestampColumn);
    QCOMPARE(model.sortOrder(), Qt::DescendingOrder);
    model.sortByColumn(HarReviewModel::TimestampColumn);
    QCOMPARE(model.sortOrder(), Qt::AscendingOrder);
    // The state has gone from ascending to descending and back, and now moves to the duration
    // column in ascending order. That makes three changes and three signals.
    model.sortByColumn(HarReviewModel::DurationColumn);
    QCOMPARE(model.sortColumn(), int(HarReviewModel::DurationColumn));
    QCOMPARE(model.sortOrder(), Qt::AscendingOrder);
    QCOMPARE(sortChanged.size(), 3);

    // SortColumnCount is one past the last valid column and -1 lies before the first. Both must be
    // ignored: same column, no fourth signal.
    model.sortByColumn(HarReviewModel::SortColumnCount);
    model.sortByColumn(-1);
    QCOMPARE(model.sortColumn(), int(HarReviewModel::DurationColumn));
    QCOMPARE(sortChanged.size(), 3);
}

void tst_HarReviewModel::rawResponseNeedsALoadedFile()
{
    HarReviewModel model;
    QSignalSpy errorChanged(&model, &HarReviewModel::rawResponseErrorChanged);

    // The model lives in the calling thread, so invokeMethod runs the call directly and the
    // message can be checked on the next line without an event loop.
    QVERIFY(QMetaObject::invokeMethod(&model, "loadRawResponse", Q_ARG(int, 0)));
    QCOMPARE(model.rawResponseError(),
             QStringLiteral("HAR response data is not available until the HAR file is loaded."));
    // A refused request must not leave the model in the loading state, as there is no later result
    // that would end it.
    QVERIFY(!model.rawResponseLoading());
    QVERIFY(!model.rawResponseLoaded());
    QCOMPARE(errorChanged.size(), 1);

    QVERIFY(QMetaObject::invokeMethod(&model, "clearRawResponse"));
    QVERIFY(model.rawResponseError().isEmpty());
    // Clearing the message is a change as well, so it gets the second signal.
    QCOMPARE(errorChanged.size(), 2);

    // A new sort or filter clears the message of the last selection.
    model.loadRawResponse(3);
    model.sortByColumn(HarReviewModel::StatusColumn);
    QVERIFY(model.rawResponseError().isEmpty());
}

void tst_HarReviewModel::clearForgetsTheFilter()
{
    HarReviewModel model;
    model.setFilter(QStringLiteral("404"));
    // Fails for want of a file and leaves an error message, which gives clear() something to
    // remove besides the filter.
    model.loadRawResponse(0);
    // Attached only after the filter was set, so the spy counts what clear() emits and not the
    // change made above.
    QSignalSpy filterChanged(&model, &HarReviewModel::filterChanged);
    QSignalSpy sourceChanged(&model, &HarReviewModel::sourceChanged);
    QSignalSpy loadedChanged(&model, &HarReviewModel::loadedChanged);

    model.clear();
    QVERIFY(model.filter().isEmpty());
    QVERIFY(model.rawResponseError().isEmpty());
    QCOMPARE(filterChanged.size(), 1);
    // Nothing was loaded: the source and loaded state did not change.
    QCOMPARE(sourceChanged.size(), 0);
    QCOMPARE(loadedChanged.size(), 0);
    QCOMPARE(model.rowCount(), 0);
}

QTEST_GUILESS_MAIN(tst_HarReviewModel)
#include "tst_harreviewmodel.moc"
