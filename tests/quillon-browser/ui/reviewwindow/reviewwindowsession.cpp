/*
 * Runs the program's review window over an acquisition prepared on disk, and lets a test drive it.
 * The constructor writes the database, the HAR and the artifact files that the description asks
 * for, before open() starts the program on them. The remaining methods find the window anew on
 * each call, look up items in it, call its QML functions and send mouse clicks. They need open()
 * to have succeeded: without a window the lookups give null.
 */
#include "reviewwindowsession.h"

#include "controller/quillon.h"
#include "process/startup/mediabackend.h"

#include "hardocument.h"
#include "quickitemsearch.h"
#include "reviewableacquisition.h"
#include "timelineartifacts.h"

#include "session/storage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace {

// Uses nothing but its argument, because it runs in the initialiser list, before the fixture
// exists. Only the video switch differs between the two configurations.
QByteArray configJson(const ReviewedAcquisition &acquisition)
{
    return acquisition.videoRecording
               ? QByteArrayLiteral("{\"configuration\": {\"video\": {\"enabled\": true}}}")
               : QByteArrayLiteral("{\"configuration\": {}}");
}

} // namespace

ReviewWindowSession::ReviewWindowSession(const ReviewedAcquisition &acquisition)
    : m_fixture(QuillonFixture::Kind::Review, {}, configJson(acquisition))
{
    // The VIDEO page's player is made with the window: the back end is chosen before, as the
    // program's start-up does.
    MediaBackend::choose();
    // Nothing is written when the fixture itself is not valid.
    m_prepared = m_fixture.isValid() && prepare(acquisition);
}

ReviewWindowSession::~ReviewWindowSession() = default;

// Each optional part is written as "not wanted, or written", so a part that was not asked for
// counts as success and a failure skips the rest.
bool ReviewWindowSession::prepare(const ReviewedAcquisition &acquisition)
{
    const QString id = QString::fromLatin1(QuillonFixture::AcquisitionId);
    if (!writeReviewableAcquisitionDatabase(m_fixture.databasePath(), {id}))
        return false;
    bool ok = false;
    // The database has to be written first, since UPDATE changes only rows that exist. It has no
    // WHERE clause because the database was made for this one identifier. The flags become 0 or 1.
    runSqlite3(m_fixture.databasePath(),
               QStringLiteral("UPDATE AcquisitionMeta SET Type = %1, doCertificates = %2, "
                              "doDeepCookiesCollection = %3, doApplicationNetworkHar = %4;")
                   .arg(acquisition.type)
                   .arg(int(acquisition.doCertificates))
                   .arg(int(acquisition.doDeepCookiesCollection))
                   .arg(int(acquisition.applicationHarRequested)),
               &ok, false);
    return ok
           && (acquisition.capturedExchanges.isEmpty()
               || writeCapturedExchanges(m_fixture.databasePath(), id,
                                         acquisition.capturedExchanges))
           && (!acquisition.applicationHar || writeApplicationHar())
           && writeArtifacts(acquisition);
}

// Two requests, as a recorded HAR lists them.
bool ReviewWindowSession::writeApplicationHar()
{
    // The folder is made first because opening for writing does not create it. A failed write
    // returns -1, hence the test for more than 0. The second entry starts 20 ms after the base
    // time.
    const QString path = m_fixture.storage()->ArtifactsNetworkApplicationHarFile();
    QFile har(path);
    return QDir().mkpath(QFileInfo(path).path()) && har.open(QIODevice::WriteOnly)
           && har.write(HarDocument::document(
                  {HarDocument::entry(QStringLiteral("https://har.test/page")),
                   HarDocument::entry(QStringLiteral("https://har.test/style.css"), 200,
                                      HarDocument::BaseStartedMs + 20)}))
                  > 0;
}

bool ReviewWindowSession::writeArtifacts(const ReviewedAcquisition &acquisition)
{
    if (!acquisition.cookieArtifact && !acquisition.certificateArtifact)
        return true;
    // Recorded once for both kinds, and only when one is wanted. The files are copied while this
    // object still exists. QFile::copy does not overwrite, so an artifact already in place makes
    // the preparation fail.
    TimelineArtifacts artifacts;
    if (!artifacts.record({{QStringLiteral("https://a.localhost/"), QStringLiteral("alpha")}}))
        return false;
    const Storage &storage = *m_fixture.storage();
    return (!acquisition.cookieArtifact
            || QFile::copy(artifacts.cookiePath(), storage.AcquisitionCookiesDbFile()))
           && (!acquisition.certificateArtifact
               || QFile::copy(artifacts.certificatePath(),
                              storage.AcquisitionCertificatesDbFile()));
}

