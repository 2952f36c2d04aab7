/*
 * Wraps each request Qt reports in an ExtendedRequestInfo with the storage name and passes it to
 * the handler before returning to Qt.
 */
#include "interceptoradapter.h"

#include "enginebridge/extendedrequestinfo.h"

#include <utility>

InterceptorAdapter::InterceptorAdapter(QString storageName, Handler handler, QObject *parent)
    : QWebEngineUrlRequestInterceptor(parent)
    , m_storageName(std::move(storageName))
    , m_handler(std::move(handler))
{
}

void InterceptorAdapter::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    // Lives only for this call, so the handler must not keep a reference.
    ExtendedRequestInfo extended(info, m_storageName);
    m_handler(extended);
}
