#pragma once

// Registers the case manager's own QML elements: ButtonHoverGuard in module
// Sablonet.Ui 1.0. Called once before the first document is loaded.
void registerManagerUiTypes();
