#pragma once

#include "capturedexchanges.h"
#include "quillonfixture.h"

#include <QList>

#include <QPoint>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <memory>

class QQuickItem;
class QQuickWindow;
class Quillon;

// A review of a finished acquisition in process, as the program runs it: the real controller
// over an acquisition database with one acquisition of the kind and flags given, its cookie
// and certificate artifacts as the real recorders seal them, its captured exchanges and its
// application HAR when asked, and the program's own review window. Main thread; one at a time, as the fixture under it.
// What the acquisition database records of the reviewed acquisition: its kind (0 web,
// 1 mobile, 2 mail, 3 screen) and what it collected, and which artifacts lie beside it.
struct ReviewedAcquisition
{
    int type = 0;
    bool doCertificates = false;
    bool doDeepCookiesCollection = false;
    bool cookieArtifact = false;
    bool certificateArtifact = false;
    // The configuration's video recording, which decides whether the review lists recordings.
    bool videoRecording = false;
    // Made with application HAR recording; the HAR itself in the acquisition folder.
    bool applicationHarRequested = false;
    bool applicationHar = false;
    // Requests and responses captured into the acquisition database.
    QList<CapturedExchange> capturedExchanges = {};
};

class ReviewWindowSession
{
public:
    ReviewWindowSession()
        : ReviewWindowSession(ReviewedAcquisition())
    {
    }
    explicit ReviewWindowSession(const ReviewedAcquisition &acquisition);
    ~ReviewWindowSession();

    QuillonFixture &fixture() { return m_fixture; }
    // The acquisition written, artifacts included; before open().
    bool isPrepared() const { return m_prepared; }
    // Opens the review and waits for its window to be shown; null when it was not.
    Quillon *open();
    QQuickWindow *window() const;
    // An item of the window's visual tree, or an object of the window (popups), by name.
    QQuickItem *item(const QString &objectName) const;
    QObject *object(const QString &objectName) const;
    // A function of the window called with the arguments; its result.
    QVariant call(const char *function, const QVariantList &arguments = {}) const;
    // Clicks the item's centre with the window's input, as the pointer would.
    bool click(const QString &objectName) const;
    // The delegate of a list's row, null while it is not made.
    QQuickItem *listRow(const QString &list, int index) const;
    // Clicks the row with the button once it is made, left in its text; the place inside the
    // row in at.
    bool clickRow(const QString &list, int index, Qt::MouseButton button,
                  QPoint *at = nullptr) const;
    // An entry of the window's file menu by name.
    QQuickItem *fileMenuItem(const QString &objectName) const;

private:
    bool prepare(const ReviewedAcquisition &acquisition);
    bool writeApplicationHar();
    bool writeArtifacts(const ReviewedAcquisition &acquisition);

    QuillonFixture m_fixture;
    Quillon *m_quillon = nullptr;
    bool m_prepared = false;
};
