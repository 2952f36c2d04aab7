#pragma once

#include <QByteArray>

#include <functional>

// What fetching one domain artifact brought.
struct DomainFetch
{
    // What the evidence file holds: the document, or a labelled account of
    // why there is none (an error status line and the server's bytes, or a
    // plain statement of a network failure, a time-out or a page without web
    // origin).
    QByteArray bytes;
    // The bytes are the site's document (a 2xx answer, a WHOIS record). Only
    // a document is cached; anything else is asked for again next time.
    bool document = false;
};

using DomainFetcher = std::function<DomainFetch()>;
