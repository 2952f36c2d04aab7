#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <memory>
#include <vector>

// The conditions of one legacy block-rules file as one load read them. Loads
// make new sets and never change one, so a check keeps the set it started with.
class LegacyRuleSet
{
public:
    // A missing or unreadable file (logged by the file reader), text that is
    // not JSON and a root without a "rules" array give no conditions. The set
    // needs the body when the file's text holds bodyMarker anywhere.
    static std::shared_ptr<const LegacyRuleSet> read(const QString &path,
                                                     const QByteArray &bodyMarker);

    // The "conditions" object of each rule in file order; {} where a rule has none.
    const std::vector<nlohmann::json> &conditions() const { return m_conditions; }
    bool needsBody() const { return m_needsBody; }

private:
    std::vector<nlohmann::json> m_conditions;
    bool m_needsBody = false;
};
