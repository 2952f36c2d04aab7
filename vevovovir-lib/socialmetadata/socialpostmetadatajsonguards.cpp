#include "socialmetadata/socialpostmetadata.h"

bool SocialPostMetadata::jsonNestingWithin(const QByteArray &json, int limit)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char byte : json) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (byte == '\\')
                escaped = true;
            else if (byte == '"')
                inString = false;
        } else if (byte == '"') {
            inString = true;
        } else if (byte == '[' || byte == '{') {
            if (++depth > limit)
                return false;
        } else if (byte == ']' || byte == '}') {
            --depth;
        }
    }
    return true;
}

bool SocialPostMetadata::countJsonNodes(const QJsonValue &value, int depth, int *count)
{
    if (depth > MaximumDepth || ++*count > MaximumNodes)
        return false;
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (const QJsonValue &element : array) {
            if (!countJsonNodes(element, depth + 1, count))
                return false;
        }
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            if (!countJsonNodes(it.value(), depth + 1, count))
                return false;
        }
    }
    return true;
}
