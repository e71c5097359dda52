/*
 * Runs every GoogleTest test inside one QApplication, offscreen unless another platform is set,
 * with a fixed organization name, application name and font.
 */
#include <QApplication>
#include <QFont>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    // This must come before the QApplication below is constructed, because that is when it chooses
    // its platform.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("HalvernTest"));
    QApplication::setApplicationName(QStringLiteral("KelvaneTests"));
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 8));
    return RUN_ALL_TESTS();
}
