// What the tests of the two name screens (Form7, Form8) share: the buttons
// and the name box found by objectName, a rename, a name as its 18
// characters show it, and a fixture that loads a save from a file of its own.
#pragma once

#include "SaveFixture.h"
#include "ScreenTestSupport.h"
#include "screens/LoadedSave.h"

#include <QByteArray>
#include <QChar>
#include <QLineEdit>
#include <QString>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace NameScreen {

// What a label shows for an empty slot: nine U+2015.
inline const QString kDashes = QString(9, QChar(0x2015));

// A name's text filled with spaces to the 18 characters of the field.
inline QString Padded(const QString& text) {
    return text + QString(18 - text.size(), QLatin1Char(' '));
}

using ScreenTest::Click;
using ScreenTest::Next;
using ScreenTest::Previous;

inline QLineEdit* Text1(QWidget* form) {
    return ScreenTest::Find<QLineEdit>(form, QStringLiteral("Text1"));
}
// Types the text into the name box and presses 名称変更.
inline void Rename(QWidget* form, const QString& text) {
    Text1(form)->setText(text);
    Click(form, "Command2");
}

// A test over a save loaded from a temporary file that lives as long as the
// test.
class LoadedSaveTest : public ::testing::Test {
protected:
    void SetUp() override { ScreenTest::Reset(); }

    void Load(const QByteArray& image) {
        File = std::make_unique<Fixture::TempSave>(image);
        Fixture::LoadImage(LoadedSave, *File);
    }

    std::unique_ptr<Fixture::TempSave> File;
};

} // namespace NameScreen
