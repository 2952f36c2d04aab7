#pragma once

// The direction of traffic that a rule applies to. The numbers are fixed.
enum class XAPTRuleDirection : int { Unknown = 0, Inbound = 1, Outbound = 2, Both = 3 };
