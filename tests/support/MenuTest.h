// The fixture of the chooser's (Form1) and the main menu's (Form2) tests.
#pragma once

#include "ScreenTestSupport.h"
#include "screens/LoadedSave.h"

#include <QCoreApplication>
#include <QEvent>
#include <gtest/gtest.h>

namespace ScreenTest {

// Starts with nothing loaded and no message recorded; at the end deletes
// every form closed on the way (a chooser deletes the main menu it opened).
class MenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        Reset();
        LoadedSave = OpenSave{};
    }
    void TearDown() override {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

} // namespace ScreenTest
