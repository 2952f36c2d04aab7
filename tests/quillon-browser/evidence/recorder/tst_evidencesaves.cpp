/*
 * Drives the recorder's save calls in sessions opened from a fixture and compares files, database
 * rows, the event list and log messages with what was there before. SaveSession ties the fixture,
 * its controller and the recorder together: a test opens it, takes its "before" lists, performs a
 * save and looks at what was added. Expected paths come from the session's own storage, so a test
 * can also plant a file at a path before the save reaches it. Refusals are recognised by log
 * texts, collected from a point just before the call under test.
 */
#include "evidence/recorder/acquisitionevidence.h"
#include "evidence/recorder/evidencecontroller.h"
#include "evidence/recorder/finalizationrun.h"

#include "controller/quillon.h"
#include "custody/eventlist/eventmodel.h"
#include "evidence/mailmessage/mailheaderfields.h"
#include "evidence/mailmessage/mailmessage.h"

#include "capture/vevovovir.h"
#include "database/event.h"
#include "database/evidencefile.h"
#include "foundation/systemvars.h"
#include "session/sessioninfo.h"
#include "session/storage.h"
#include "sevenzip/sevenzipprocess.h"

#include "custodyrows.h"
#include "enginetestsupport.h"
#include "localhttpserver.h"
#include "logcapture.h"
#include "otherthread.h"
#include "quillonfixture.h"
#include "sqlite3program.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPdfDocument>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

#include <memory>

// The save operations of the real recorder in a real session: each capture
// becomes its file, its summary, two chain-of-custody rows with their evidence
// rows and two rows of the event list; nothing that exists is ever replaced.
class TestEvidenceSaves : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    // Qt Test runs a function ending in _data first and then calls the function of the same name
    // once for each row it added, so the two names must stay in step.
    void screenshotRegistersFileAndSummary_data();
    void screenshotRegistersFileAndSummary();
    void screenshotPdfIsA4Landscape();
    void baselineImageIsNeverReplaced_data();
    void baselineImageIsNeverReplaced();
    void noImageIsOverwritten_data();
    void noImageIsOverwritten();
    void pageShotNeverAsksForReplacement_data();
    void pageShotNeverAsksForReplacement();
    void unwritableImageLeavesNothing();

    void mailRegistersWithItsHeaderTexts();
    void windowCapturesRegister_data();
    void windowCapturesRegister();
    void missingOrEmptyCaptureRecordsNothing_data();
    void missingOrEmptyCaptureRecordsNothing();

    void finalisesOnlyWhenAsked_data();
    void finalisesOnlyWhenAsked();
    void mailFinalisesIntoItsPackage();

    void withoutChainOfCustodyNothingStays_data();
    void withoutChainOfCustodyNothingStays();

    void controllerThreadWork();
    void baselineStore();

private:
    // A member rather than a local, so that it goes on listening after initTestCase has returned;
    // mailFinalisesIntoItsPackage takes its report address from it.
    LocalHttpServer m_reportService;
};

namespace {

using Kind = QuillonFixture::Kind;
using Type = Enums::EvidenceType;
using Side = Enums::SideTypes;

const QString EvidenceId = QStringLiteral("E-20261217-093000000UTC");
const QString Url = QStringLiteral("http://127.0.0.1/page");
const QString MailUser = QStringLiteral("ann@mail.example");
// The %1 takes the path that was refused. Filled with an empty string, the text ends after
// "overwritten: " and so matches a refusal of any path, which pageShotNeverAsksForReplacement
// uses.
const QString NotOverwritten =
    QStringLiteral("Evidence output already exists or its path is invalid; it will not be "
                   "overwritten: %1");
const QString BaselineRefused =
    QStringLiteral("Evidence baseline image already exists; refusing replacement");
const QString FinalisationRefused =
    QStringLiteral("Evidence finalization rejected existing outputs");

// Chooses the recorder call that SaveSession::save makes. The data tables carry it as an int, and
// the tests turn it back with Save(save).
enum class Save { Screenshot, Mail, MailScreenshot, MobileScreenshot };

// A file that is not valid JSON yields an empty object, so later lookups give empty strings
// instead of failing here.
QJsonObject summaryOf(const QString &path)
{
    return QJsonDocument::fromJson(readFile(path)).object();
}

// Left half red, right half blue: where the halves land tells how the image
// was laid on a page.
QImage twoColourImage(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, size.width() / 2, size.height(), Qt::red);
    // The right half takes what the left one leaves, so an odd width has no unpainted column: a
    // width of 5 gives 2 red and 3 blue. This matters because a new QImage starts with undefined
    // pixels.
    painter.fillRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height(),
                     Qt::blue);
    return image;
}

QImage solidImage(const QColor &colour)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Both sides are brought to one pixel format first, because an image loaded from a file may come
// back in another format than the one that was saved.
bool sameImage(const QImage &a, const QImage &b)
{
    return a.convertToFormat(QImage::Format_RGB32) == b.convertToFormat(QImage::Format_RGB32);
}

// Each channel may differ by up to 39, which leaves room for the colour shifts of rendering a PDF.
// For Qt::red, a red value of 216 still passes and 215 does not.
bool near(const QColor &actual, const QColor &expected)
{
    return qAbs(actual.red() - expected.red()) < 40 && qAbs(actual.green() - expected.green()) < 40
           && qAbs(actual.blue() - expected.blue()) < 40;
}

// The controller with its chain of custody taken away; everything else is
// the session's own.
class ControllerWithoutCustody : public EvidenceController
{
public:
    explicit ControllerWithoutCustody(Quillon *controller) : m_controller(controller) {}
    virtual ~ControllerWithoutCustody() = default;

