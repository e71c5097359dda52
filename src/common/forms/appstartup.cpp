#include "common/forms/appstartup.h"

#include <QApplication>
#include <QFileInfo>
#include <QStyleFactory>

const QString programVersion = QStringLiteral("2019.12.3.45");

void addPluginFolder(int argc, char** argv)
{
    if (argc < 1 || !argv[0])
        return;
    const QString folder = QFileInfo(QString::fromLocal8Bit(argv[0])).path() + QStringLiteral("/plugins");
    QCoreApplication::addLibraryPath(QFileInfo(folder).absoluteFilePath());
}

void setUpApplication(const QString& applicationName)
{
    QApplication::setApplicationName(applicationName);
    QApplication::setOrganizationName(QStringLiteral("Halvern"));
    QApplication::setOrganizationDomain(QStringLiteral("halvern.com"));
    QApplication::setApplicationVersion(programVersion);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("fusion")));
    QApplication::setPalette(darkApplicationPalette());
}

QPalette darkApplicationPalette()
{
    QPalette palette;
    const QColor grey(91, 91, 91);
    const QColor blue(42, 130, 218);
    palette.setColor(QPalette::Window, grey);
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::Base, QColor(55, 55, 55));
    palette.setColor(QPalette::AlternateBase, grey);
    palette.setColor(QPalette::ToolTipBase, Qt::white);
    palette.setColor(QPalette::ToolTipText, Qt::white);
    palette.setColor(QPalette::Text, Qt::white);
    palette.setColor(QPalette::Button, grey);
    palette.setColor(QPalette::ButtonText, Qt::white);
    palette.setColor(QPalette::BrightText, Qt::red);
    palette.setColor(QPalette::Link, blue);
    palette.setColor(QPalette::Highlight, blue);
    palette.setColor(QPalette::HighlightedText, Qt::black);
    return palette;
}
