#include "controller/quillon.h"

void Quillon::screenshotScreen(bool, QRect) {}

void Quillon::finishScreenScreenshot(QRect) {}

void Quillon::screenshotMail(QVariant) {}

void Quillon::screenshotMobile(QVariant) {}