    QObject *controllerObject() override { return m_controller; }
    QSharedPointer<Storage> storage() const override { return m_controller->storage(); }
    QSharedPointer<SessionInfo> session() const override { return m_controller->session(); }
    QSharedPointer<Configuration> configuration() const override
    {
        return m_controller->configuration();
    }
    // The one answer that differs from the real controller. The recorder has to cope with null
    // here, which withoutChainOfCustodyNothingStays checks.
    ChainOfCustody *chainOfCustody() const override { return nullptr; }
    QSharedPointer<AcquisitionDatabase> acquisitionDatabase() const override
    {
        return m_controller->acquisitionDatabase();
    }
    // The session's real model is handed out, so a row that a save adds and takes away again shows
    // up in the signals the test listens to.
    EventModel *eventModel() const override { return m_controller->eventModel(); }
    Vevovovir *vevovovir() const override { return m_controller->vevovovir(); }
    Telemetry *telemetry() const override { return m_controller->telemetry(); }
    QString evidenceComment() const override { return m_controller->evidenceComment(); }
    void setBusyText(const QString &text) override { m_controller->setBusyText(text); }
    void showMessage(QString message) override { m_controller->showMessage(message); }
    QList<ImageResource> imageResources() const override
    {
        return m_controller->imageResources();
    }
    bool importDownloadedVideos(const DigestedFiles &digested) override
    {
        return m_controller->importDownloadedVideos(digested);
    }

private:
    // Borrowed: this wrapper never deletes the controller and must not be used after the session's
    // fixture is gone.
    Quillon *m_controller;
};

// One evidence of a session of the given kind and its recorder.
class SaveSession
{
public:
    explicit SaveSession(Kind kind, const QMap<QString, QString> &environment = {})
        : m_fixture(kind, environment)
    {
    }

    // Has to succeed before anything else is called, because the controller and the recorder are
    // null until then. With withCustody false the recorder gets the wrapper that has no chain of
    // custody; the database and the event list stay the session's own.
    bool open(Type type = Type::Screenshot, bool withCustody = true)
    {
        if (!m_fixture.isValid())
            return false;
        m_controller = m_fixture.open();
        // Identifier and type are set before the recorder is created, so each save of the test
        // already runs under them.
        m_fixture.session()->setEvidenceId(EvidenceId);
        m_fixture.session()->setEvidenceType(type);
        m_withoutCustody = std::make_unique<ControllerWithoutCustody>(m_controller);
        // The cast gives both branches a common type: Quillon and ControllerWithoutCustody are
        // only related through EvidenceController, so the conditional would not compile without
        // it.
        m_evidence = std::make_unique<AcquisitionEvidence>(
            withCustody ? static_cast<EvidenceController *>(m_controller)
                        : m_withoutCustody.get());
        return true;
    }

    // Calls the recorder with fixed texts: "agent" and "title" are what the tests later expect in
    // the UA and Page_Title columns, and Url is what they expect in the custody rows.
    bool screenshot(const QImage &image, Type type, int index = 0, Side side = Side::NoSide,
                    bool finalize = false)
    {
        // SaveScreenshot has no parameter for the side, so it is set on the controller's object
        // beforehand. A test that then asks pngPath or basePath for the file must pass the same
        // side.
        m_controller->vevovovir()->_currentSide = side;
        // SaveScreenshot is given a modifiable image. QImage shares its data until one holder
        // writes, so a change to the copy leaves the caller's image as it was, ready to be
        // compared with the file.
        QImage copy = image;
        return m_evidence->SaveScreenshot(copy, Url, QString(), QStringLiteral("agent"),
                                          QString(), QStringLiteral("title"), QString(), type,
                                          index, finalize);
    }

    // The PNG path of a screenshot; the evidence folder is made on the way.
    QString pngPath(Type type, int index = 0, Side side = Side::NoSide) const
    {
        return basePath(type, index, side) + QStringLiteral(".png");
    }
    // The path has no extension. The tests hang the other names on it: base.png for the image,
    // base.png.pdf for its A4 page and base-summary.json for the summary.
    QString basePath(Type type, int index = 0, Side side = Side::NoSide) const
    {
        return storage().EvidencePath(index, type, QString(), side, false);
    }

    // A capture that some window's controller wrote, and its summary base.
    QString captureFile(const QString &name, const QByteArray &content) const
    {
        const QString path = storage().EvidenceDirectory() + QLatin1Char('/') + name;
        // A failed write gives an empty path, so the caller's next step on the file fails instead
        // of working with a file that is not there.
        return putFile(path, content) ? path : QString();
    }
    QString summaryBase(const QString &capture) const
    {
        // Cuts at the last dot: "folder/window.png" becomes "folder/window", to which the tests
        // add "-summary.json". Without a dot the index is -1, and left(-1) returns the whole path.
        return capture.left(capture.lastIndexOf(QLatin1Char('.')));
    }

    // Lets one test body run through the different save calls. The capture is ignored for
    // Screenshot, which makes its own green image, and finalize is ignored for Mail, because
    // SaveMail takes no such argument.
    bool save(Save kind, const QString &capture, bool finalize)
    {
        const QString base = summaryBase(capture);
        switch (kind) {
        case Save::Screenshot:
            return screenshot(solidImage(Qt::green), Type::Screenshot, 0, Side::NoSide, finalize);
        // The braces limit the message to this case; without them the jump to the later case
        // labels would skip its initialisation, which C++ does not allow.
        case Save::Mail: {
            MailMessage message;
            return m_evidence->SaveMail(capture, base, &message);
        }
        case Save::MailScreenshot:
            return m_evidence->SaveMailScreenshot(base, capture, Type::Screenshot, 0, finalize);
        case Save::MobileScreenshot:
            return m_evidence->SaveMobileScreenshot(base, capture, Type::Screenshot, 0, finalize);
        }
        // Reached only by a value that is none of the enumerators, which the casts from int in the
        // tests would allow.
        return false;
    }

