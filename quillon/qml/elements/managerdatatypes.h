#pragma once

// Registers the records the forms declare and the panes read, in modules of
// their own: Acquisition (Quillon.Acquisition), Case (Quillon.Case),
// Evidence (Quillon.Evidence, made only by its acquisition), FileInfo and
// HashInfo, with their pointer types. Here, below the forms, so that a form
// imports nothing of the controller above it; the controller calls it.
void registerManagerDataTypes();
