#pragma once

#include <QString>
#include <QStringList>

// What one of the poppler tools (pdfinfo, pdftotext, pdftoppm) writes to its
// standard output, or "<program failed>" when it does not run or fails.
QString pdfToolOutput(const QString &program, const QStringList &arguments);
