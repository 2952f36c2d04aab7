/*
 * Reports success without reading or changing the run it is given.
 */
#include "pageshotpdfs.h"

#include "evidence/finalizationrun.h"

bool createA4PageshotPdfs(FinalizationRun &)
{
    return true;
}
