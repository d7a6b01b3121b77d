#pragma once

#include "workbench/renamerun.h"

#include <QStringList>

// The former names of the rows a run reported as failed, in the order reported.
QStringList failedNames(const torvane::RenameRunResult &result);
