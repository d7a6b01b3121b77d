#pragma once

#include <QString>

namespace torvane {

// Where the rename run, the undo and the log deletion send what the user is to read. The main
// window shows each text in a message box; tests record them.
class Reporter
{
public:
    virtual ~Reporter() = default;
    virtual void showMessage(const QString &text) = 0;
};

} // namespace torvane
