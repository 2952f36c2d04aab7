#pragma once

#include "webarchivepage.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QUrl>

// The Portuguese archive's text search: the request of one page of at most 100
// captures of an exact URL's version history, the next page's request, and the
// reading of its JSON answer. The next request is always built here; an address
// taken from an answer is only checked against the running search.

// Invalid dates leave that end open; both ends are inclusive to the second.
// A negative offset counts as 0.
QUrl buildTextSearchUrl(const QUrl &target, const QDate &from, const QDate &to, int offset);
// The request of the page the answer's next-page address proposes, when that
// address is the archive's text search of the same search at a greater offset;
// an empty URL otherwise.
QUrl nextTextSearchUrl(const QString &nextPage, const QUrl &target, const QDate &from,
                       const QDate &to, int offset);
// True for a usable answer, which may hold no capture; false with the page
// empty and the message in error otherwise. Unusable items are dropped.
bool parseTextSearchPage(const QByteArray &body, WebArchivePage &page, QString *error = nullptr);
// An http or https address of the archive's own replay service.
bool isArchiveReplayLink(const QString &text);
