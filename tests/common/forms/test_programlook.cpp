// The programs' look: the dark palette keeps disabled controls readable and
// visibly dimmer, and the program style shows a checked button as checked.

#include "common/forms/appstartup.h"
#include "tests/support/programlook.h"
#include "tests/support/snapshot.h"
#include "tests/support/testprinters.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

namespace
{
// The mean colour of the area, in the picture.
QColor meanColor(const QImage& image, const QRect& area)
{
    // Channels are summed as doubles over the area clipped to the image, then averaged and
    // truncated to int.
    double r = 0, g = 0, b = 0;
    int count = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            r += c.red();
            g += c.green();
            b += c.blue();
            ++count;
        }
    // An area wholly outside the image averages nothing and gives an invalid QColor.
    return count ? QColor(int(r / count), int(g / count), int(b / count)) : QColor();
}
} // namespace

TEST(ProgramLook, DisabledTextIsReadableAndDimmerAndTheOtherColoursStay)
{
    // The palette is inspected as built, without being applied to any widget.
    const QPalette palette = darkApplicationPalette();
    const struct
    {
        const char* what;
        QPalette::ColorRole text;
        QPalette::ColorRole background;
    } pairs[] = {
        {"a label on the window", QPalette::WindowText, QPalette::Window},
        {"a field's text", QPalette::Text, QPalette::Base},
        {"a button's caption", QPalette::ButtonText, QPalette::Button},
    };
    // Three thresholds apply to each pair: enabled and disabled text differ by at least 2,
    // disabled text stands 2.5 above its disabled background, and enabled text stands 4.5 above
    // its active background.
    for (const auto& p : pairs) {
        SCOPED_TRACE(p.what);
        const QColor enabled = palette.color(QPalette::Active, p.text);
        const QColor disabled = palette.color(QPalette::Disabled, p.text);
        EXPECT_GE(contrastRatio(enabled, disabled), 2.0) << "visibly dimmer";
        EXPECT_GE(contrastRatio(disabled, palette.color(QPalette::Disabled, p.background)), 2.5) << "readable";
        EXPECT_GE(contrastRatio(enabled, palette.color(QPalette::Active, p.background)), 4.5);
    }
    // Every colour the programs name stays as it is, in every group.
    const struct
    {
        QPalette::ColorRole role;
        QColor color;
    } named[] = {
        {QPalette::Window, QColor(91, 91, 91)},   {QPalette::Base, QColor(55, 55, 55)},
        {QPalette::AlternateBase, QColor(91, 91, 91)}, {QPalette::Button, QColor(91, 91, 91)},
        {QPalette::ToolTipBase, Qt::white},       {QPalette::ToolTipText, Qt::white},
        {QPalette::BrightText, Qt::red},          {QPalette::Link, QColor(42, 130, 218)},
        {QPalette::Highlight, QColor(42, 130, 218)}, {QPalette::HighlightedText, Qt::black},
    };
    // Each named role is checked in all three groups, so the Disabled group may change only the
    // text roles.
    for (const auto& n : named)
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            EXPECT_EQ(palette.color(group, n.role), n.color) << n.role << " in group " << group;
    // Active text in all three text roles is plain white.
    for (QPalette::ColorRole text : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        EXPECT_EQ(palette.color(QPalette::Active, text), QColor(Qt::white));
}

TEST(ProgramLook, DisabledControlsAreDimmerAndACheckedButtonStandsOut)
{
    // The look stays in force while the panel is built and painted.
    const ProgramLook look;
    QWidget panel;
    auto* layout = new QGridLayout(&panel);
    const auto pushButton = [&](const QString& text, int row, int column) {
        auto* button = new QPushButton(text, &panel);
        layout->addWidget(button, row, column);
        return button;
    };
    const auto toolButton = [&](const QString& text, int row, int column) {
        auto* button = new QToolButton(&panel);
        button->setText(text);
        button->setMinimumSize(40, 30);
        layout->addWidget(button, row, column);
        return button;
    };
    QPushButton* enabledButton = pushButton(QStringLiteral("Select"), 0, 0);
    QPushButton* disabledButton = pushButton(QStringLiteral("Select"), 0, 1);
    disabledButton->setEnabled(false);
    auto* enabledField = new QLineEdit(QStringLiteral("1000.00"), &panel);
    auto* disabledField = new QLineEdit(QStringLiteral("1000.00"), &panel);
    disabledField->setEnabled(false);
    layout->addWidget(enabledField, 1, 0);
    layout->addWidget(disabledField, 1, 1);
    QToolButton* uncheckedTool = toolButton(QStringLiteral("Gain"), 2, 0);
    QToolButton* checkedTool = toolButton(QStringLiteral("Gain"), 2, 1);
    QPushButton* uncheckedPush = pushButton(QStringLiteral("Mute"), 3, 0);
    QPushButton* checkedPush = pushButton(QStringLiteral("Mute"), 3, 1);
    // All four toggles are checkable, but only the right-hand ones, column 1, are checked.
    for (QAbstractButton* button : {static_cast<QAbstractButton*>(uncheckedTool), static_cast<QAbstractButton*>(checkedTool),
                                    static_cast<QAbstractButton*>(uncheckedPush), static_cast<QAbstractButton*>(checkedPush)})
        button->setCheckable(true);
    checkedTool->setChecked(true);
    checkedPush->setChecked(true);
    panel.show();
    // Activating the layout places the widgets before the picture is taken, so the areas read
    // below match what was drawn.
    layout->activate();
    const QImage picture = saveSnapshot(&panel, QStringLiteral("widgets"), QStringLiteral("program_look"));

    const QPalette palette = darkApplicationPalette();
    const struct
    {
        const char* what;
        QWidget* enabled;
        QWidget* disabled;
        QPalette::ColorRole text;
    } dimmed[] = {
        {"button", enabledButton, disabledButton, QPalette::ButtonText},
        {"field", enabledField, disabledField, QPalette::Text},
    };
    for (const auto& d : dimmed) {
        SCOPED_TRACE(d.what);
        // The enabled text is white; the disabled one is drawn, in its dimmer
        // grey, well above its background.
        EXPECT_GT(brightestValue(picture, areaOf(&panel, d.enabled)), 240);
        const int disabledText = brightestValue(picture, areaOf(&panel, d.disabled));
        EXPECT_LT(disabledText, 200);
        EXPECT_GE(disabledText, palette.color(QPalette::Disabled, d.text).value() - 10);
    }
    // A checked button's face differs clearly from an unchecked one's, and
    // is framed in the highlight colour.
    const struct
    {
        const char* what;
        QWidget* unchecked;
        QWidget* checked;
    } toggles[] = {{"tool button", uncheckedTool, checkedTool}, {"push button", uncheckedPush, checkedPush}};
    for (const auto& t : toggles) {
        SCOPED_TRACE(t.what);
        // Shrinking each side by 3 px leaves out the frame, so the mean measures only the face.
        const QRect face = areaOf(&panel, t.unchecked).adjusted(3, 3, -3, -3);
        const QRect checkedFace = areaOf(&panel, t.checked).adjusted(3, 3, -3, -3);
        EXPECT_GE(contrastRatio(meanColor(picture, face), meanColor(picture, checkedFace)), 1.4);
        QImage checkedOnly = picture.copy(areaOf(&panel, t.checked));
        // The checked button must show more than 20 pixels in the highlight colour, and the
        // unchecked one none.
        EXPECT_GT(pixelsLike(checkedOnly, palette.color(QPalette::Highlight)), 20);
        EXPECT_EQ(pixelsLike(picture.copy(areaOf(&panel, t.unchecked)), palette.color(QPalette::Highlight)), 0);
    }
}
