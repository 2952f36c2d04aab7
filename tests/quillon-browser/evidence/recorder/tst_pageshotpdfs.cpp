#include "evidence/recorder/acquisitionevidence.h"
#include "evidence/recorder/finalizationrun.h"
#include "evidence/recorder/pageshotpdfs.h"

#include "controller/quillon.h"
#include "custody/eventlist/eventmodel.h"

#include "database/event.h"
#include "session/storage.h"

#include "custodyrows.h"
#include "enginetestsupport.h"
#include "evidencesession.h"
#include "logcapture.h"
#include "quillonfixture.h"
#include "sqlite3program.h"
#include "testfiles.h"

#include <QColor>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <memory>
#include <tuple>

// The A4 PDFs of a page-shot evidence, made from its page-shot strips with
// the real recorder, controller, chain of custody and acquisition database,
// and read back with poppler's tools and sqlite3.
class tst_PageshotPdfs : public QObject
{
    Q_OBJECT

private slots:
    void bindsPageshotsIntoA4Pdfs();
    void leavesNothingToDo_data();
    void leavesNothingToDo();
    void refusesUnsafeOutputs_data();
    void refusesUnsafeOutputs();
    void stopsAtRefusedEvent_data();
    void stopsAtRefusedEvent();
};

namespace {

const QString EvidenceId = QStringLiteral("E-20261217-091500000UTC");
const QString EarlierEvidenceId = QStringLiteral("E-20261217-091000000UTC");
const QString PageUrl = QStringLiteral("http://127.0.0.21/long-page");
const QString StopText = QStringLiteral(
    "Evidence finalization stopped because the pageshot PDF summary event could not be "
    "persisted. Existing evidence artifacts were preserved.");
constexpr int StripWidth = 595; // A4's width in points: one pixel row is one point
constexpr int A4Height = 842;

// Varying heights: whichever strips share a PDF of 50 or 20, their total ends
// far from a page boundary.
int stripHeight(int index)
{
    return A4Height / 2 * (1 + (index * 7) % 3) + 10;
}

// The strips below the folder in the order the splitter binds them: path
// order, which is the strips' order.
QStringList pathOrder(const QString &folder)
{
    QStringList paths;
    QDirIterator files(folder, {QStringLiteral("*Pageshot*.png")},
                       QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (files.hasNext())
        paths << files.next();
    paths.sort();
    return paths;
}

// A strip of its own colour with its number, so that a viewer tells them apart.
QImage strip(int index)
{
    QImage image(StripWidth, stripHeight(index), QImage::Format_RGB32);
    image.fill(QColor::fromHsv((index * 47) % 360, 160, 230));
    QPainter painter(&image);
    QFont font = painter.font();
    font.setPixelSize(120);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, QString::number(index + 1));
    return image;
}

// The size in points of every page, as pdfinfo reports it ("595 x 842").
QStringList pageSizes(const QString &pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdfinfo"),
                  {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                   QStringLiteral("100000"), pdf});
    process.waitForFinished(60000);
    const QRegularExpression size(QStringLiteral("^Page +\\d+ size: +(\\S+ x \\S+) pts"),
                                  QRegularExpression::MultilineOption);
    QStringList sizes;
    auto matches = size.globalMatch(QString::fromUtf8(process.readAllStandardOutput()));
    while (matches.hasNext())
        sizes << matches.next().captured(1);
    return sizes;
}

QJsonObject fileInformation(const QString &summaryPath)
{
    return QJsonDocument::fromJson(readFile(summaryPath))
        .object()
        .value(QStringLiteral("File information"))
        .toObject();
}

// One page-shot evidence of a web session, its strips and a run of the
// finalisation on this thread, where the hand-offs run at once.
class PageshotEvidence
{
public:
    PageshotEvidence() : m_fixture(QuillonFixture::Kind::Web) {}

    bool open()
    {
        if (!m_fixture.isValid())
            return false;
        std::tie(m_controller, m_evidence) =
            openEvidenceSession(m_fixture, EvidenceId, Enums::EvidenceType::Pageshot);
        return QDir().mkpath(folder());
    }

