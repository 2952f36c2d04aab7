#include "foundation/timestamp.h"
#include "foundation/uniquestamp.h"

#include <QDateTime>
#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTest>
#include <QThread>

#include <memory>
#include <vector>

namespace {

constexpr int BackToBack = 2000;

// Well-formed: the prefix, a raw UTC stamp of a real instant and "UTC".
QDateTime instantOf(const QString &prefix, const QString &id)
{
    const QRegularExpression form(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(prefix) + QStringLiteral("[0-9]{8}-[0-9]{9}UTC")));
    return form.match(id).hasMatch() ? TimeStamp::FromFileName(prefix, id) : QDateTime();
}

// The ids requested back to back, checked well-formed and strictly
// increasing; empty at the first that is not.
QStringList requestIncreasing(const QString &prefix, int count)
{
    QStringList ids;
    QDateTime previous;
    for (int i = 0; i < count; ++i) {
        const QString id = UniqueStamp::ForFileName(prefix);
        const QDateTime instant = instantOf(prefix, id);
        if (!instant.isValid() || (previous.isValid() && instant <= previous))
            return {};
        previous = instant;
        ids << id;
    }
    return ids;
}

} // namespace

class TestUniqueStamp : public QObject
{
    Q_OBJECT

private slots:
    void backToBackIdsDiffer_data();
    void backToBackIdsDiffer();
    void threadsNeverShareAnId();
};

void TestUniqueStamp::backToBackIdsDiffer_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::newRow("evidence") << QStringLiteral("E-");
    QTest::newRow("case") << QStringLiteral("C-");
    QTest::newRow("no prefix") << QString();
}

// Far more ids than milliseconds pass: each moves on to the next free one,
// and none lies before the moment it was asked for.
void TestUniqueStamp::backToBackIdsDiffer()
{
    QFETCH(QString, prefix);
    const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-1);

    const QStringList ids = requestIncreasing(prefix, BackToBack);

    QCOMPARE(ids.size(), BackToBack);
    QVERIFY(instantOf(prefix, ids.constFirst()) >= before);
    QCOMPARE(TimeStamp::ForFileName(prefix, TimeStamp::RawUTC(instantOf(prefix, ids.constLast()))),
             ids.constLast());
}

void TestUniqueStamp::threadsNeverShareAnId()
{
    const QString prefix = QStringLiteral("E-");
    constexpr int Threads = 4;
    std::vector<QStringList> taken(Threads);
    std::vector<std::unique_ptr<QThread>> threads;
    for (int i = 0; i < Threads; ++i) {
        threads.emplace_back(QThread::create(
            [&taken, i, prefix] { taken[size_t(i)] = requestIncreasing(prefix, BackToBack); }));
    }
    for (const auto &thread : threads)
        thread->start();
    for (const auto &thread : threads)
        QVERIFY(thread->wait(60000));

    QSet<QString> distinct;
    for (const QStringList &ids : taken) {
        QCOMPARE(ids.size(), BackToBack);
        for (const QString &id : ids)
            distinct.insert(id);
    }
    QCOMPARE(distinct.size(), Threads * BackToBack);
}

QTEST_GUILESS_MAIN(TestUniqueStamp)

#include "tst_uniquestamp.moc"
