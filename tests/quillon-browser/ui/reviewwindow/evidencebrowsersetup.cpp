// The set-up of the evidence browser's cases: review acquisitions the real writers made, with
// the program's evidence review model over each, published as `richModel` (evidences of
// several types and comments, files of every kind, downloads under their stored stems,
// unavailable files, a missing evidence folder, recorded texts holding markup that names a
// loopback listener), `largeModel` (an evidence of 5,000 files) and `folderlessModel` (its
// acquisition folder gone); `quillon` answers fileExist as the controller does, and
// `evidenceFixture` holds the identifiers, the listener's count and the reloads.
#include "loopbacktrap.h"
#include "quicktestsetup.h"
#include "reviewacquisition.h"
#include "reviewquillonanswers.h"

#include "review/models/evidencereviewmodel.h"

#include <QDir>
#include <QQmlContext>
#include <QQmlEngine>
#include <QVariantMap>

namespace {

// The fixed base of the evidence times: add() counts minutes from it, so the records get the same
// times on every run, whatever the clock says.
const qint64 Day = 1797408000000; // 2026-12-16 UTC, in milliseconds
const qint64 Minute = 60000;

// The identifiers and paths the cases name, the listener the recorded markup points at, and
// reloads of the rich model's evidence list.
class EvidenceFixture : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantMap ids MEMBER m_ids CONSTANT)
    Q_PROPERTY(QVariantMap paths MEMBER m_paths CONSTANT)
    Q_PROPERTY(int connections READ connections NOTIFY connectionsChanged)

public:
    // The listener is kept by reference and must outlive the fixture, while both maps are taken
    // over as they stand at this moment: a name added to the set-up's maps later would not reach
    // the cases.
    EvidenceFixture(LoopbackTrap &trap, QVariantMap ids, QVariantMap paths,
                    std::function<void(const QString &)> reload)
        : m_trap(trap)
        , m_ids(std::move(ids))
        , m_paths(std::move(paths))
        , m_reload(std::move(reload))
    {
        // Passes the listener's signal on as the property's notifier, so a QML binding on
        // `connections` is evaluated again when something arrives.
        connect(&m_trap, &LoopbackTrap::reached, this, &EvidenceFixture::connectionsChanged);
    }

    // TCP connections and datagrams count together: one of each gives 2, and 0 means that neither
    // kind arrived.
    int connections() const { return m_trap.connections() + m_trap.datagrams(); }
    // The rich model loaded again without the evidence uid (an empty uid: all of them).
    Q_INVOKABLE void reloadRichWithout(const QString &uid) { m_reload(uid); }

signals:
    void connectionsChanged();

private:
    LoopbackTrap &m_trap;
    QVariantMap m_ids;
    QVariantMap m_paths;
    std::function<void(const QString &)> m_reload;
};

// Writes the acquisitions and loads the models once, before an engine exists, then publishes the
// same objects to the engine it is given. State changed by one case, such as a reload without an
// evidence, stays in the model until something loads it again.
class EvidenceBrowserSetUp : public QuickTestSetUp
{
public:
    void beforeEngine() override
    {
        // The order matters: writeRich() fills the records that the folderless model takes below,
        // and both writers fill the maps that the fixture copies.
        writeRich();
        writeLarge();
        // The records are the rich ones, but the folder is a path that is not created here, so the
        // model knows of evidences whose files it cannot reach.
        m_folderless.setAcquisition(m_rich.folder() + QStringLiteral("/gone"), m_rich.records(),
                                    {});
        // The callback holds this set-up's pointer; the fixture is a member of it, so the two end
        // together.
        m_fixture = std::make_unique<EvidenceFixture>(
            m_trap, m_ids, m_paths, [this](const QString &uid) { loadRichWithout(uid); });
    }

