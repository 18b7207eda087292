// The fixture of the chooser's (Form1) and the main menu's (Form2) tests.
#pragma once

#include "ScreenTestSupport.h"
#include "save/LoadedSave.h"
#include "screens/Form2.h"

#include <QCoreApplication>
#include <QEvent>
#include <gtest/gtest.h>

namespace ScreenTest {

// Starts with nothing loaded and no message recorded; at the end deletes the
// main menu that a load opened, and every form closed on the way.
class MenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        Reset();
        LoadedSave = SaveData{};
        LoadedFile = KnownFile{};
    }
    void TearDown() override {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete Form2::Loaded();
    }
};

} // namespace ScreenTest
