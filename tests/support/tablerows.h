#pragma once

#include <QString>

class TableViewModel;

// The row of the object whose identifier property holds the id; -1 for none
// or an empty id.
int rowOf(const TableViewModel *model, const char *property, const QString &id);
