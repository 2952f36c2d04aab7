#pragma once

#include "norvalib_global.h"

#include "foundation/objectbase.h"

// One regular-expression definition of the configuration database: its name,
// its pattern (the value), whether it is switched on (checked) and whether the
// system supplies it.
class NORVALIB_EXPORT Regex : public ObjectBase
{
    Q_OBJECT
    Q_PROPERTY(bool buildIn READ buildIn WRITE setBuildIn NOTIFY buildInChanged)

public:
    explicit Regex(QObject *parent = nullptr);

    bool buildIn() const;
    void setBuildIn(bool buildIn);

signals:
    void buildInChanged();

private:
    bool m_buildIn = false;
};
