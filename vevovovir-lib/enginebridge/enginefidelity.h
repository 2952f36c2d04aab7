#pragma once

#include "vevovovirlib_global.h"

#include <QList>
#include <QString>
#include <QStringList>

// What the engine bridge could not observe exactly. Records carry these marks so
// that stored evidence states its real fidelity instead of claiming more.
// Values are stored: append new ones at the end of the enum and of the text table.
enum class EngineFidelity : int {
    RequestHeaderOrderRebuilt = 0,
    RawHeadersUnavailable,
    MemoryCacheHit,
    CorsPreflight,
    ServiceWorkerResponse,
    BodyDecoded,
    RedirectBodyUnavailable,
    UploadBodyUnavailable,
    BodyOverCaptureLimit,
    BodyUnavailable,
    InterceptorCallUnmatched,
    InterceptorMatchAmbiguous,
    ResponseHeadersRebuilt,
    CookieChangeCauseInferred,
    CookieChangeCauseUnknown,
    CookieTimesUnavailable,
    SecondCertificateChainUnavailable,
    UserAgentScriptsSeeProfileAgent,
    CookieMetadataIncomplete,
    CookieSourceTypeInferred,
    CookieTextReencoded,
    CookieExpiryMillisecondPrecision,
    RequestUnannounced,
};

using EngineFidelityMarks = QList<EngineFidelity>;

VEVOVOVIRLIB_EXPORT QString engineFidelityText(EngineFidelity mark);
VEVOVOVIRLIB_EXPORT QStringList engineFidelityTexts(const EngineFidelityMarks &marks);
// Adds the mark once.
VEVOVOVIRLIB_EXPORT void addEngineFidelity(EngineFidelityMarks &marks, EngineFidelity mark);
