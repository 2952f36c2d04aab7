#include "socialmetadata/socialpostmetadata.h"

#include "evidencereport/socialmetadatafields.h"

// The field and item catalogues are the report's tables (norva-lib): one copy.

const QStringList &SocialPostMetadata::catalogueNames()
{
    static const QStringList names = [] {
        QStringList list;
        for (const SocialMetadataField &field : SocialMetadataFields::targetFields())
            list.append(QString::fromLatin1(field.key));
        return list;
    }();
    return names;
}

bool SocialPostMetadata::isMediaField(const QString &name)
{
    return SocialMetadataFields::isMediaField(name);
}

bool SocialPostMetadata::isProfileField(const QString &name)
{
    return SocialMetadataFields::isProfileField(name);
}

bool SocialPostMetadata::isDocumentField(const QString &name, bool profile)
{
    return SocialMetadataFields::isDocumentField(name, profile);
}

bool SocialPostMetadata::catalogueKind(const QString &collection, const QString &name,
                                       FieldKind *kind)
{
    const QVector<SocialMetadataField> *rows = collection.isEmpty()
                                                   ? &SocialMetadataFields::targetFields()
                                                   : SocialMetadataFields::collectionFields(
                                                       collection);
    const SocialMetadataField *row = rows ? SocialMetadataFields::find(*rows, name) : nullptr;
    if (!row)
        return false;
    *kind = static_cast<FieldKind>(row->kind);
    return true;
}

bool SocialPostMetadata::isFormatAdmitted(FieldKind kind, const QString &format)
{
    switch (kind) {
    case FieldKind::Identity: {
        static const QStringList formats = {"id",   "numericId",  "instagramMediaId",
                                            "text", "profileUrl", "stringId"};
        return formats.contains(format);
    }
    case FieldKind::Time: {
        static const QStringList formats = {"unixSeconds", "iso8601", "rawTime"};
        return formats.contains(format);
    }
    case FieldKind::Text:
        return format == QLatin1String("text");
    case FieldKind::Identifier:
        return format == QLatin1String("stringId");
    case FieldKind::Count:
        return format == QLatin1String("unsignedInteger");
    case FieldKind::Flag:
        return format == QLatin1String("boolean");
    }
    return false;
}

QJsonObject SocialPostMetadata::emptyDocument(const QString &status, bool profile)
{
    QJsonObject fields;
    for (const QString &name : catalogueNames()) {
        if (isDocumentField(name, profile))
            fields.insert(name, QJsonObject{{"status", "not_found"},
                                            {"value", QString()},
                                            {"provenance", QJsonArray()}});
    }
    return QJsonObject{{"schemaVersion", 1},
                       {"platform", QString()},
                       {"documentUrl", QString()},
                       {"target", QJsonObject()},
                       {"ruleVersion", QString()},
                       {"observedAtUtc", QString()},
                       {"status", status},
                       {"fields", fields},
                       {"diagnostics", QJsonArray()}};
}

void SocialPostMetadata::appendDiagnostic(QJsonArray *diagnostics, const QString &code,
                                          int scriptIndex)
{
    QJsonObject entry{{"code", code}};
    if (scriptIndex >= 0)
        entry.insert(QStringLiteral("scriptIndex"), scriptIndex);
    diagnostics->append(entry);
}
