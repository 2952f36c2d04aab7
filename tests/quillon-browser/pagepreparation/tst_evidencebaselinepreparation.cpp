#include "pagepreparation/evidencebaselinepreparation.h"

#include <QRect>
#include <QSignalSpy>
#include <QSize>
#include <QTest>

// The program's baseline preparation of this build: it never yields a
// baseline, and its completion runs exactly once, whether it fails by itself
// or is cancelled first.
class tst_EvidenceBaselinePreparation : public QObject
{
    Q_OBJECT

private slots:
    void failsOnTheNextTurn();
    void cancelCompletesOnceWithItsReason();

private:
    EvidenceBaselinePreparation *start();

    QList<QPair<bool, QString>> m_completions; // baseline present, reason
};

EvidenceBaselinePreparation *tst_EvidenceBaselinePreparation::start()
{
    m_completions.clear();
    QTest::ignoreMessage(QtWarningMsg,
                         "Evidence baseline preparation is not available in this build");
    EvidenceBaseline request;
    request.evidenceId = QStringLiteral("E-20260101-000000000UTC");
    return EvidenceBaselinePreparation::start(
        this, request, nullptr, QRect(), QSize(), {}, [] { return true; },
        [](QImage &, const EvidenceBaseline &) { return true; },
        [this](QSharedPointer<const EvidenceBaseline> baseline, const QString &reason) {
            m_completions.append({!baseline.isNull(), reason});
        },
        0, {}, 30000);
}

void tst_EvidenceBaselinePreparation::failsOnTheNextTurn()
{
    QSignalSpy destroyed(start(), &QObject::destroyed);
    QVERIFY(m_completions.isEmpty());
    QVERIFY(destroyed.wait(10000));
    QCOMPARE(m_completions.size(), 1);
    QCOMPARE(m_completions.first(), qMakePair(false, QStringLiteral("baseline_unavailable")));
}

void tst_EvidenceBaselinePreparation::cancelCompletesOnceWithItsReason()
{
    EvidenceBaselinePreparation *preparation = start();
    QSignalSpy destroyed(preparation, &QObject::destroyed);
    preparation->cancel(QStringLiteral("session_ending"));
    QCOMPARE(m_completions.size(), 1);
    preparation->cancel(QStringLiteral("capture_cancelled"));
    // Its own failure on the next turn finds it already ended.
    QVERIFY(destroyed.wait(10000));
    QCOMPARE(m_completions,
             (QList<QPair<bool, QString>>{{false, QStringLiteral("session_ending")}}));
}

QTEST_GUILESS_MAIN(tst_EvidenceBaselinePreparation)
#include "tst_evidencebaselinepreparation.moc"
