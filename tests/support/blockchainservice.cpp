#include "blockchainservice.h"

#include "foundation/systemvars.h"

namespace {

const QByteArray ServicePath = "/timestamp";

} // namespace

std::unique_ptr<LocalHttpServer> serveBlockchainService(const LocalHttpServer::Response &answer)
{
    auto service = std::make_unique<LocalHttpServer>();
    if (!service->listen())
        return nullptr;
    service->setResponse(ServicePath, answer);
    SystemVars::GetInstance()->timestamp = service->url(QString::fromLatin1(ServicePath));
    return service;
}
