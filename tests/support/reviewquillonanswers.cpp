/*
 * Asks the file system anew on each call; a folder counts too.
 */
#include "reviewquillonanswers.h"

#include <QFileInfo>

bool ReviewQuillonAnswers::fileExist(const QString &path) const
{
    return QFileInfo::exists(path);
}
