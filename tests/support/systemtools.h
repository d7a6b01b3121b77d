#pragma once

#include <QString>
#include <QStringList>

// The system's own tools that tests run as root (losetup, mkfs, mount helpers), and the private
// mount namespace their mounts live in.

struct Tool
{
    QString name;
    QString package; // the Debian package that has it
};

// The tool's path; root's tools are often outside a test runner's PATH. Empty when missing.
QString findTool(const Tool &tool);

struct ToolRun
{
    bool ok = false;
    QString output; // standard output, trimmed
    QString error;  // why it failed: missing, hung, or its exit code and standard error
};

// Runs the tool to its end (at most 30 s).
ToolRun runTool(const Tool &tool, const QStringList &arguments);

// Moves this process into a mount namespace of its own, once: mounts made after this are seen by
// this process and those it starts only, and go with them. Returns why it could not; empty when
// it could.
QString enterPrivateMountNamespace();
