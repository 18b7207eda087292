// The look the program starts with when the user picks no style: Qt's
// "Windows" style and the Windows 95 system colours, on every form. In a test
// program of its own, since it changes the style of the whole application.
#include "ScreenTestSupport.h"
#include "save/OpenSave.h"
#include "screens/Form5.h"
#include "screens/ScreenConventions.h"

#include <QApplication>
#include <QStyle>

TEST(ClassicLook, WindowsStyleAndWindows95Colours) {
    Screens::InstallClassicStyle();
    Form5 form;
    EXPECT_EQ(form.style()->name(), QStringLiteral("windows"));

    struct Colour {
        QPalette::ColorGroup Group;
        QPalette::ColorRole Role;
        QRgb Rgb;
    };
    const Colour colours[] = {
        {QPalette::Active, QPalette::Button, 0xC0C0C0},
        {QPalette::Active, QPalette::Window, 0xC0C0C0},
        {QPalette::Active, QPalette::Base, 0xFFFFFF},
        {QPalette::Active, QPalette::Text, 0x000000},
        {QPalette::Active, QPalette::ButtonText, 0x000000},
        {QPalette::Active, QPalette::Highlight, 0x000080},
        {QPalette::Active, QPalette::HighlightedText, 0xFFFFFF},
        {QPalette::Active, QPalette::Light, 0xFFFFFF},
        {QPalette::Active, QPalette::Dark, 0x808080},
        {QPalette::Disabled, QPalette::Text, 0x808080},
        {QPalette::Disabled, QPalette::ButtonText, 0x808080},
        {QPalette::Disabled, QPalette::WindowText, 0x808080},
    };
    for (const Colour& c : colours) {
        EXPECT_EQ(form.palette().color(c.Group, c.Role).rgb() & 0xFFFFFF, c.Rgb)
            << "group " << c.Group << " role " << c.Role;
    }
}
