#include "callerindex.h"
#include "entrypointguard.h"
#include "indexrecovery.h"
#include "searchquery.h"
#include "textarguments.h"
#include "writercache.h"

#include <vector>

// FTS$SEARCH(index, query, limit): the best matches first, as FTS$ID (the
// row's "ID") and FTS$SCORE. A missing or stale folder is rebuilt first. The
// process holding the index's writer searches through it, its applied
// changes not yet committed included.
FB_UDR_BEGIN_PROCEDURE(fts_search)
FB_UDR_MESSAGE(InMessage, (FB_INTL_VARCHAR(252, Utf8CharSet), indexName)(
                              FB_INTL_VARCHAR(32764, Utf8CharSet), query)(FB_INTEGER, limit));
FB_UDR_MESSAGE(OutMessage, (FB_BIGINT, id)(FB_DOUBLE, score));

FB_UDR_EXECUTE_PROCEDURE
{
    matches = EntryPointGuard::run(status, [&] {
        const std::string name = textArgument(in->indexName, in->indexNameNull, "index");
        const std::string text = textArgument(in->query, in->queryNull, "query");
        if (in->limitNull)
            throw FulltextError("Full-text procedure: limit must not be NULL");
        CallerIndex called(status, context, name);
        WriterCache &cache = WriterCache::instance();
        const std::unique_lock<std::mutex> lock = cache.lock();
        if (PendingIndex *pending = cache.openIndex(called.store().path()))
            return SearchQuery(text).run(pending->writer(), in->limit);
        const std::string reason = called.store().staleness();
        if (!reason.empty())
            IndexRecovery::rebuild(called.routine(), called.session(), called.store(),
                                   called.index(), reason);
        return SearchQuery(text).run(called.store().reader(), in->limit);
    });
}

FB_UDR_FETCH_PROCEDURE
{
    if (next >= matches.size())
        return false;
    out->idNull = FB_FALSE;
    out->id = matches[next].id;
    out->scoreNull = FB_FALSE;
    out->score = matches[next].score;
    ++next;
    return true;
}

std::vector<SearchQuery::Match> matches;
size_t next = 0;
FB_UDR_END_PROCEDURE