    QString folder() const { return m_fixture.storage()->EvidenceDirectory(); }
    QString pdfFolder() const { return folder() + QStringLiteral("/PDF"); }
    QString pdfPath(const QString &suffix) const
    {
        return pdfFolder() + QLatin1Char('/') + EvidenceId + QStringLiteral("-Pageshots-A4")
               + suffix;
    }

    // Strips named as the capture engine names them, in the given folder (by
    // default the evidence's own); heights receives each one's height by path.
    bool writeStrips(int count, const QString &evidenceFolder = QString(),
                     QHash<QString, int> *heights = nullptr) const
    {
        for (int i = 0; i < count; ++i) {
            const QString path =
                m_fixture.storage()->EvidencePath(i, Enums::EvidenceType::Pageshot,
                                                  evidenceFolder, Enums::SideTypes::NoSide, false)
                + QStringLiteral(".png");
            if (!strip(i).save(path, "PNG"))
                return false;
            if (heights)
                heights->insert(path, stripHeight(i));
        }
        return true;
    }

    // Every context text of its own, so that each one's way into the events shows.
    bool create()
    {
        const QString none;
        EvidenceContextTexts texts{PageUrl,
                                   QStringLiteral("http://127.0.0.21/right"),
                                   QStringLiteral("Agent/1.0"),
                                   QStringLiteral("RightAgent/1.0"),
                                   QStringLiteral("Long page"),
                                   QStringLiteral("Right page")};
        FinalizationRun run(FinalizationContext{m_ok, m_errorText, m_userMessage,
                                                m_evidence.get(), Enums::EvidenceType::Pageshot,
                                                none, true, false, texts, 0, false, nullptr,
                                                EvidenceId, none, std::nullopt});
        return createA4PageshotPdfs(run);
    }

    bool ok() const { return m_ok; }
    QString errorText() const { return m_errorText; }

    QStringList custodyRows() const { return ::custodyRows(m_fixture.databasePath()); }
    // From now on the acquisition database refuses chain-of-custody rows whose
    // description matches the LIKE pattern.
    bool refuseEvents(const QString &pattern) const
    {
        bool ok = false;
        runSqlite3(m_fixture.databasePath(),
                   QStringLiteral("CREATE TRIGGER refuse_event BEFORE INSERT ON ChainOfCustody "
                                  "WHEN NEW.Event_Description LIKE '%1' "
                                  "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;")
                       .arg(pattern),
                   &ok, false);
        return ok;
    }
    // "description|file name|SHA2-256" of the evidence rows, oldest first.
    QStringList evidenceRows() const
    {
        return runSqlite3(m_fixture.databasePath(),
                          QStringLiteral("SELECT c.Event_Description, e.FileName, e.SHA2_256 "
                                         "FROM Evidence e JOIN ChainOfCustody c ON c.ID = "
                                         "e.Event_ID WHERE e.Evidence_ID = '%1' ORDER BY c.ID")
                              .arg(EvidenceId));
    }
    // The newest events of the controller's list, oldest of them first.
    QList<const Event *> newestEvents(int count) const
    {
        QList<const Event *> events;
        const EventModel *model = m_controller->eventModel();
        for (int row = count - 1; row >= 0; --row)
            events << model->eventAt(row);
        return events;
    }

private:
    QuillonFixture m_fixture;
    Quillon *m_controller = nullptr;
    std::unique_ptr<AcquisitionEvidence> m_evidence;
    bool m_ok = true;
    QString m_errorText;
    QString m_userMessage;
};

} // namespace

