#pragma once

class FinalizationRun;

// Binds the current evidence's page shots into A4 PDFs and registers each PDF
// and its summary with their events (unless the capture engine already wrote
// the evidence's single A4 PDF). At the first failure it stops the
// finalisation with the "pageshot PDF summary" label and returns false, so
// the caller only returns; what was registered before stays.
bool createA4PageshotPdfs(FinalizationRun &run);
