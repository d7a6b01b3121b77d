#include "shell/shell.h"
#include "torvane_version.h"
#include "ui/icon.h"
#include "ui/mainform.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("torvane"));
    QApplication::setApplicationVersion(QStringLiteral(TORVANE_VERSION));
    QApplication::setWindowIcon(torvane::programIcon());

    torvane::SystemShell shell;
    torvane::Mainform window(shell);
    window.show();
    return app.exec();
}