// 120 strips become PDFs of 50, 50 and 20 strips laid over A4 pages; each
// PDF and its summary are registered in that order. The strips of an earlier
// evidence beside this one stay out.
void tst_PageshotPdfs::bindsPageshotsIntoA4Pdfs()
{
    PageshotEvidence evidence;
    QVERIFY(evidence.open());
    QHash<QString, int> heights;
    QVERIFY(evidence.writeStrips(120, QString(), &heights));
    const QStringList strips = pathOrder(evidence.folder());
    const QString earlier = QFileInfo(evidence.folder()).path() + QLatin1Char('/')
                            + EarlierEvidenceId;
    QVERIFY(QDir().mkpath(earlier));
    QVERIFY(evidence.writeStrips(7, earlier));
    const QStringList before = evidence.custodyRows();

    QVERIFY(evidence.create());

    QVERIFY(evidence.ok());
    const QList<std::pair<int, int>> groups = {{0, 50}, {50, 100}, {100, 120}};
    QStringList expectedRows;
    for (const auto &[first, end] : groups) {
        const QString pdf = evidence.pdfPath(QStringLiteral("-%1-%2.pdf").arg(first).arg(end));
        int height = 0;
        for (const QString &path : strips.mid(first, end - first))
            height += heights.value(path);
        const QStringList sizes = pageSizes(pdf);
        QCOMPARE(sizes.size(), (height + A4Height - 1) / A4Height);
        QCOMPARE(sizes.filter(QRegularExpression(QStringLiteral("^595(\\.\\d+)? x 84[12]"))),
                 sizes);
        const QString summary = pdf + QStringLiteral("-summary.json");
        const QJsonObject info = fileInformation(summary);
        QCOMPARE(info.value(QStringLiteral("File Name")).toString(), QFileInfo(pdf).fileName());
        QCOMPARE(info.value(QStringLiteral("SHA2_256 HASH")).toString(), sha256sum(pdf));
        const QString name = QFileInfo(pdf).fileName();
        expectedRows << name + QStringLiteral(" saved|") + name + QLatin1Char('|')
                            + sha256sum(pdf)
                     << name + QStringLiteral(" summary saved (JSON)|")
                            + QFileInfo(summary).fileName() + QLatin1Char('|')
                            + sha256sum(summary);
    }
    QCOMPARE(evidence.evidenceRows(), expectedRows);
    const QStringList added = evidence.custodyRows().mid(before.size());
    QCOMPARE(added.size(), expectedRows.size());
    for (const QString &row : added)
        QVERIFY2(row.startsWith(QStringLiteral("System|")) && row.endsWith(PageUrl),
                 qPrintable(row));
    // The PDF's event is a summary's; its summary's is the capture's.
    const QList<const Event *> events = evidence.newestEvents(int(expectedRows.size()));
    for (int i = 0; i < events.size(); ++i) {
        QCOMPARE(events.at(i)->evidenceType, i % 2 == 0 ? Enums::EvidenceType::Summary
                                                        : Enums::EvidenceType::Pageshot);
        QCOMPARE(events.at(i)->url2, QStringLiteral("http://127.0.0.21/right"));
        QCOMPARE(events.at(i)->userAgent2, QStringLiteral("RightAgent/1.0"));
        QCOMPARE(events.at(i)->pageTitle, QStringLiteral("Long page"));
    }
    QCOMPARE(QDir(earlier).entryList(QDir::Files).size(), 7);
}

void tst_PageshotPdfs::leavesNothingToDo_data()
{
    QTest::addColumn<int>("strips");
    QTest::addColumn<bool>("enginePdf");
    QTest::newRow("engine wrote the single A4 PDF") << 3 << true;
    QTest::newRow("no page shot") << 0 << false;
}

