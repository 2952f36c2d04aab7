#pragma once

#include <QVariantList>

// The content languages the acquisition forms offer: one entry {name, code}
// per BCP 47 code Qt knows ("German (de-AT)"), the C locale left out, sorted
// by name. Built once per process, also when first asked from two threads.
class ContentLanguages
{
public:
    static const QVariantList &all();

private:
    static QVariantList build();
};
