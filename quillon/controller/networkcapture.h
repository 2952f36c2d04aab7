#pragma once

#include <memory>

class Acquisition;
class Configuration;
class NetworkDump;
class SessionInfo;
class Storage;

// The one capture of a web acquisition's network traffic kept while the
// browser runs, and whether a capture program is installed for the forms to
// offer one. Main thread only; nothing given is owned.
class NetworkCapture
{
public:
    NetworkCapture(Configuration *configuration, SessionInfo *session);
    ~NetworkCapture();

    // False until checkInstalled.
    bool installed() const { return m_installed; }
    void checkInstalled();

    // Starts a capture when the acquisition asks for one, returning once it
    // runs; the capture kept before is stopped first, so that it closes its
    // file. An acquisition without network traffic leaves it running.
    void start(Storage *storage, Acquisition *acquisition);
    // The capture kept, if any, ends.
    void release();

private:
    Configuration *m_configuration;
    SessionInfo *m_session;
    std::unique_ptr<NetworkDump> m_dump;
    bool m_installed = false;
};
