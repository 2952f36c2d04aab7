#pragma once

#include "evidence/output/packagecompressionmeasurement.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

// The records of the counterfactual package benchmark, which measures what the
// final package would cost without some timestamp features. Both are written
// through logEvidenceTiming.

// One "final_package_counterfactual" record for a measured package variant;
// excludedPaths are the paths left out of it, in their order (none for
// "all_features").
void logPackageVariantTiming(const QString &evidenceId,
                             const PackageCompressionMeasurement &measurement,
                             const QStringList &excludedPaths);

// One "counterfactual" record for a feature, against the "all_features"
// measurement (reference). The package savings count only when both packages
// compressed; they may be negative.
void logFeatureCounterfactual(const QString &evidenceId,
                              const PackageCompressionMeasurement &reference,
                              const QString &feature, const QString &variant,
                              qint64 featureWorkNs, qint64 directSavingsNs,
                              const QString &assumption,
                              const PackageCompressionMeasurement &variantMeasurement,
                              const QStringList &removedFromPackage,
                              const QStringList &removedFromFilesystem);
