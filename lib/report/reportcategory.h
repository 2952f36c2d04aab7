#pragma once

// Kind of report a customisation sample shows.
enum class ReportCategory : int { Acquisition = 0, Evidence = 1 };
