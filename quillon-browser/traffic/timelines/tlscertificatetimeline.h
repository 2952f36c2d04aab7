#pragma once

#include "traffic/timelines/sealedtimeline.h"
#include "traffic/timelines/tlscertificateobservation.h"

// The TLS certificate timeline as the session drives it: the observations of
// the views' loads, then its sealing.
class TlsCertificateTimeline : public SealedTimeline
{
public:
    // False (see lastError) when refused.
    virtual bool recordObservation(TlsCertificateObservation observation) = 0;
    // Why the sealing failed; empty when it did not.
    virtual QString sqliteLastError() const = 0;

protected:
    ~TlsCertificateTimeline() = default;
};
