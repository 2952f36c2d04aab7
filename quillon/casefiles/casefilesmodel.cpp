#include "casefiles/casefilesmodel.h"

CaseFilesModel::CaseFilesModel(QObject *parent) : QObject(parent) {}
