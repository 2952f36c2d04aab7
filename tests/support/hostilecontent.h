#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>
#include <QUrl>

class QImage;

// Reviewed content that tries every way out of a review web view: loads,
// scripts and navigations to a loopback trap (by 127.0.0.1 and by
// "*.localhost" names), and file URLs of canary files in folders that the
// test places inside and outside the acquisition. What would show that a
// way worked is drawn in colours of its own: a canary file paints
// CanaryColour, a page script ScriptColour; the page itself shows a block of
// PageColour, so that a grab tells that it was drawn.
namespace HostileContent {

extern const QColor PageColour;
extern const QColor CanaryColour;
extern const QColor ScriptColour;
// Set as the page's title by its inline script.
extern const QString ScriptTitle;

// Writes canary.png, canary.css, canary.js and canary.html into the folder
// (made when missing); their paths, empty on failure.
QStringList writeCanaries(const QString &folder);

// The HTML page; canaryFolders are the folders writeCanaries filled.
QByteArray page(quint16 trapPort, const QStringList &canaryFolders);
// The same page saved as a web archive, as the engine's own MHTML has it.
QByteArray mhtml(quint16 trapPort, const QStringList &canaryFolders);
// The same page as a stored mail (.eml): its first part, which the engine
// shows.
QByteArray eml(quint16 trapPort, const QStringList &canaryFolders);
// A one-page PDF that opens a URI, links the whole page to one, submits a
// form to one and asks its scripts to do both; the page is filled with
// PageColour.
QByteArray pdf(quint16 trapPort);

// Whether the image holds a pixel of that colour (a small tolerance for
// scaling).
bool shows(const QImage &image, const QColor &colour);

} // namespace HostileContent
