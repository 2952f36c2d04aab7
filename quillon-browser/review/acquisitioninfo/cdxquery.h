#pragma once

#include "webarchivepage.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QJsonArray>
#include <QString>
#include <QUrl>

// The Wayback Machine's CDX query: the request of one page of at most 100
// captures of an exact URL, and the reading of its JSON answer.

// Invalid dates leave that end open; an empty resume key asks for the first
// page. A resume key that is not printable ASCII, or that holds "&" or "#",
// gives an invalid URL.
QUrl buildCdxQueryUrl(const QUrl &target, const QDate &from, const QDate &to,
                      const QString &resumeKey);
// True for a usable answer, which may hold no capture; false with the page
// empty and the message in error otherwise. Unusable rows are dropped.
bool parseCdxPage(const QByteArray &body, WebArchivePage &page, QString *error = nullptr);
// The row's cell of the named column as trimmed text; empty when the header
// has no such column or the row is too short.
QString cdxCell(const QHash<QString, int> &columns, const QJsonArray &row, const QString &name);
