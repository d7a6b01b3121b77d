// Shows the name, version and description it is given as one argument: "name/version/text".

#include <QApplication>
#include <QMessageBox>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    const QString line = arguments.mid(1).join(u' ');
    const QStringList pieces = line.split(u'/');
    const QString name = pieces.value(0);
    const QString version = pieces.value(1);
    const QString description = pieces.mid(2).join(u'/');

    QMessageBox box;
    box.setWindowTitle(QStringLiteral("About ") + name);
    box.setIcon(QMessageBox::Information);
    box.setText(QStringLiteral("<b>") + name.toHtmlEscaped() + QStringLiteral("</b> ") +
                QStringLiteral("バージョン ") + version.toHtmlEscaped());
    box.setInformativeText(description);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return 0;
}
