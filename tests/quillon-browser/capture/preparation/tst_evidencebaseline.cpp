/*
 * Looks up one side in a baseline built from a list of side names and compares the URL, title and
 * agent found for it. Each data row gives the recorded sides, the side asked for and the three
 * expected texts.
 */
#include "capture/preparation/evidencebaseline.h"

#include <QTest>

// What a baseline gives for each side: the recorded values, nothing for a side
// without entry, and the fallback URL as the left URL of an acquisition that
// records no page.
class tst_EvidenceBaseline : public QObject
{
    Q_OBJECT

private slots:
    void sideValues_data();
    void sideValues();
};

namespace {
// Derives the texts from the side's name, so "left" gives "left title" and a lookup that returned
// the other entry would show in the comparison. The view stays empty, as these lookups need no
// page.
BaselineSide entry(const QString &side)
{
    return {side, QUrl(QStringLiteral("https://%1.example/page").arg(side)),
            QStringLiteral("%1 title").arg(side), QStringLiteral("%1 agent").arg(side), {}};
}
} // namespace

void tst_EvidenceBaseline::sideValues_data()
{
    QTest::addColumn<QStringList>("sides");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("agent");
    const QString left = QStringLiteral("left");
    const QString right = QStringLiteral("right");
    QTest::newRow("left recorded") << QStringList{left, right} << left
                                   << "https://left.example/page" << "left title" << "left agent";
    QTest::newRow("right recorded") << QStringList{left, right} << right
                                    << "https://right.example/page" << "right title"
                                    << "right agent";
    QTest::newRow("left of a split-only capture")
        << QStringList{right} << left << "device-7" << "" << "";
    QTest::newRow("left without any side") << QStringList{} << left << "device-7" << "" << "";
    QTest::newRow("right without entry") << QStringList{left} << right << "" << "" << "";
    // Names match by exact case: "Left" finds neither the "left" entry nor the fallback.
    QTest::newRow("unknown side") << QStringList{left, right} << "Left" << "" << "" << "";
}

void tst_EvidenceBaseline::sideValues()
{
    QFETCH(QStringList, sides);
    QFETCH(QString, asked);
    QFETCH(QString, url);
    QFETCH(QString, title);
    QFETCH(QString, agent);
    EvidenceBaseline baseline;
    // Set in each row, so the rows expecting an empty URL also show that the fallback isn't handed
    // to them.
    baseline.fallbackUrl = QStringLiteral("device-7");
    for (const QString &side : sides)
        baseline.sides.append(entry(side));

    QCOMPARE(baseline.urlFor(asked), url);
    QCOMPARE(baseline.titleFor(asked), title);
    QCOMPARE(baseline.userAgentFor(asked), agent);
}

QTEST_GUILESS_MAIN(tst_EvidenceBaseline)
#include "tst_evidencebaseline.moc"
