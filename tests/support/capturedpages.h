#pragma once

#include "localhttpserver.h"

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QString>
#include <QTemporaryDir>

class WorkspaceDatabase;

// HTML pages served on 127.0.0.1, fetched over HTTP and handed to a workspace's
// captured-traffic table as the browser hands its exchanges: the row with its
// response body in the table's chunked store (or, for a legacy page, in the row's
// own column), then the response dump, which extracts the page's texts and queues
// the document for the workspace's full-text table. Text extraction needs the main
// thread of a GUI application; the response script (ResponseScript::scriptPath())
// and the Firebird runtime are the test's.
class CapturedPages
{
public:
    struct Page
    {
        QByteArray path;         // request target, "/pages/a.html"
        QByteArray html;         // the document served, as it goes on the wire
        QString uid;             // the captured row's UID
        qint64 timeStamp = 0;    // capture time, milliseconds since 1970 UTC
        QString tab;             // the tab's UID; empty for the fixture's own tab
        bool legacyBody = false; // body in the row's column instead of the chunked store
    };

    explicit CapturedPages(WorkspaceDatabase *workspace);

    // Serves, fetches and captures the pages, then waits until the full-text table
    // holds every one of them. False with the reason when one went wrong.
    bool capture(const QList<Page> &pages, QString *error);
    QString url(const QByteArray &path) const { return m_server.url(QString::fromUtf8(path)); }

private:
    struct Fetched
    {
        QByteArray body;
        QString mimeType;
        QString rawHeaders;
    };

    bool fetch(const Page &page, Fetched *fetched, QString *error);
    bool record(const Page &page, const Fetched &fetched, QString *error);
    int indexedDocuments() const;

    WorkspaceDatabase *m_workspace;
    LocalHttpServer m_server;
    QNetworkAccessManager m_network;
    QTemporaryDir m_dumpFolder;
    quint32 m_nextId = 1;
};
