#pragma once

#include <QString>

// An X display number held for this process through the X servers' lock file
// (/tmp/.X<N>-lock), which every X server of the machine honours in whatever
// network namespace it runs. Xvfb takes no lock when it chooses its own number
// ("-displayfd"), and finds a number in use only by its abstract socket, which
// a server in another network namespace does not see: such a server took the
// number of a display in use, replaced its socket file and removed it at exit,
// and clients in other namespaces then reached the wrong display or none.
class DisplayClaim
{
public:
    DisplayClaim() = default;
    ~DisplayClaim();

    // Holds the first number from `from` that no lock holds and no server's
    // socket file names; a lock left by a process that ended is taken over.
    bool claim(int from, QString *error);
    // -1 while none is held.
    int number() const { return m_number; }
    void release();

private:
    Q_DISABLE_COPY_MOVE(DisplayClaim)

    int m_number = -1;
};
