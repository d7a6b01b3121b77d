#pragma once

#include "workbench/reporter.h"

#include <QStringList>

// Keeps every message instead of showing it.
class RecordingReporter : public torvane::Reporter
{
public:
    void showMessage(const QString &text) override { messages.append(text); }

    QStringList messages;
};
