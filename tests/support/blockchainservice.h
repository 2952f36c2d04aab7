#pragma once

#include "localhttpserver.h"

#include <memory>

// The blockchain timestamp service on 127.0.0.1, made the one the program submits to,
// answering every submission with the response given; null when it could not listen.
std::unique_ptr<LocalHttpServer> serveBlockchainService(const LocalHttpServer::Response &answer);