// Gives null when no window appears or it is not exposed within Qt's default wait; m_quillon keeps
// what the fixture returned even then.
Quillon *ReviewWindowSession::open()
{
    m_quillon = m_fixture.open();
    QQuickWindow *shown = window();
    return shown && QTest::qWaitForWindowExposed(shown) ? m_quillon : nullptr;
}

// The engine may have several root objects, so the window is picked by its object name. Null
// before the engine exists.
QQuickWindow *ReviewWindowSession::window() const
{
    QQmlApplicationEngine *engine = m_fixture.engine();
    if (!engine)
        return nullptr;
    for (QObject *root : engine->rootObjects())
        if (root->objectName() == QLatin1String("evidenceReview"))
            return qobject_cast<QQuickWindow *>(root);
    return nullptr;
}

// Searches the visual items below the window's content; object() searches the QObject children
// instead, which also finds things that are not items.
QQuickItem *ReviewWindowSession::item(const QString &objectName) const
{
    QQuickWindow *shown = window();
    return shown ? findQuickItem(shown->contentItem(), objectName) : nullptr;
}

QObject *ReviewWindowSession::object(const QString &objectName) const
{
    QQuickWindow *shown = window();
    return shown ? shown->findChild<QObject *>(objectName) : nullptr;
}

// Takes at most three arguments and ignores further ones; unused places stay empty and are not
// passed. The arguments point into the list, which lives until the call returns. If the call
// fails, the result is an invalid QVariant.
QVariant ReviewWindowSession::call(const char *function, const QVariantList &arguments) const
{
    QVariant result;
    QGenericArgument argument[3];
    for (int i = 0; i < arguments.size() && i < 3; ++i)
        argument[i] = Q_ARG(QVariant, arguments.at(i));
    QMetaObject::invokeMethod(window(), function, Q_RETURN_ARG(QVariant, result), argument[0],
                              argument[1], argument[2]);
    return result;
}

// Clicks the centre: an item of 100 by 40 whose corner lies at (20, 30) is clicked at (70, 50).
// The click goes to the window, so an item lying on top would receive it. True means that it was
// sent, not that anything reacted.
bool ReviewWindowSession::click(const QString &objectName) const
{
    QQuickItem *target = item(objectName);
    if (!target || !target->isVisible() || target->width() <= 0)
        return false;
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    return true;
}

// A list view creates rows only as needed, so null can mean a row not made yet as well as an index
// out of range.
QQuickItem *ReviewWindowSession::listRow(const QString &list, int index) const
{
    QQuickItem *row = nullptr;
    QMetaObject::invokeMethod(item(list), "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row),
                              Q_ARG(int, index));
    return row;
}

// Waits for the row to be created, asking anew each time, and gives up with false after Qt's
// default wait.
bool ReviewWindowSession::clickRow(const QString &list, int index, Qt::MouseButton button,
                                   QPoint *at) const
{
    QQuickItem *target = nullptr;
    if (!QTest::qWaitFor([&] { return (target = listRow(list, index)) != nullptr; }))
        return false;
    // In the row's own coordinates, 40 from its left edge and half way down: a height of 33 gives
    // (40, 16). `at` receives this point, not the scene position that is clicked.
    const QPoint place(40, int(target->height() / 2));
    if (at)
        *at = place;
    QTest::mouseClick(window(), button, Qt::NoModifier,
                      target->mapToScene(QPointF(place)).toPoint());
    return true;
}

// A menu is not an item itself, so it is found as an object and the search starts at its
// contentItem.
QQuickItem *ReviewWindowSession::fileMenuItem(const QString &objectName) const
{
    QObject *menu = object(QStringLiteral("reviewFileMenu"));
    auto *content = menu ? menu->property("contentItem").value<QQuickItem *>() : nullptr;
    return findQuickItem(content, objectName);
}
