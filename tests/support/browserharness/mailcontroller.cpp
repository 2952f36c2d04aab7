/*
 * Provides an inert mail controller: the constructor adds the object to a BrowserHarness list,
 * login and setCaFile leave entries there, and the getters return constants or untouched members.
 * The setters store nothing, so a value passed to one is not read back.
 */
#include "acquisitionkinds/mailcontroller.h"

#include "browserharness.h"

// Records its creation and logins; the mail operations do nothing, so a
// controller test reaches no mail server.
MailController::MailController(QQmlApplicationEngine *, Configuration *, SessionInfo *,
                               QObject *, Storage *, AcquisitionEvidence *, QObject *parent)
    : QObject(parent)
{
    BrowserHarness::instance().mailControllers.append(this);
}

MailController::~MailController() = default;

// Argument: the object name of the window the login shows its progress in.
void MailController::login(const QVariant &window)
{
    // The cast yields null when the variant holds no QObject. The entry then carries an empty
    // name, so it has one argument either way.
    const QObject *object = qvariant_cast<QObject *>(window);
    BrowserHarness::instance().record(QStringLiteral("MailController::login"),
                                      {object ? object->objectName() : QString()});
}

void MailController::setCaFile(const QString &path)
{
    BrowserHarness::instance().record(QStringLiteral("MailController::setCaFile"), {path});
}

QDateTime MailController::since() const { return m_since; }
// The date is dropped, and since() goes on returning what m_since held at construction; setBefore
// and before() behave likewise.
void MailController::setSince(const QDateTime &) {}
QDateTime MailController::before() const { return m_before; }
void MailController::setBefore(const QDateTime &) {}
// Code that uses this result has to cope with null, also after a call to setModel.
TableViewModel *MailController::model() const { return nullptr; }
void MailController::setModel(TableViewModel *) {}
QString MailController::status() const { return QString(); }
QString MailController::selected() const { return QString(); }
QString MailController::progress() const { return QString(); }
void MailController::setProgress(const QString &) {}
bool MailController::canStop() const { return false; }
bool MailController::stopRequested() const { return false; }
bool MailController::cancelMode() const { return false; }
void MailController::take(QVariant) {}
void MailController::search(QVariant) {}
void MailController::selectAll() {}
// Has no visible effect: stopRequested() stays false afterwards.
void MailController::requestStop() {}
QString MailController::formatDate(QDateTime) { return QString(); }
