#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// Stores a case's status, and with closureDateMs its closure date, in the
// case database at databasePath: exactly one row of Cases changes inside a
// transaction, or none does. Opens and removes a connection of its own on the
// calling thread, so any thread may call it, several at once. On failure the
// error text (when given) says why; it is left alone on success.
bool persistCaseState(const QString &databasePath, const QString &caseId, const QString &status,
                      std::optional<qint64> closureDateMs = std::nullopt,
                      QString *error = nullptr);

// As persistCaseState, but the closure date is always written: none leaves
// it empty, as it was before a failed closure.
bool restoreCaseState(const QString &databasePath, const QString &caseId, const QString &status,
                      std::optional<qint64> closureDateMs, QString *error = nullptr);
