/*
 * Builds scripts for the page by joining resource files, the modal context script first, so that
 * what follows runs with it already evaluated.
 */
#include "capture/vevovovir.h"

#include "foundation/filesystemutil.h"

namespace {

// Read on every call: the scripts are the library's own resources.
QString resourceScript(const char *path)
{
    return QString::fromUtf8(FileSystemUtil::readFile(QString::fromLatin1(path)));
}

constexpr char ModalContextScript[] = ":/facebook-modal-context.js";

} // namespace

QString Vevovovir::getDivsScript()
{
    // The newline keeps a line comment ending the first script from swallowing the next.
    return resourceScript(ModalContextScript) + QLatin1Char('\n')
        + resourceScript(":/divs.txt");
}

QString Vevovovir::getScrollableDivFilterScript()
{
    return resourceScript(ModalContextScript) + QLatin1Char('\n')
        + resourceScript(":/scrollable-div-filter.js");
}

QString Vevovovir::getFacebookModalContextScript()
{
    // Evaluates to JSON text holding only the active field.
    return resourceScript(ModalContextScript)
        + QStringLiteral("\n(function() { var context = norvaFacebookModalContext(false);"
                         " return JSON.stringify({active: context.active}); })();");
}
