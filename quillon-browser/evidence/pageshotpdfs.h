#pragma once

class FinalizationRun;

// Binds the current evidence's page shots into A4 PDFs and registers each PDF
// and its summary with their events (unless the capture engine already wrote
// the evidence's single A4 PDF). False at the first failure; what was
// registered before stays.
bool createA4PageshotPdfs(FinalizationRun &run);