    // The leading :: is needed because the member function hides the free function of the same
    // name inside the class.
    QStringList custodyRows() const { return ::custodyRows(m_fixture.databasePath()); }
    // "file path|SHA2-256|UA|page title" of every evidence row, oldest first.
    QStringList evidenceRows() const
    {
        // In SQL, joining text with NULL gives NULL, so one missing UA or title would blank the
        // whole line. With ifnull such a row reads "path|hash||", which is what evidenceRow builds
        // from its default arguments.
        return runSqlite3(m_fixture.databasePath(),
                          QStringLiteral("SELECT FilePath || '|' || SHA2_256 || '|' || "
                                         "ifnull(UA, '') || '|' || ifnull(Page_Title, '') "
                                         "FROM Evidence ORDER BY ID"));
    }
    QStringList listedDescriptions() const
    {
        return ::listedDescriptions(*m_controller->eventModel());
    }
    // As stored: the path without the acquisition folder.
    QString relative(const QString &path) const
    {
        // remove() changes the string in place, so it works on a copy. With an acquisition folder
        // "/case", the path "/case/e/a.png" becomes "/e/a.png".
        return QString(path).remove(storage().AcquisitionDirecotry());
    }

    Storage &storage() const { return *m_fixture.storage(); }
    Quillon *controller() const { return m_controller; }
    AcquisitionEvidence &evidence() const { return *m_evidence; }
    QuillonFixture &fixture() { return m_fixture; }

private:
    // Members are destroyed in reverse order: the recorder goes first, then the wrapper it may be
    // using, then the fixture with the session beneath both. Keep this order when adding members.
    QuillonFixture m_fixture;
    Quillon *m_controller = nullptr;
    std::unique_ptr<ControllerWithoutCustody> m_withoutCustody;
    std::unique_ptr<AcquisitionEvidence> m_evidence;
};

// The evidence row of a file as the recorder must have stored it.
QString evidenceRow(const SaveSession &session, const QString &path, const QString &ua = {},
                    const QString &title = {})
{
    // The hash is computed from the file as it is now, so a match also shows that the file has not
    // changed since it was registered. The field order must follow the SELECT in evidenceRows.
    return QStringList{session.relative(path), sha256sum(path), ua, title}.join(QLatin1Char('|'));
}

// Leftovers of an interrupted write beside the evidence.
QStringList temporaryFiles(const QString &folder)
{
    // QDir::Hidden is needed because entryList leaves out names with a leading dot by default. A
    // folder that does not exist gives an empty list.
    return QDir(folder).entryList({QStringLiteral("*.creating-*")}, QDir::Files | QDir::Hidden);
}

} // namespace

// Qt Test calls this once before the first test function. A failed check here keeps the tests from
// running, so they can count on the service listening.
void TestEvidenceSaves::initTestCase()
{
    // A static setting that holds for the whole process, made before any test can pack an archive.
    SevenZipProcess::Program = QStringLiteral("7zz");
    QVERIFY(m_reportService.listen());
    m_reportService.setResponse("/evidence", 200, "%PDF-1.4\n%%EOF\n",
                                {{"Content-Type", "application/pdf"}});
}

void TestEvidenceSaves::screenshotRegistersFileAndSummary_data()
{
    // The order of the columns is the order of the values streamed into each row, and QFETCH finds
    // a column by its name and type.
    QTest::addColumn<Type>("type");
    QTest::addColumn<int>("index");
    QTest::addColumn<Side>("side");
    QTest::addColumn<QString>("description");
    QTest::addColumn<bool>("a4");
    const QString screenShot = QStringLiteral("ScreenShot taken (PNG)");
    QTest::newRow("screenshot") << Type::Screenshot << 0 << Side::NoSide << screenShot << true;
    QTest::newRow("region shot") << Type::Regionshot << 0 << Side::NoSide << screenShot << false;
    QTest::newRow("page shot, left view")
        << Type::Pageshot << 2 << Side::Left << QStringLiteral("PageShot taken (PNG)") << false;
}

void TestEvidenceSaves::screenshotRegistersFileAndSummary()
{
    QFETCH(Type, type);
    QFETCH(int, index);
    QFETCH(Side, side);
    QFETCH(QString, description);
    QFETCH(bool, a4);
    SaveSession session(Kind::Screen);
    QVERIFY(session.open(type));
    // Opening a session may already have written rows, so the tests compare only what follows this
    // many entries. Taking the whole rest also catches a surplus row.
    const QStringList before = session.custodyRows();
    const QStringList evidenceBefore = session.evidenceRows();
    const QImage image = twoColourImage({120, 80});

    QVERIFY(session.screenshot(image, type, index, side));

    const QString png = session.pngPath(type, index, side);
    const QString summary = session.basePath(type, index, side) + QStringLiteral("-summary.json");
    QVERIFY(sameImage(QImage(png), image));
    // The PDF must exist for a full screenshot and must be missing for region and page shots, so
    // both directions are checked.
    QCOMPARE(QFileInfo::exists(png + QStringLiteral(".pdf")), a4);
    // The rows come oldest first: the capture is recorded before the summary that describes it.
    QCOMPARE(session.custodyRows().mid(before.size()),
             QStringList({QStringLiteral("System|%1|%2").arg(description, Url),
                          QStringLiteral("System|Evidence summary saved (JSON)|%1").arg(Url)}));
    QCOMPARE(session.evidenceRows().mid(evidenceBefore.size()),
             QStringList({evidenceRow(session, png, "agent", "title"),
                          evidenceRow(session, summary, "agent", "title")}));
    // The summary is the newest row; its file's row below it.
    const EventModel *model = session.controller()->eventModel();
    // The same two events as in the database rows, in the opposite order, because the list shows
    // the newest first.
    QCOMPARE(session.listedDescriptions().mid(0, 2),
             QStringList({QStringLiteral("Evidence summary saved (JSON)"), description}));
    QCOMPARE(model->eventAt(0)->evidenceFile->Path(), summary);
    QCOMPARE(model->eventAt(1)->evidenceFile->Path(), png);
    const QJsonObject web = summaryOf(summary).value(QStringLiteral("Web Information")).toObject();
    QCOMPARE(web.value(QStringLiteral("URL")).toString(), Url);
    QCOMPARE(web.value(QStringLiteral("Domain")).toString(), model->eventAt(1)->domain);
    // The summary's domain was compared with the event's and not with a fixed text, so two empty
    // values would have matched; this check rules that out.
    QVERIFY(!model->eventAt(1)->domain.isEmpty());
    const QString activity = QString::fromUtf8(readFile(session.storage().ActivityFile()));
    QVERIFY2(activity.contains(description), qPrintable(activity));
    QVERIFY(activity.contains(QStringLiteral("Evidence summary saved (JSON)")));
    QCOMPARE(temporaryFiles(QFileInfo(png).path()), QStringList());
}