    // A context does not take ownership of the objects set on it, so they stay members here and
    // have to outlive the engine. The fixture exists only once beforeEngine() has run.
    void engineAvailable(QQmlEngine *engine) override
    {
        QQmlContext *context = engine->rootContext();
        context->setContextProperty(QStringLiteral("quillon"), &m_quillon);
        context->setContextProperty(QStringLiteral("richModel"), &m_richModel);
        context->setContextProperty(QStringLiteral("largeModel"), &m_largeModel);
        context->setContextProperty(QStringLiteral("folderlessModel"), &m_folderless);
        context->setContextProperty(QStringLiteral("evidenceFixture"), m_fixture.get());
    }

private:
    // Records an evidence and files its identifier under the name the cases use. Both acquisitions
    // share m_ids, so a name used twice would replace the first identifier. A minute of 60 gives a
    // time of Day + 3,600,000 ms.
    QString add(ReviewAcquisition &acquisition, const QString &name, const QString &id,
                const QString &type, const QString &url, int minute)
    {
        acquisition.addRecord({id, type, QString(), QString(), url, Day + minute * Minute});
        m_ids.insert(name, id);
        return id;
    }

    // Adds a record that points at a file, with no URL and a time of 0. It writes nothing to the
    // disk, which is how the missing files below come about.
    void record(ReviewAcquisition &acquisition, const QString &id, const QString &type,
                const QString &relative)
    {
        acquisition.addRecord({id, type, QString(), relative, QString(), 0});
    }

    void writeRich()
    {
        // Markup built on this address would connect to the listener if a view loaded it as an
        // image, and so raise the fixture's count.
        const QString trap = QStringLiteral("http://127.0.0.1:%1/").arg(m_trap.port());
        // Newest first in the model: the identifiers carry their times.
        const QString media =
            add(m_rich, QStringLiteral("media"), QStringLiteral("E-20261216-110000000UTC"),
                QStringLiteral("WebPage"), QStringLiteral("https://site.test/articles/1"), 60);
        // The contents are mostly filler; what differs is the name, the suffix and the size, from
        // the 4 bytes of file9.txt to the 5,000 of clip.mp4.
        m_rich.addFile(media, QStringLiteral("a.pdf"), "%PDF-1.7 a");
        m_rich.addFile(media, QStringLiteral("b.png"), QByteArray(300, 'p'));
        // By characters file10.txt comes before file9.txt, by number after it, so this pair tells
        // the two orders apart.
        m_rich.addFile(media, QStringLiteral("file9.txt"), "nine");
        m_rich.addFile(media, QStringLiteral("file10.txt"), "ten!!");
        // Edge cases of the suffix: two dots, no dot at all, and a dot with nothing behind it.
        m_rich.addFile(media, QStringLiteral("x.final.pdf"), QByteArray(4000, 'x'));
        m_rich.addFile(media, QStringLiteral("notes"), QByteArray(2000, 'n'));
        m_rich.addFile(media, QStringLiteral("trailing."), QByteArray(100, 't'));
        m_rich.addFile(media, QStringLiteral("clip.mp4"), QByteArray(5000, 'v'));
        // The path is taken from the writer's answer, since the stored name need not be
        // invoice.pdf.
        m_paths.insert(QStringLiteral("download"),
                       m_rich.addDownload(media, QStringLiteral("invoice.pdf"), "%PDF-1.7 i"));
        // The folder exists by now, so only this one file is missing from it.
        record(m_rich, media, QStringLiteral("Screenshot"),
               QStringLiteral("Evidences/%1/missing.png").arg(media));
        // Mixes both line endings, so three lines come out only if \r\n counts as one break.
        m_comments.insert(media, QStringLiteral("First line\r\nsecond line\nthird line"));

        const QString hostile =
            add(m_rich, QStringLiteral("hostile"), QStringLiteral("E-20261216-105000000UTC"),
                QStringLiteral("Screenshot"),
                QStringLiteral("https://site.test/<img src=\"%1url.png\">").arg(trap), 50);
        // Both tags are opening ones because the slash of a closing tag would split the file name
        // into a path.
        m_rich.addFile(hostile, QStringLiteral("<b>bold<b>.txt"), "markup");
        m_comments.insert(hostile,
                          QStringLiteral("<b>bold</b><img src=\"%1comment.png\">").arg(trap));

        const QString unavailable = add(m_rich, QStringLiteral("unavailable"),
                                        QStringLiteral("E-20261216-104000000UTC"),
                                        QStringLiteral("Screenshot"), QString(), 40);
        // An empty folder, so that the two files recorded next are missing while their folder is
        // not.
        QDir().mkpath(m_rich.evidenceFolder(unavailable));
        record(m_rich, unavailable, QStringLiteral("Screenshot"),
               QStringLiteral("Evidences/%1/gone.pdf").arg(unavailable));
        record(m_rich, unavailable, QStringLiteral("Screenshot"),
               QStringLiteral("Evidences/%1/gone.png").arg(unavailable));
        // A comment that is present but holds only white space, unlike the next evidence, which
        // has no entry at all.
        m_comments.insert(unavailable, QStringLiteral(" \r\n\t "));

        // No comment could be read for it: the model has none in its table.
        const QString empty =
            add(m_rich, QStringLiteral("empty"), QStringLiteral("E-20261216-103000000UTC"),
                QStringLiteral("Video"), QStringLiteral("https://video.test/"), 30);
        QDir().mkpath(m_rich.evidenceFolder(empty));

        const QString folderless =
            add(m_rich, QStringLiteral("missingFolder"), QStringLiteral("E-20261216-102000000UTC"),
                QStringLiteral("WebPage"), QStringLiteral("https://page.test/"), 20);
        // No folder is made for this evidence: the record names a file inside it, and only the
        // package lies beside the place where it would be.
        record(m_rich, folderless, QStringLiteral("Summary"),
               QStringLiteral("Evidences/%1/page.pdf").arg(folderless));
        m_rich.write(QStringLiteral("Evidences/%1.zip").arg(folderless), "package");
        m_comments.insert(folderless, QStringLiteral("kept"));
        // Comes last, because the model is handed the records and comments gathered up to here.
        loadRichWithout(QString());
    }

