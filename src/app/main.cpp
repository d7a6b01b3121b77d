/*
 * Starts the graphical program. It names itself, sets its version and icon, installs a translation
 * for the system's language, reads one optional folder from the command line, and shows the main
 * window on that folder. The translation is installed before the parser is set up, so the help and
 * description the parser prints are already translated.
 */
#include "shell/shell.h"
#include "torvane_version.h"
#include "ui/icon.h"
#include "ui/language.h"
#include "ui/mainform.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("torvane"));
    QApplication::setApplicationVersion(QStringLiteral(TORVANE_VERSION));
    QApplication::setWindowIcon(torvane::programIcon());
    const auto translation = torvane::translationFor(QLocale::system());
    if (translation)
        QCoreApplication::installTranslator(translation.get());

    QCommandLineParser parser;
    parser.setApplicationDescription(QCoreApplication::translate(
        "main", "ファイルネームの一括変更、Htmlのリンク修正をします。"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("folder"),
                                 QCoreApplication::translate("main", "開くフォルダ"),
                                 QStringLiteral("[folder]"));
    parser.process(app);

    // The shell is declared before the window, so it is destroyed after the window.
    torvane::SystemShell shell;
    // A relative folder is taken from where the program was started.
    const QStringList folders = parser.positionalArguments();
    // With no argument the window gets an empty string. Arguments after the first are ignored.
    const QString startFolder = folders.isEmpty()
                                    ? QString()
                                    : QDir::cleanPath(QDir::current().absoluteFilePath(folders[0]));
    torvane::Mainform window(shell, startFolder);
    window.show();
    return app.exec();
}