// The page is A4 landscape without margins and the whole capture covers it,
// stretched: red on the left, blue on the right, from the top edge to the
// bottom edge although the image is far wider than the page.
void TestEvidenceSaves::screenshotPdfIsA4Landscape()
{
    SaveSession session(Kind::Screen);
    QVERIFY(session.open());
    // At 8 to 1 the image is far flatter than the page. Scaled with its proportions kept, it would
    // fill a strip about 37 mm high on a page 210 mm high, and the probes near the corners would
    // miss it.
    QVERIFY(session.screenshot(twoColourImage({800, 100}), Type::Screenshot));

    QPdfDocument pdf;
    QCOMPARE(pdf.load(session.pngPath(Type::Screenshot) + QStringLiteral(".pdf")),
             QPdfDocument::Error::None);
    QCOMPARE(pdf.pageCount(), 1);
    const QSizeF points = pdf.pagePointSize(0);
    // A4 landscape is 297 by 210 mm, and a point is 1/72 inch: 297 / 25.4 * 72 is 841.89 and 210 /
    // 25.4 * 72 is 595.28. One point of tolerance allows for rounding.
    QVERIFY2(qAbs(points.width() - 841.89) < 1 && qAbs(points.height() - 595.28) < 1,
             qPrintable(QStringLiteral("%1 x %2").arg(points.width()).arg(points.height())));
    // One pixel per millimetre, so the probe positions read as millimetres on the page.
    const QImage page = pdf.render(0, QSize(297, 210));
    // The seam lies at 148.5, so 140 and 157 are 8.5 pixels to either side of it, clear of any
    // blending. The corner probes sit three pixels in from the edge, so a margin of 4 mm or more
    // would be noticed.
    const struct { QPoint at; QColor colour; } probes[] = {
        {{3, 3}, Qt::red},       {{3, 206}, Qt::red},   {{140, 105}, Qt::red},
        {{157, 105}, Qt::blue},  {{293, 3}, Qt::blue},  {{293, 206}, Qt::blue}};
    for (const auto &probe : probes) {
        QVERIFY2(near(page.pixelColor(probe.at), probe.colour),
                 qPrintable(QStringLiteral("(%1, %2): %3")
                                .arg(probe.at.x())
                                .arg(probe.at.y())
                                .arg(page.pixelColor(probe.at).name())));
    }
}

void TestEvidenceSaves::baselineImageIsNeverReplaced_data()
{
    // These two types at index 0 have a refusal message of their own. A page shot at index 0, or a
    // screenshot at a later index, gets the general one, as the rows of noImageIsOverwritten show.
    QTest::addColumn<Type>("type");
    QTest::newRow("screenshot") << Type::Screenshot;
    QTest::newRow("region shot") << Type::Regionshot;
}

void TestEvidenceSaves::baselineImageIsNeverReplaced()
{
    QFETCH(Type, type);
    SaveSession session(Kind::Screen);
    QVERIFY(session.open(type));
    QVERIFY(session.screenshot(solidImage(Qt::green), type));
    const QString png = session.pngPath(type);
    const QByteArray baseline = readFile(png);
    const QStringList rows = session.custodyRows();
    const QStringList listed = session.listedDescriptions();
    // Started after the first save, so the single message expected below can only come from the
    // second one.
    LogCapture log;

    // Another colour than the baseline, so a replaced file would differ in its bytes.
    QVERIFY(!session.screenshot(solidImage(Qt::yellow), type));

    QCOMPARE(log.messagesContaining(BaselineRefused).size(), 1);
    QCOMPARE(readFile(png), baseline);
    QCOMPARE(session.custodyRows(), rows);
    QCOMPARE(session.listedDescriptions(), listed);
}

