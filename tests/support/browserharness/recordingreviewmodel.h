#pragma once

#include "browserharness.h"

#include <QString>

// A review model of the program (the cookie or the TLS certificate one) whose
// construction with its path and whose closing are also recorded in
// BrowserHarness, under the model's class name. It keeps the model's
// meta-object: QML sees the program's model.
template <typename Model>
class RecordingReviewModel final : public Model
{
public:
    RecordingReviewModel(const QString &name, const QString &path, QObject *parent)
        : Model(path, parent)
        , m_name(name)
    {
        BrowserHarness::instance().record(m_name, {path});
    }

    void closeDatabase() override
    {
        BrowserHarness::instance().record(m_name + QStringLiteral("::closeDatabase"));
        Model::closeDatabase();
    }

private:
    QString m_name;
};
