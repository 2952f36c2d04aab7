#pragma once

#include <QString>
#include <QWebEngineUrlRequestInterceptor>

#include <functional>

class ExtendedRequestInfo;

// The Qt interceptor installed on one profile: it turns Qt's call into the
// intercept phase of the extended interceptor, with the profile's storage name.
class InterceptorAdapter : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT

public:
    using Handler = std::function<void(ExtendedRequestInfo &info)>;

    InterceptorAdapter(QString storageName, Handler handler, QObject *parent = nullptr);

    void interceptRequest(QWebEngineUrlRequestInfo &info) override;

private:
    QString m_storageName;
    Handler m_handler;
};
