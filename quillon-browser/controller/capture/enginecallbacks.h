#pragma once

#include "foundation/enums.h"

#include <QString>

class QImage;
class QObject;

// The page capture engine's five result callbacks. The engine hands the
// controller back as the context; each does nothing (or logs) when it is not
// one. GUI thread.

// The finishing text of an autoscroll run (quillonfinalize.cpp).
void onFinishingText(const QString &text, QObject *context);
// A page source (quillonpagesource.cpp).
void onPageSource(const QString &source, const bool &autoscroll, const bool &evidence,
                  const bool &fullPage, QObject *context);
// One image of a scrolled page shot (quillonengineimages.cpp).
void onCapturedImage(QImage &image, const Enums::EvidenceType &type, const int &index,
                     const bool &last, QObject *context);
// The notice before an autoscroll that produces evidence (quillonbaseline.cpp).
void onCaptureStarting(QObject *context);
// A page source for the social scraper (quillon.cpp).
void onSourceUpdate(const QString &source, QObject *context);
