#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// Rules documents for the social metadata tests, built from the accepted fixture
// (data/rules-accepted.json of tests/vevovovir-lib/socialmetadata) by changing one
// value at a time.

// Any JSON value written as text, also a bare scalar; empty text gives undefined.
QJsonValue jsonFromText(const QString &text);

// The root with the value at `path` (keys and indexes) replaced; an undefined value
// removes the member or element, and an index outside the array appends.
QJsonValue jsonReplaced(const QJsonValue &root, const QJsonArray &path, const QJsonValue &value);

// The adapter of that name in a rules object, or an empty object.
QJsonObject rulesAdapter(const QJsonObject &rules, const QString &name);

// A document of schema version 1 and version "1.0.0.0" holding these adapters.
QJsonObject rulesDocument(const QJsonArray &adapters);

// The compact JSON text of an object.
QByteArray compactJson(const QJsonObject &object);

// What SocialPostMetadata::parseRules says of the bytes: empty when it accepted them,
// else the code of its one diagnostic. Fails the running test when the outcome is
// malformed: a refusal must hand back an empty rules object and exactly one entry
// holding only its code; an acceptance no entry and the document's own object.
QString rulesRefusal(const QByteArray &bytes);