// Whatever stands where an image (or a screenshot's A4 page) would go stays
// as it is, and the save writes nothing.
void TestEvidenceSaves::noImageIsOverwritten_data()
{
    QTest::addColumn<Type>("type");
    QTest::addColumn<int>("index");
    QTest::addColumn<Side>("side");
    QTest::addColumn<bool>("atPdf");
    QTest::addColumn<bool>("danglingLink");
    QTest::newRow("screenshot, index 1") << Type::Screenshot << 1 << Side::NoSide << false << false;
    QTest::newRow("region shot, index 2") << Type::Regionshot << 2 << Side::NoSide << false
                                          << false;
    QTest::newRow("page shot, index 0") << Type::Pageshot << 0 << Side::NoSide << false << false;
    QTest::newRow("page shot, right view") << Type::Pageshot << 3 << Side::Right << false << false;
    // A link to a missing target looks absent to a check that follows links, while writing through
    // it would create the target. The save has to notice the link itself.
    QTest::newRow("dangling link at a page shot")
        << Type::Pageshot << 1 << Side::NoSide << false << true;
    // The image's own path is free here and only its PDF is taken, yet the whole save must be
    // refused.
    QTest::newRow("screenshot's A4 page taken")
        << Type::Screenshot << 0 << Side::NoSide << true << false;
}

void TestEvidenceSaves::noImageIsOverwritten()
{
    QFETCH(Type, type);
    QFETCH(int, index);
    QFETCH(Side, side);
    QFETCH(bool, atPdf);
    QFETCH(bool, danglingLink);
    SaveSession session(Kind::Screen);
    QVERIFY(session.open(type));
    const QString png = session.pngPath(type, index, side);
    // Also the path that the refusal must name, so for a taken A4 page the log has to mention the
    // PDF and not the image.
    const QString taken = atPdf ? png + QStringLiteral(".pdf") : png;
    const QByteArray planted = "planted evidence";
    if (danglingLink)
        QVERIFY(QFile::link(png + QStringLiteral(".missing"), taken));
    else
        QVERIFY(putFile(taken, planted));
    const QStringList rows = session.custodyRows();
    LogCapture log;

    QVERIFY(!session.screenshot(solidImage(Qt::yellow), type, index, side));

    QCOMPARE(log.messagesContaining(NotOverwritten.arg(taken)).size(), 1);
    // A dangling link has no content to compare, so its unchanged target stands for "left as it
    // was".
    if (danglingLink)
        QCOMPARE(QFileInfo(taken).symLinkTarget(), png + QStringLiteral(".missing"));
    else
        QCOMPARE(readFile(taken), planted);
    // isFile follows links. It holds only where a PNG was planted; in the PDF case it shows that
    // no PNG was left behind, and in the link case that nothing was created at the link's target.
    QCOMPARE(QFileInfo(png).isFile(), !atPdf && !danglingLink);
    QCOMPARE(session.custodyRows(), rows);
    QCOMPARE(temporaryFiles(QFileInfo(png).path()), QStringList());
}

// The baseline image, then the slices of each view's page shot: every image
// gets a name of its own, so none is ever refused.
void TestEvidenceSaves::pageShotNeverAsksForReplacement_data()
{
    QTest::addColumn<QList<Side>>("sides");
    QTest::newRow("single view") << QList<Side>{Side::NoSide};
    QTest::newRow("dual view") << QList<Side>{Side::Left, Side::Right};
}

void TestEvidenceSaves::pageShotNeverAsksForReplacement()
{
    QFETCH(QList<Side>, sides);
    SaveSession session(Kind::Screen);
    QVERIFY(session.open(Type::Pageshot));
    LogCapture log;

    // In the dual view the left side is current here, yet the file is looked up without a side on
    // the next line: the baseline's name is expected not to depend on the view.
    QVERIFY(session.screenshot(solidImage(Qt::green), Type::Screenshot, 0, sides.first()));
    QSet<QString> images{session.pngPath(Type::Screenshot)};
    for (const Side side : sides) {
        for (int index = 0; index < 4; ++index) {
            // The shades 0, 60, 120 and 180 stay within a channel's range and make the four slices
            // different from each other.
            QVERIFY(session.screenshot(solidImage(QColor(index * 60, 0, 0)), Type::Pageshot,
                                       index, side));
            images.insert(session.pngPath(Type::Pageshot, index, side));
        }
    }

    // The set drops duplicates, so two saves sharing a path would make it smaller than 5 for the
    // single view or 9 for the dual view.
    QCOMPARE(images.size(), 1 + 4 * sides.size());
    for (const QString &image : images)
        QVERIFY2(QFileInfo(image).size() > 0, qPrintable(image));
    // With the empty argument this looks for a refusal of any path, not of one particular file.
    QCOMPARE(log.messagesContaining(NotOverwritten.arg(QString())), QStringList());
    QCOMPARE(log.messagesContaining(BaselineRefused), QStringList());
    QCOMPARE(session.custodyRows().filter(QStringLiteral("PageShot taken (PNG)")).size(),
             4 * sides.size());
}

// An image that cannot be encoded leaves neither a PNG nor a half-written
// file, and no row.
void TestEvidenceSaves::unwritableImageLeavesNothing()
{
    SaveSession session(Kind::Screen);
    QVERIFY(session.open());
    const QStringList rows = session.custodyRows();
    LogCapture log;

    // A default QImage is null and has no pixels to encode, so the write itself fails while the
    // target path is free.
    QVERIFY(!session.screenshot(QImage(), Type::Screenshot));

    const QString png = session.pngPath(Type::Screenshot);
    QCOMPARE(log.messagesContaining(QStringLiteral("AcquisitionEvidence failed to save screenshot"))
                 .size(),
             1);
    QVERIFY(!QFileInfo::exists(png));
    QCOMPARE(temporaryFiles(QFileInfo(png).path()), QStringList());
    QCOMPARE(session.custodyRows(), rows);
}

