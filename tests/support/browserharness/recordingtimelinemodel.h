#pragma once

#include "review/models/acquisitiontimelinemodel.h"

// The review's acquisition timeline model whose opening and closing are
// recorded in BrowserHarness; it opens every acquisition.
class RecordingTimelineModel final : public AcquisitionTimelineModel
{
    Q_OBJECT

public:
    using AcquisitionTimelineModel::AcquisitionTimelineModel;

    bool open(const QString &evidenceDbPath, const QString &cookieDbPath,
              const QString &certificateDbPath) override;
    void close() override;
};
