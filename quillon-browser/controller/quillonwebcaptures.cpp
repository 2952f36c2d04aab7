// Screenshots of the acquisition window, region shots and page sources.
#include "controller/quillon.h"

void Quillon::screenshot(QVariant, QVariant, QVariant, int) {}

void Quillon::manualScreenshot(QVariant, int, int, int, int) {}

void Quillon::manualScreenshotWeb(QVariant, QVariant, int, int, int, int) {}

void Quillon::source(QVariant, QVariant, QVariant, QString) {}