    void writeLarge()
    {
        const QString large =
            add(m_large, QStringLiteral("large"), QStringLiteral("E-20261216-120000000UTC"),
                QStringLiteral("WebPage"), QStringLiteral("https://large.test/"), 120);
        // Zero padding makes text order and number order agree, from page-0000 to page-4999. The
        // sizes run from 1 to 997 bytes in another order: file 0 has 1 byte, file 1 has 38, file
        // 27 has 3, and file 997 has 1 again, so sorting by size also meets ties.
        for (int i = 0; i < 5000; ++i)
            m_large.addFile(large, QStringLiteral("page-%1.html").arg(i, 4, 10, QLatin1Char('0')),
                            QByteArray(1 + (i * 37) % 997, 'h'));
        // A second evidence, one minute older and with a single file, gives the cases something to
        // switch to and from.
        const QString small = add(m_large, QStringLiteral("small"),
                                  QStringLiteral("E-20261216-115900000UTC"),
                                  QStringLiteral("Screenshot"), QString(), 119);
        m_large.addFile(small, QStringLiteral("shot.png"), "png");
        m_largeModel.setAcquisition(m_large.folder(), m_large.records(), {});
    }

    // Loads the rich model with every record but those of the uid. An empty uid matches none of
    // the records written here, so all stay. The comments are passed whole, even that of an
    // evidence left out.
    void loadRichWithout(const QString &uid)
    {
        QList<QObject *> kept;
        for (QObject *evidence : m_rich.records()) {
            if (evidence->property("uid").toString() != uid)
                kept.append(evidence);
        }
        m_richModel.setAcquisition(m_rich.folder(), kept, m_comments);
    }

    // Members are destroyed in reverse order: the fixture goes before the listener it refers to,
    // and the models before the acquisitions they were loaded from.
    LoopbackTrap m_trap;
    ReviewAcquisition m_rich;
    ReviewAcquisition m_large;
    QHash<QString, QString> m_comments;
    QVariantMap m_ids;
    QVariantMap m_paths;
    ReviewQuillonAnswers m_quillon;
    EvidenceReviewModel m_richModel;
    EvidenceReviewModel m_largeModel;
    EvidenceReviewModel m_folderless;
    std::unique_ptr<EvidenceFixture> m_fixture;
};

} // namespace

std::unique_ptr<QuickTestSetUp> makeQuickTestSetUp()
{
    return std::make_unique<EvidenceBrowserSetUp>();
}

#include "evidencebrowsersetup.moc"
