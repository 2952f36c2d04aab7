/*
 * Registers itself for one URL scheme, so QDesktopServices::openUrl appends to a list until
 * destruction.
 */
#include "urlopenings.h"

#include <QDesktopServices>

UrlOpenings::UrlOpenings(const QString &scheme)
    : m_scheme(scheme)
{
    QDesktopServices::setUrlHandler(scheme, this, "open");
}

UrlOpenings::~UrlOpenings()
{
    QDesktopServices::unsetUrlHandler(m_scheme);
}

void UrlOpenings::open(const QUrl &url)
{
    opened.append(url);
}