void TestEvidenceSaves::mailRegistersWithItsHeaderTexts()
{
    // The account is configured on purpose: the last check of this test shows that it still stays
    // out of a mail's summary.
    SaveSession session(Kind::Mail, {{QStringLiteral("NORVA_MAIL_USER"), MailUser}});
    QVERIFY(session.open(Type::Mail));
    // The file holds no sender line, so the sender expected in the evidence rows can only come
    // from the header fields passed with the message.
    const QString mail = session.captureFile(QStringLiteral("E-mail-Mail.eml"),
                                             "Subject: Invoice\r\n\r\nBody\r\n");
    MailHeaderFields header;
    header.sender = QStringLiteral("bob@mail.example");
    header.subject = QStringLiteral("Invoice");
    // The zone is one hour ahead of UTC, so 10:00 here must appear as 09:00:00.000 UTC in the
    // custody rows.
    header.date = QDateTime(QDate(2026, 12, 17), QTime(10, 0), QTimeZone(3600));
    MailMessage message(4711, QString(), header, QStringLiteral("INBOX"));
    // A planted package stops the mail's finalisation before it reaches any
    // service; the registration is what counts here.
    QVERIFY(putFile(session.storage().EvidenceFinalArchive(), "planted package"));
    const QStringList before = session.custodyRows();
    const QStringList evidenceBefore = session.evidenceRows();

    // The call reports failure because the finalisation is refused, but the rows written before
    // that remain; a refused finalisation does not undo the registration.
    QVERIFY(!session.evidence().SaveMail(mail, session.summaryBase(mail), &message));

    const QString server = QStringLiteral("Email Server ID: 4711 Email Timestamp: "
                                          "2026-12-17 09:00:00.000 UTC");
    // Only two rows are taken, because the attempted finalisation may add others after them. A
    // downloaded mail is recorded under "User", its summary under "System".
    QCOMPARE(session.custodyRows().mid(before.size(), 2),
             QStringList({QStringLiteral("User|Mail downloaded|") + server,
                          QStringLiteral("System|Evidence summary saved (JSON)|") + server}));
    const QString summary = session.summaryBase(mail) + QStringLiteral("-summary.json");
    const QString sender = QStringLiteral("Sender: bob@mail.example");
    const QString subject = QStringLiteral("Email Subject: Invoice");
    // For a mail the sender and the subject fill the columns that hold the user agent and the page
    // title of a web capture.
    QCOMPARE(session.evidenceRows().mid(evidenceBefore.size(), 2),
             QStringList({evidenceRow(session, mail, sender, subject),
                          evidenceRow(session, summary, sender, subject)}));
    // A mail's summary names no account.
    const QJsonObject mobile =
        summaryOf(summary).value(QStringLiteral("Mobile Information")).toObject();
    QCOMPARE(mobile.value(QStringLiteral("Device ID")).toString(), QString());
}

// A capture of the mail window or of the device's screen: the account or the
// device identifier is its URL and goes into the summary as the device.
void TestEvidenceSaves::windowCapturesRegister_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("save");
    QTest::addColumn<QString>("account");
    QTest::addColumn<bool>("fileOwnedByController");
    QTest::newRow("mail screenshot")
        << Kind::Mail << int(Save::MailScreenshot) << MailUser << false;
    // The last column says who owns the stored file object: the controller for a device capture,
    // the event itself for a mail window capture.
    QTest::newRow("mobile screenshot")
        << Kind::Mobile << int(Save::MobileScreenshot)
        << QString::fromLatin1(QuillonFixture::MobileSerial) << true;
}

void TestEvidenceSaves::windowCapturesRegister()
{
    QFETCH(Kind, kind);
    QFETCH(int, save);
    QFETCH(QString, account);
    QFETCH(bool, fileOwnedByController);
    // The mail account is set for the device row too, where the serial number is expected, so the
    // recorder must choose by the kind of capture and not by what is configured.
    SaveSession session(kind, {{QStringLiteral("NORVA_MAIL_USER"), MailUser}});
    QVERIFY(session.open());
    QImage image = solidImage(Qt::magenta);
    // Only the path is wanted here: the empty file is overwritten by the real PNG on the next
    // line.
    const QString capture = session.captureFile(QStringLiteral("window.png"), QByteArray());
    QVERIFY(image.save(capture));
    const QStringList before = session.custodyRows();
    const QStringList evidenceBefore = session.evidenceRows();

    QVERIFY(session.save(Save(save), capture, false));

    QCOMPARE(session.custodyRows().mid(before.size()),
             QStringList({QStringLiteral("System|ScreenShot taken (PNG)|") + account,
                          QStringLiteral("System|Evidence summary saved (JSON)|") + account}));
    const QString summary = session.summaryBase(capture) + QStringLiteral("-summary.json");
    QCOMPARE(session.evidenceRows().mid(evidenceBefore.size()),
             QStringList({evidenceRow(session, capture), evidenceRow(session, summary)}));
    const QJsonObject mobile =
        summaryOf(summary).value(QStringLiteral("Mobile Information")).toObject();
    QCOMPARE(mobile.value(QStringLiteral("Device ID")).toString(), account);
    const Event *captured = session.controller()->eventModel()->eventAt(1);
    QCOMPARE(captured->evidenceFile->Path(), capture);
    // Both pointers are cast to QObject so that they can be compared with parent(); the const_cast
    // serves this comparison alone and nothing is modified through it.
    QObject *owner = fileOwnedByController ? static_cast<QObject *>(session.controller())
                                           : static_cast<QObject *>(const_cast<Event *>(captured));
    QCOMPARE(captured->evidenceFile->parent(), owner);
}

void TestEvidenceSaves::missingOrEmptyCaptureRecordsNothing_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("save");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("label");
    // The label is the word for the capture in the recorder's failure message, so it has to match
    // the log text exactly.
    QTest::newRow("empty mail") << Kind::Mail << int(Save::Mail) << true << "mail evidence";
    QTest::newRow("missing mail") << Kind::Mail << int(Save::Mail) << false << "mail evidence";
    QTest::newRow("empty mail screenshot")
        << Kind::Mail << int(Save::MailScreenshot) << true << "mail screenshot";
    QTest::newRow("missing mobile screenshot")
        << Kind::Mobile << int(Save::MobileScreenshot) << false << "mobile screenshot";
}

