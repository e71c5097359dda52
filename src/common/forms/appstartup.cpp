#include "common/forms/appstartup.h"

#include "common/forms/programstyle.h"

#include <QApplication>
#include <QFileInfo>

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
    QApplication::setStyle(new ProgramStyle());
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
    // The roles above are set for every colour group, the disabled one
    // included, which would draw a disabled control exactly like an enabled
    // one. This grey is visibly dimmer than the white text and stays
    // readable on the grey windows and buttons and on the darker fields.
    const QColor disabledText(160, 160, 160);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::Text, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, disabledText);
    return palette;
}
