#include "controller/selection.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

// The selection's rows and objects stay of one piece: an acquisition only
// with its case, evidence only with its acquisition, and each part announced
// when it changes, or when the one choosing it says it is complete.
class TestSelection : public QObject
{
    Q_OBJECT

private slots:
    void choicesLetGoOfWhatLiesBelow_data();
    void choicesLetGoOfWhatLiesBelow();
    void choicesWaitForTheirAnnouncement();
    void clearEndsEveryPartButTheAcquisitionRow();
    void forgetLetsGoOfTheChosenAcquisitionOnly();
    void deletedObjectsAreNoLongerChosen();
};

namespace {

// One of everything, chosen from the case down, on the rows 2 and 3.
struct Chosen
{
    Case caseItem;
    Acquisition acquisition;
    Evidence evidence;
    Selection selection;

    Chosen()
    {
        selection.setCaseRow(2);
        selection.chooseCase(&caseItem);
        selection.setAcquisitionRow(3);
        selection.chooseAcquisition(&acquisition);
        selection.chooseEvidence(&evidence, QStringLiteral("seen at 10:00"), QString());
    }
};

// The parts still chosen, as letters: c(ase), a(cquisition), e(vidence),
// t (comment text); then both rows.
QString shape(const Selection &selection)
{
    QString parts;
    if (selection.caseItem())
        parts += QLatin1Char('c');
    if (selection.acquisition())
        parts += QLatin1Char('a');
    if (selection.evidence())
        parts += QLatin1Char('e');
    if (!selection.evidenceComment().isEmpty())
        parts += QLatin1Char('t');
    return QStringLiteral("%1 %2/%3").arg(parts).arg(selection.caseRow()).arg(
        selection.acquisitionRow());
}

} // namespace

void TestSelection::choicesLetGoOfWhatLiesBelow_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("left");

    QTest::newRow("nothing more") << QString() << QStringLiteral("caet 2/3");
    QTest::newRow("another case") << QStringLiteral("case") << QStringLiteral("c 2/-1");
    QTest::newRow("no case") << QStringLiteral("no case") << QStringLiteral(" 2/-1");
    QTest::newRow("another acquisition") << QStringLiteral("acquisition")
                                         << QStringLiteral("ca 2/3");
    QTest::newRow("evidence dropped") << QStringLiteral("drop") << QStringLiteral("ca 2/3");
    QTest::newRow("evidence without a comment")
        << QStringLiteral("evidence") << QStringLiteral("cae 2/3");
}

void TestSelection::choicesLetGoOfWhatLiesBelow()
{
    QFETCH(QString, choice);
    QFETCH(QString, left);
    Chosen chosen;
    Case otherCase;
    Acquisition otherAcquisition;
    Evidence otherEvidence;
    if (choice == QLatin1String("case"))
        chosen.selection.chooseCase(&otherCase);
    else if (choice == QLatin1String("no case"))
        chosen.selection.chooseCase(nullptr);
    else if (choice == QLatin1String("acquisition"))
        chosen.selection.chooseAcquisition(&otherAcquisition);
    else if (choice == QLatin1String("drop"))
        chosen.selection.dropEvidence();
    else if (choice == QLatin1String("evidence"))
        chosen.selection.chooseEvidence(&otherEvidence, QString(), QString());
    QCOMPARE(shape(chosen.selection), left);
}

// The window reads a case once its tables are filled: choosing it announces
// only what was let go of below it.
void TestSelection::choicesWaitForTheirAnnouncement()
{
    Chosen chosen;
    QSignalSpy caseChanged(&chosen.selection, &Selection::caseChanged);
    QSignalSpy acquisitionChanged(&chosen.selection, &Selection::acquisitionChanged);
    QSignalSpy evidenceChanged(&chosen.selection, &Selection::evidenceChanged);
    QSignalSpy commentChanged(&chosen.selection, &Selection::evidenceCommentChanged);
    QSignalSpy acquisitionRowChanged(&chosen.selection, &Selection::acquisitionRowChanged);

    Case other;
    chosen.selection.chooseCase(&other);
    QCOMPARE(caseChanged.count(), 0);
    QCOMPARE(acquisitionChanged.count(), 1);
    QCOMPARE(evidenceChanged.count(), 1);
    QCOMPARE(commentChanged.count(), 1);
    QCOMPARE(acquisitionRowChanged.count(), 1);
    chosen.selection.announceCase();
    QCOMPARE(caseChanged.count(), 1);

    // Rows signal only when they change; the comment only when either text does.
    chosen.selection.setAcquisitionRow(-1);
    chosen.selection.dropEvidence();
    QCOMPARE(acquisitionRowChanged.count(), 1);
    QCOMPARE(commentChanged.count(), 1);
    QCOMPARE(evidenceChanged.count(), 2);
}

// What a load of the data folder leaves: the acquisition row is the
// window's, which moves it with its own table.
void TestSelection::clearEndsEveryPartButTheAcquisitionRow()
{
    Chosen chosen;
    QSignalSpy caseRowChanged(&chosen.selection, &Selection::caseRowChanged);
    QSignalSpy acquisitionRowChanged(&chosen.selection, &Selection::acquisitionRowChanged);
    QSignalSpy caseChanged(&chosen.selection, &Selection::caseChanged);
    chosen.selection.clear();
    QCOMPARE(shape(chosen.selection), QStringLiteral(" -1/3"));
    QCOMPARE(caseRowChanged.count(), 1);
    QCOMPARE(acquisitionRowChanged.count(), 1);
    QCOMPARE(caseChanged.count(), 1);
    QCOMPARE(chosen.selection.evidenceCommentError(), QString());
}

void TestSelection::forgetLetsGoOfTheChosenAcquisitionOnly()
{
    Chosen chosen;
    QSignalSpy acquisitionChanged(&chosen.selection, &Selection::acquisitionChanged);
    Acquisition other;
    chosen.selection.forget(&other);
    chosen.selection.forget(nullptr);
    QCOMPARE(acquisitionChanged.count(), 0);
    QCOMPARE(chosen.selection.acquisition(), &chosen.acquisition);
    chosen.selection.forget(&chosen.acquisition);
    QCOMPARE(acquisitionChanged.count(), 1);
    QCOMPARE(chosen.selection.acquisition(), nullptr);
}

// A case or acquisition removed from the tables and deleted is not read
// through a dangling selection.
void TestSelection::deletedObjectsAreNoLongerChosen()
{
    Selection selection;
    auto caseItem = std::make_unique<Case>();
    auto acquisition = std::make_unique<Acquisition>();
    selection.chooseCase(caseItem.get());
    selection.chooseAcquisition(acquisition.get());
    acquisition.reset();
    QCOMPARE(selection.acquisition(), nullptr);
    caseItem.reset();
    QCOMPARE(selection.caseItem(), nullptr);
}

QTEST_GUILESS_MAIN(TestSelection)
#include "tst_selection.moc"
