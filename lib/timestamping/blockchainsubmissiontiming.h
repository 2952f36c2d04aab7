#pragma once

#include <QString>

// What one blockchain timestamp submission did and how long it took.
struct BlockchainSubmissionTiming
{
    qint64 serviceNs = 0; // the whole call
    qint64 httpNs = 0;    // from sending until the exchange ended
    bool requested = false;
    bool httpAttempted = false;
    bool httpSucceeded = false;
    bool responseAccepted = false;
    bool artifactCreatedThisRun = false;
    bool artifactWritten = false;
    // "success", "disabled", "timeout", ...; see BlockChain.
    QString outcome;
};