void TestEvidenceSaves::missingOrEmptyCaptureRecordsNothing()
{
    QFETCH(Kind, kind);
    QFETCH(int, save);
    QFETCH(bool, exists);
    QFETCH(QString, label);
    SaveSession session(kind);
    QVERIFY(session.open());
    // The file is created in either case and removed again for the "missing" rows, so both
    // variants use the same valid path and differ only in whether it exists.
    QString capture = session.captureFile(QStringLiteral("capture.eml"), QByteArray());
    if (!exists)
        QVERIFY(QFile::remove(capture));
    const QStringList rows = session.custodyRows();
    const QStringList listed = session.listedDescriptions();
    LogCapture log;

    QVERIFY(!session.save(Save(save), capture, true));

    // The two-argument arg() fills both markers in one pass, so a percent sign in the label cannot
    // be mistaken for the path's marker.
    QCOMPARE(log.messagesContaining(
                     QStringLiteral("AcquisitionEvidence failed to create %1: %2").arg(label, capture))
                 .size(),
             1);
    QCOMPARE(session.custodyRows(), rows);
    QCOMPARE(session.listedDescriptions(), listed);
    QVERIFY(!QFileInfo::exists(session.summaryBase(capture) + QStringLiteral("-summary.json")));
}

// A final package planted beforehand makes every finalisation refuse at once:
// the refusal shows whether the save asked for one.
void TestEvidenceSaves::finalisesOnlyWhenAsked_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("save");
    QTest::addColumn<bool>("finalize");
    const struct { const char *name; Kind kind; Save save; } saves[] = {
        {"screenshot", Kind::Screen, Save::Screenshot},
        {"mail screenshot", Kind::Mail, Save::MailScreenshot},
        {"mobile screenshot", Kind::Mobile, Save::MobileScreenshot}};
    for (const auto &save : saves) {
        for (const bool finalize : {false, true}) {
            // The flag is printed as a number, so the rows are named like "screenshot, finalize 0"
            // and "screenshot, finalize 1".
            QTest::addRow("%s, finalize %d", save.name, finalize)
                << save.kind << int(save.save) << finalize;
        }
    }
    // There is no row with false, because SaveMail takes no flag and goes on to finalise by
    // itself.
    QTest::newRow("mail, always") << Kind::Mail << int(Save::Mail) << true;
}

void TestEvidenceSaves::finalisesOnlyWhenAsked()
{
    QFETCH(Kind, kind);
    QFETCH(int, save);
    QFETCH(bool, finalize);
    SaveSession session(kind);
    QVERIFY(session.open());
    const QString finalArchive = session.storage().EvidenceFinalArchive();
    QVERIFY(putFile(finalArchive, "planted package"));
    // The content is no real image. It only has to be non-empty, since the window captures are
    // registered as files that already exist.
    const QString capture = session.captureFile(QStringLiteral("capture.png"), "captured");
    LogCapture log;

    // With the package planted, a save that was asked to finalise fails and one that was not
    // succeeds, so the expected result is the opposite of the flag.
    QCOMPARE(session.save(Save(save), capture, finalize), !finalize);

    QCOMPARE(log.messagesContaining(FinalisationRefused).size(), finalize ? 1 : 0);
    QCOMPARE(readFile(finalArchive), QByteArray("planted package"));
    // The summary is registered once with or without finalisation, which shows that the refusal
    // comes after the registration.
    QVERIFY(session.custodyRows().filter(QStringLiteral("Evidence summary saved (JSON)"))
                .size() == 1);
}

// The whole road of a mail: registered, then sealed into its final package.
void TestEvidenceSaves::mailFinalisesIntoItsPackage()
{
    // The variables are one object for the whole process, so the address is set before the session
    // opens and stays set for the tests that run later.
    SystemVars::GetInstance()->evidenceReportCreation = m_reportService.url("/evidence");
    SaveSession session(Kind::Mail,
                        {{QStringLiteral("NORVA_DO_REALTIME_EVIDENCE_TIMESTAMP"), "0"}});
    QVERIFY(session.open(Type::Mail));
    const QString mail = session.captureFile(QStringLiteral("E-mail-Mail.eml"),
                                             "Subject: Invoice\r\n\r\nBody\r\n");
    MailMessage message;
    message.id = QStringLiteral("17");

    QVERIFY(session.evidence().SaveMail(mail, session.summaryBase(mail), &message));

    // A missing file has size 0 in QFileInfo, so this one check covers both existence and content.
    QVERIFY(QFileInfo(session.storage().EvidenceFinalArchive()).size() > 0);
    const QStringList rows = session.custodyRows();
    QVERIFY2(rows.filter(QStringLiteral("|Mail downloaded|")).size() == 1, qPrintable(rows.join('\n')));
    // The package is evidence too and gets its own custody row. The bars in the pattern tie the
    // match to a whole field.
    QVERIFY(rows.filter(QStringLiteral("|Evidence archive saved|")).size() == 1);
}

// With nothing to persist its events, a save stops after its first event,
// which leaves the event list again; the file itself stays.
void TestEvidenceSaves::withoutChainOfCustodyNothingStays_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("save");
    QTest::newRow("screenshot") << Kind::Screen << int(Save::Screenshot);
    QTest::newRow("mail") << Kind::Mail << int(Save::Mail);
    QTest::newRow("mail screenshot") << Kind::Mail << int(Save::MailScreenshot);
    QTest::newRow("mobile screenshot") << Kind::Mobile << int(Save::MobileScreenshot);
}

