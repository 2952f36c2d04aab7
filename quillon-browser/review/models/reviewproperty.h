#pragma once

// Stores the value and emits the owner's change signal only when it really changed.
template <typename Owner, typename Value>
void assignReviewProperty(Owner *owner, Value &field, const Value &value, void (Owner::*changed)())
{
    if (field == value)
        return;
    field = value;
    emit (owner->*changed)();
}