// Nothing to bind: no file, no event, and the step succeeds.
void tst_PageshotPdfs::leavesNothingToDo()
{
    QFETCH(int, strips);
    QFETCH(bool, enginePdf);
    PageshotEvidence evidence;
    QVERIFY(evidence.open());
    QVERIFY(evidence.writeStrips(strips));
    const QByteArray engineBytes = "%PDF-1.4\n% engine\n%%EOF\n";
    if (enginePdf)
        QVERIFY(putFile(evidence.pdfPath(QStringLiteral(".pdf")), engineBytes));
    const QStringList before = evidence.custodyRows();

    QVERIFY(evidence.create());

    QVERIFY(evidence.ok());
    QCOMPARE(evidence.custodyRows(), before);
    const QStringList expected =
        enginePdf ? QStringList{QFileInfo(evidence.pdfPath(QStringLiteral(".pdf"))).fileName()}
                  : QStringList();
    QCOMPARE(QDir(evidence.pdfFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             expected);
    if (enginePdf)
        QCOMPARE(readFile(evidence.pdfPath(QStringLiteral(".pdf"))), engineBytes);
}

void tst_PageshotPdfs::refusesUnsafeOutputs_data()
{
    QTest::addColumn<QString>("planted");
    QTest::addColumn<QString>("kind");
    QTest::newRow("folder at the first PDF's summary")
        << QStringLiteral("-0-50.pdf-summary.json") << QStringLiteral("folder");
    QTest::newRow("PDF of an earlier split")
        << QStringLiteral("-0-50.pdf") << QStringLiteral("file");
    QTest::newRow("unfinished PDF of an earlier split")
        << QStringLiteral("-50-100.pdf.incomplete") << QStringLiteral("file");
    QTest::newRow("PDF folder is a link") << QString() << QStringLiteral("link");
}

// Outputs that would replace what stands, or be written through a link,
// stop the finalisation before any PDF is written: no event, and what was
// there stays as it was.
void tst_PageshotPdfs::refusesUnsafeOutputs()
{
    QFETCH(QString, planted);
    QFETCH(QString, kind);
    PageshotEvidence evidence;
    QVERIFY(evidence.open());
    QVERIFY(evidence.writeStrips(60));
    const QByteArray earlierBytes = "%PDF-1.4\n% earlier\n%%EOF\n";
    const QString plantedPath = evidence.pdfPath(planted);
    const QString linkTarget = evidence.folder() + QStringLiteral("/../outside");
    if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(plantedPath));
    else if (kind == QLatin1String("file"))
        QVERIFY(putFile(plantedPath, earlierBytes));
    else
        QVERIFY(QDir().mkpath(linkTarget)
                && QFile::link(QDir(linkTarget).absolutePath(), evidence.pdfFolder()));
    const QStringList pdfFolder =
        QDir(evidence.pdfFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const QStringList before = evidence.custodyRows();

    QVERIFY(!evidence.create());

    QVERIFY(!evidence.ok());
    QCOMPARE(evidence.errorText(), StopText);
    QCOMPARE(evidence.custodyRows(), before);
    QCOMPARE(QDir(evidence.pdfFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             pdfFolder);
    if (kind == QLatin1String("file"))
        QCOMPARE(readFile(plantedPath), earlierBytes);
    if (kind == QLatin1String("link"))
        QVERIFY(QDir(linkTarget).isEmpty());
}

void tst_PageshotPdfs::stopsAtRefusedEvent_data()
{
    QTest::addColumn<QString>("refused");
    QTest::addColumn<QStringList>("recorded");
    const QString first = EvidenceId + QStringLiteral("-Pageshots-A4-0-50.pdf");
    QTest::newRow("first PDF") << first + QStringLiteral(" saved") << QStringList();
    QTest::newRow("first summary") << first + QStringLiteral(" summary saved (JSON)")
                                   << QStringList{first + QStringLiteral(" saved")};
}

// An event the database refuses stops the finalisation once, under the
// step's own label; what was recorded before and the files written stay.
void tst_PageshotPdfs::stopsAtRefusedEvent()
{
    QFETCH(QString, refused);
    QFETCH(QStringList, recorded);
    PageshotEvidence evidence;
    QVERIFY(evidence.open());
    QVERIFY(evidence.writeStrips(60));
    QVERIFY(evidence.refuseEvents(refused));
    const QStringList before = evidence.custodyRows();
    LogCapture log;

    QVERIFY(!evidence.create());

    QVERIFY(!evidence.ok());
    QCOMPARE(evidence.errorText(), StopText);
    QCOMPARE(log.messagesContaining(QStringLiteral("Evidence finalization stopped")),
             QStringList{StopText});
    QStringList added;
    for (const QString &row : evidence.custodyRows().mid(before.size()))
        added << row.section(QLatin1Char('|'), 1, 1);
    QCOMPARE(added, recorded);
    const QString pdf = evidence.pdfPath(QStringLiteral("-0-50.pdf"));
    QCOMPARE(fileInformation(pdf + QStringLiteral("-summary.json"))
                 .value(QStringLiteral("SHA2_256 HASH"))
                 .toString(),
             sha256sum(pdf));
    QVERIFY(QFileInfo(evidence.pdfPath(QStringLiteral("-50-60.pdf"))).size() > 0);
}

ENGINE_TEST_MAIN(tst_PageshotPdfs)
#include "tst_pageshotpdfs.moc"