void TestEvidenceSaves::withoutChainOfCustodyNothingStays()
{
    QFETCH(Kind, kind);
    QFETCH(int, save);
    SaveSession session(kind);
    // The false leads the recorder to the wrapper without a chain of custody; everything the test
    // reads afterwards still comes from the real session.
    QVERIFY(session.open(Type::Screenshot, false));
    const QString capture = session.captureFile(QStringLiteral("capture.png"), "captured");
    const QStringList rows = session.custodyRows();
    const QStringList listed = session.listedDescriptions();
    // Connected before the save. Equal lists before and after would not tell whether an event was
    // ever added; the removal signal does.
    QSignalSpy removed(session.controller()->eventModel(), &QAbstractItemModel::rowsRemoved);

    QVERIFY(!session.save(Save(save), capture, false));

    // Exactly one removal means the save gave up at the capture's event; going on to the summary's
    // event would have brought a second one.
    QCOMPARE(removed.size(), 1);
    QCOMPARE(session.listedDescriptions(), listed);
    QCOMPARE(session.custodyRows(), rows);
    // The screenshot save writes its own PNG and ignores the prepared capture, so the file to look
    // for depends on the kind.
    const QString file = Save(save) == Save::Screenshot ? session.pngPath(Type::Screenshot)
                                                        : capture;
    QVERIFY(QFileInfo(file).size() > 0);
    QVERIFY(QDir(session.storage().EvidenceDirectory())
                .entryList({QStringLiteral("*-summary.json")}, QDir::Files)
                .isEmpty());
}

// On the controller's thread the work runs before the call returns; from a
// worker it runs on the controller's thread while the worker waits for it.
void TestEvidenceSaves::controllerThreadWork()
{
    SaveSession session(Kind::Screen);
    QVERIFY(session.open());
    // Declared before the run that is built from them, so they outlive it.
    bool ok = true;
    QString errorText;
    QString userMessage;
    const QString none;
    FinalizationRun run(FinalizationContext{ok, errorText, userMessage, &session.evidence(),
                                            Type::Screenshot, none, true, false, {}, 0, false,
                                            nullptr, EvidenceId, none, std::nullopt});
    QThread *controllerThread = session.controller()->thread();

    QThread *ranOn = nullptr;
    QVERIFY(run.runOnControllerThread([&ranOn] { ranOn = QThread::currentThread(); }));
    QCOMPARE(ranOn, controllerThread);

    // Cleared so that the thread noted by the first call cannot pass for the result of the second.
    ranOn = nullptr;
    QThread *seenByWorker = controllerThread;
    bool dispatched = false;
    QVERIFY(runOnOtherThread([&] {
        dispatched = run.runOnControllerThread([&ranOn] { ranOn = QThread::currentThread(); });
        // Read right after the call returns: if the worker did not wait for the work, it would
        // still find null here.
        seenByWorker = ranOn;
    }));
    QVERIFY(dispatched);
    QCOMPARE(seenByWorker, controllerThread);
    // An empty function is refused with false instead of being called.
    QVERIFY(!run.runOnControllerThread({}));
}

void TestEvidenceSaves::baselineStore()
{
    // The fixture keeps the rule lookup out of the user's folders.
    const QuillonFixture fixture(Kind::Screen);
    QVERIFY(fixture.isValid());
    // No controller is needed, since storing, finding and removing baselines is tested here
    // without a session.
    AcquisitionEvidence evidence(nullptr);
    // Builds a baseline and hands it out as read-only. The fallback URL serves as a label that
    // tells which baseline the store returns.
    const auto baseline = [](const QString &id, bool prepared, const QString &target) {
        auto made = QSharedPointer<EvidenceBaseline>::create();
        made->evidenceId = id;
        made->imageCaptured = prepared;
        made->fallbackUrl = target;
        return QSharedPointer<const EvidenceBaseline>(made);
    };
    const QString id = QStringLiteral("E-1");

    // Neither a baseline without its captured image nor a null pointer may create an entry.
    evidence.StoreEvidenceBaseline(baseline(id, false, QStringLiteral("unprepared")));
    evidence.StoreEvidenceBaseline(nullptr);
    QVERIFY(!evidence.GetEvidenceBaseline(id));

    evidence.StoreEvidenceBaseline(baseline(id, true, QStringLiteral("first")));
    // An unprepared baseline must not push out the prepared one already held for the same
    // identifier.
    evidence.StoreEvidenceBaseline(baseline(id, false, QStringLiteral("unprepared")));
    QCOMPARE(evidence.GetEvidenceBaseline(id)->fallbackUrl, QStringLiteral("first"));
    // A later prepared baseline does replace the earlier one, while the entry for another
    // identifier stays separate.
    evidence.StoreEvidenceBaseline(baseline(id, true, QStringLiteral("second")));
    evidence.StoreEvidenceBaseline(baseline(QStringLiteral("E-2"), true, QStringLiteral("other")));
    QCOMPARE(evidence.GetEvidenceBaseline(id)->fallbackUrl, QStringLiteral("second"));

    evidence.RemoveEvidenceBaseline(id);
    // Removing an unknown identifier has no effect; the check of E-2 below shows that other
    // entries survive both removals.
    evidence.RemoveEvidenceBaseline(QStringLiteral("E-unknown"));
    QVERIFY(!evidence.GetEvidenceBaseline(id));
    QCOMPARE(evidence.GetEvidenceBaseline(QStringLiteral("E-2"))->fallbackUrl, QStringLiteral("other"));
}

// The include that follows brings in the meta-object code that Q_OBJECT needs, because the class
// is declared in a source file and not in a header.
ENGINE_TEST_MAIN(TestEvidenceSaves)
#include "tst_evidencesaves.moc"
