#include "controller/quillon.h"

void Quillon::startRecording(QVariant, int, int) {}

void Quillon::pauseRecording() {}

void Quillon::resumeRecording() {}

void Quillon::endScreenAcquisition(int) {}
