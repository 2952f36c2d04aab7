#include "controller/networkcapture.h"

#include "acquisitions/networkdump/networkdump.h"
#include "platform/settings/configuration.h"

#include "session/acquisition.h"

NetworkCapture::NetworkCapture(Configuration *configuration, SessionInfo *session)
    : m_configuration(configuration), m_session(session)
{
}

NetworkCapture::~NetworkCapture() = default;

void NetworkCapture::checkInstalled()
{
    m_installed = m_configuration->checkWireshark();
}

void NetworkCapture::start(Storage *storage, Acquisition *acquisition)
{
    if (!acquisition->doNetworkTraffic())
        return;
    release();
    m_dump = std::make_unique<NetworkDump>(storage, m_configuration, m_session, acquisition);
}

void NetworkCapture::release()
{
    m_dump.reset();
}
