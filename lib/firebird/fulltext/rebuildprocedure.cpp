#include "callerindex.h"
#include "entrypointguard.h"
#include "relationrows.h"
#include "textarguments.h"
#include "writercache.h"

// FTS$MANAGEMENT.FTS$REBUILD_INDEX(index): builds the index from the rows its
// caller's transaction sees, declarations made in it included. A writer the
// process holds is given up first: the changes it applied stay in the log.
FB_UDR_BEGIN_PROCEDURE(fts_rebuild_index)
FB_UDR_MESSAGE(InMessage, (FB_INTL_VARCHAR(252, Utf8CharSet), indexName));

FB_UDR_EXECUTE_PROCEDURE
{
    EntryPointGuard::run(status, [&] {
        const std::string name = textArgument(in->indexName, in->indexNameNull, "index");
        CallerIndex called(status, context, name);
        WriterCache &cache = WriterCache::instance();
        const std::unique_lock<std::mutex> lock = cache.lock();
        if (PendingIndex *pending = cache.openIndex(called.store().path()))
            pending->discard();
        Xapian::WritableDatabase writer = called.store().emptyWriter();
        RelationRows rows(called.session(), called.index());
        IndexStore::fill(writer, rows);
        IndexStore::commit(writer, called.index().generation);
    });
}

FB_UDR_FETCH_PROCEDURE
{
    return false;
}
FB_UDR_END_PROCEDURE
