// Shows the name, version and description it is given as one argument: "name/version/text".

#include "ui/language.h"

#include <QApplication>
#include <QMessageBox>

// Shows one translated message box, built from a name, a version and a description, and stays open
// until it is closed.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const auto translation = torvane::translationFor(QLocale::system());
    if (translation)
        QCoreApplication::installTranslator(translation.get());
    // The description Torvane passes, listed here for the translation tools.
    [[maybe_unused]] static const char *const torvaneDescription =
        QT_TRANSLATE_NOOP("About", "ファイルネームの一括変更、Htmlのリンク修正をします。");
    const QStringList arguments = QApplication::arguments();
    // Rejoins arguments that the shell split apart, so a description containing spaces arrives
    // whole.
    const QString line = arguments.mid(1).join(u' ');
    const QStringList pieces = line.split(u'/');
    const QString name = pieces.value(0);
    const QString version = pieces.value(1);
    // Everything after the second slash is rejoined: "X/Y/a/b" gives name X, version Y and
    // description "a/b".
    const QString description = pieces.mid(2).join(u'/');

    QMessageBox box;
    box.setWindowTitle(QCoreApplication::translate("About", "About %1").arg(name));
    box.setIcon(QMessageBox::Information);
    box.setText(QStringLiteral("<b>") + name.toHtmlEscaped() + QStringLiteral("</b> ") +
                QCoreApplication::translate("About", "バージョン ") + version.toHtmlEscaped());
    // The description is used as the source text for a translation lookup, so only texts
    // registered for the tools get translated.
    box.setInformativeText(QCoreApplication::translate("About", description.toUtf8().constData()));
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return 0;
}
