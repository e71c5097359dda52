// The IP address entry and its dialog: typing moves through the octets,
// and OK takes only an address the devices can be reached and matched by.
#include "tests/common/forms/formsnapshot.h"
#include "tests/common/forms/namedchild.h"
#include "tests/support/programlook.h"
#include "tests/support/testprinters.h"
#include "trellane/widgets/formipeditor.h"
#include "trellane/widgets/ipctrl.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace
{
// Fixture around one shown IPCtrl, with its octet editors looked up by the object names octet0,
// octet1 and so on, so tests can type into a chosen field and read back focus and texts.
class IpEntryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Showing and activating the window lets setFocus and key clicks move real keyboard focus,
        // which focused() reads back through ctrl.focusWidget().
        ctrl.show();
        ctrl.activateWindow();
        for (int i = 0; i < IPCtrl::octetCount; ++i)
            fields[i] = namedChild<QLineEdit>(&ctrl, QStringLiteral("octet%1").arg(i).toLatin1().constData());
    }

    // Types the keys into the field one by one, each followed by the queued
    // step that looks at the field once the key took effect.
    void type(int field, const QList<Qt::Key>& keys)
    {
        // Every key goes to fields[field] even after focus has moved on, so a case's later keys
        // still land in the field it started in.
        for (Qt::Key key : keys) {
            QTest::keyClick(fields[field], key);
            QCoreApplication::processEvents();
        }
    }
    // Index of the octet field that holds ctrl's focus, or -1 when focus is on none of them.
    int focused() const
    {
        for (int i = 0; i < IPCtrl::octetCount; ++i)
            if (ctrl.focusWidget() == fields[i])
                return i;
        return -1;
    }
    // The field texts in octet order, one entry per field, empty fields included, to compare with
    // a case's expected list.
    QStringList texts() const
    {
        QStringList all;
        for (const QLineEdit* field : fields)
            all << field->text();
        return all;
    }

    IPCtrl ctrl;
    // Null until SetUp fills one pointer per octet.
    QLineEdit* fields[IPCtrl::octetCount] = {};
};
} // namespace

TEST_F(IpEntryTest, TypingMovesThroughTheOctets)
{
    const struct
    {
        const char* what;
        QString start;  // dotted, one part per field
        int field;
        QList<Qt::Key> keys;
        QStringList after;
        // Index of the field expected to hold focus after the keys, as focused() returns it.
        int focus;
    } cases[] = {
        {"three digits move on", "...", 0, {Qt::Key_1, Qt::Key_9, Qt::Key_2}, {"192", "", "", ""}, 1},
        {"two digits stay", "...", 0, {Qt::Key_1, Qt::Key_9}, {"19", "", "", ""}, 0},
        {"a 0 in an empty field is the whole octet", "...", 1, {Qt::Key_0}, {"", "0", "", ""}, 2},
        {"a 0 after 10 makes 100", "10...", 0, {Qt::Key_End, Qt::Key_0}, {"100", "", "", ""}, 1},
        {"256 is refused at its last digit", "...", 2, {Qt::Key_2, Qt::Key_5, Qt::Key_6}, {"", "", "25", ""}, 2},
        {"a dot moves on and writes nothing", "7...", 0, {Qt::Key_End, Qt::Key_Period}, {"7", "", "", ""}, 1},
        {"a comma does the same", "...", 1, {Qt::Key_Comma}, {"", "", "", ""}, 2},
        {"a dot in the last field stays", "...", 3, {Qt::Key_Period}, {"", "", "", ""}, 3},
        {"Backspace in an empty field goes back", "1.23..", 2, {Qt::Key_Backspace}, {"1", "23", "", ""}, 1},
        {"Left at the start of the first field stays", "5...", 0, {Qt::Key_Home, Qt::Key_Left}, {"5", "", "", ""}, 0},
        {"Right at the end moves on", "5...", 0, {Qt::Key_End, Qt::Key_Right}, {"5", "", "", ""}, 1},
    };
    // One ctrl serves every case: setText resets all four fields from the dotted start, and
    // deselect makes sure the first key inserts rather than replacing a selection left by the
    // focus change.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A dotted start splits into four parts, one per field: "1.23.." gives "1", "23", "", ""
        // and "..." gives four empty fields.
        ctrl.setText(c.start);
        fields[c.field]->setFocus();
        fields[c.field]->deselect();
        type(c.field, c.keys);
        EXPECT_EQ(texts(), c.after);
        EXPECT_EQ(focused(), c.focus);
    }
    // Going back lands at the end of the previous field, ready to delete.
    ctrl.setText(QStringLiteral("1.23.4."));
    fields[2]->setFocus();
    fields[2]->setCursorPosition(0);
    // Field 2 holds "4" with the cursor at 0, so Left leaves it and lands in field 1 at position
    // 2, just after the "23" there.
    type(2, {Qt::Key_Left});
    EXPECT_EQ(focused(), 1);
    EXPECT_EQ(fields[1]->cursorPosition(), 2);
}

