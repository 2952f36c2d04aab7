#pragma once

#include "traffic/interception/tableviewmodel.h"

#include <QObject>

// The mail controller as the table reaches it (quillon.mailController): its message list and
// the signal the list's cell writer raises.
class TestMailController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(TableViewModel *model READ model CONSTANT)

public:
    explicit TestMailController(QObject *parent = nullptr)
        : QObject(parent)
    {
    }

    TableViewModel *model() const { return m_model; }
    void setModel(TableViewModel *model) { m_model = model; }

signals:
    void selectedChanged();

private:
    TableViewModel *m_model = nullptr;
};