TEST_F(IpEntryTest, TextJoinsTheFieldsAndSetTextTakesOnlyFourParts)
{
    ctrl.setText(QStringLiteral("10.0.0.1"));
    EXPECT_EQ(texts(), QStringList({"10", "0", "0", "1"}));
    // A three-part and then a five-part text are both ignored, so text() still gives the address
    // from the first setText.
    ctrl.setText(QStringLiteral("10.0.0"));
    ctrl.setText(QStringLiteral("10.0.0.1.5"));
    EXPECT_EQ(ctrl.text(), QStringLiteral("10.0.0.1"));
    // An empty part leaves its field empty, and text() keeps it as an empty part between two dots.
    ctrl.setText(QStringLiteral("10..0.1"));
    EXPECT_EQ(texts(), QStringList({"10", "", "0", "1"}));
    EXPECT_EQ(ctrl.text(), QStringLiteral("10..0.1"));
    // Leading empty fields are left out of text(): fields "", "", "1", "2" give "1.2", while an
    // empty field between filled ones stays in.
    ctrl.setText(QStringLiteral("..1.2"));
    EXPECT_EQ(ctrl.text(), QStringLiteral("1.2"));
}

// OK is enabled only for four decimal octets from 0 to 255 with no leading zero; an empty part,
// 256, "010" and "-1" each disable it.
TEST(IpEditor, OkOnlyForADottedAddress)
{
    const struct
    {
        QString address;
        bool ok;
    } cases[] = {
        {"10.0.0.2", true},    {"192.168.1.254", true}, {"", false},          {"...", false},
        {"10..0.1", false},    {"10.0.0.256", false},   {"010.0.0.1", false}, {"10.0.0.-1", false},
    };
    for (const auto& c : cases) {
        // A fresh dialog for each case, checked right after construction, so the OK state must
        // already follow the starting address.
        FormIPEditor editor(c.address);
        QPushButton* ok = namedChild<QDialogButtonBox>(&editor, "buttonBox")->button(QDialogButtonBox::Ok);
        EXPECT_EQ(ok->isEnabled(), c.ok) << c.address.toStdString();
    }

    FormIPEditor editor(QStringLiteral("10.0.0.2"));
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("Dialog"));
    QPushButton* ok = namedChild<QDialogButtonBox>(&editor, "buttonBox")->button(QDialogButtonBox::Ok);
    auto* last = namedChild<QLineEdit>(&editor, "octet3");
    last->setFocus();
    last->selectAll();
    // With the whole "2" selected, Backspace empties the last field, and OK has to follow this
    // typed change as well as the starting text.
    QTest::keyClick(last, Qt::Key_Backspace);
    EXPECT_FALSE(ok->isEnabled()) << "a field emptied by typing";
    QTest::keyClicks(last, QStringLiteral("17"));
    EXPECT_TRUE(ok->isEnabled());
    // address() joins the four fields once OK is enabled again.
    EXPECT_EQ(editor.address(), QStringLiteral("10.0.0.17"));
    const QImage picture = saveFormSnapshot(&editor, QStringLiteral("ip_editor"), QStringLiteral("trellane"));
    const QStringList blank = textsNotDrawn(picture, &editor);
    EXPECT_TRUE(blank.isEmpty()) << blank.join(QLatin1Char(' ')).toStdString();
}

TEST(IpEditor, ItsLabelAndFourOctetsFitWhateverTheFont)
{
    const ProgramLook look;
    const QFont before = QApplication::font();
    for (int points : {8, 11, 14}) {
        SCOPED_TRACE(points);
        // Each size is set application-wide before the dialog is built, so the dialog lays itself
        // out at that font.
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), points));
        // All four octets at their widest, three digits each, so every field must fit "255".
        FormIPEditor editor(QStringLiteral("255.255.255.255"));
        editor.show();
        QApplication::processEvents();
        EXPECT_GE(editor.width(), FormIPEditor::designedSize.width());
        EXPECT_GE(editor.height(), FormIPEditor::designedSize.height());
        const auto* label = namedChild<QLabel>(&editor, "label");
        EXPECT_GE(label->width(), label->sizeHint().width()) << "the whole of " << label->text().toStdString();
        for (int i = 0; i < IPCtrl::octetCount; ++i) {
            const auto* field = namedChild<QLineEdit>(&editor, QStringLiteral("octet%1").arg(i).toLatin1().constData());
            EXPECT_GT(field->width(), field->fontMetrics().horizontalAdvance(QStringLiteral("255"))) << i;
        }
        for (const QPushButton* button : editor.findChildren<QPushButton*>())
            EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
        // Only the 11-point layout is saved as a picture and checked for its dots.
        if (points == 11) {
            const QImage picture = saveFormSnapshot(&editor, QStringLiteral("ip_editor_11pt"), QStringLiteral("trellane"));
            // The dots between the octets are drawn, dark on their white ground.
            for (const QLabel* dot : namedChild<IPCtrl>(&editor, "frame")->findChildren<QLabel*>())
                EXPECT_GT(darkPixels(picture, areaOf(&editor, dot)), 0);
        }
    }
    // Puts the starting application font back so later tests in the same process see it.
    QApplication::setFont(before);
}
