// Whatever a handler's file work raises ends in a message, never in the end
// of the program.
#include "SaveFixture.h"
#include "ScreenTestSupport.h"
#include "SeamsGuard.h"
#include "files/BinaryFile.h"
#include "files/Messages.h"
#include "files/RollbackRecord.h"
#include "files/SaveError.h"
#include "screens/Form1.h"
#include "screens/Form2.h"
#include "screens/LoadedSave.h"
#include "screens/ScreenConventions.h"
#include "screens/ScreenTexts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>
#include <new>
#include <stdexcept>

TEST(FileWorkTest, EveryFailureBecomesAMessageNamingWhatFailed) {
    const struct {
        const char* What;
        void (*Raise)();
        QString Expected; // empty: the work ends normally
    } cases[] = {
        {"nothing raised", [] {}, QString()},
        {"a file error",
         [] { throw SaveFileError(QStringLiteral("ファイル「a」を開けませんでした。")); },
         QStringLiteral("ファイル「a」を開けませんでした。")},
        {"memory ran out", [] { throw std::bad_alloc(); },
         Screens::WorkFailedMessage(Screens::kSaveWork, Screens::kOutOfMemoryReason.toString())},
        {"another exception", [] { throw std::length_error("vector too long"); },
         Screens::WorkFailedMessage(Screens::kSaveWork, Screens::UnexpectedErrorReason(
                                                            QStringLiteral("vector too long")))},
        {"something that is no exception", [] { throw 42; },
         Screens::WorkFailedMessage(Screens::kSaveWork,
                                    Screens::kUnexpectedErrorReason.toString())},
    };
    for (const auto& c : cases) {
        std::optional<QString> message;
        ASSERT_NO_THROW(message = Screens::FileWorkFailure(Screens::kSaveWork, c.Raise)) << c.What;
        EXPECT_EQ(message.value_or(QString()), c.Expected) << c.What;
        EXPECT_EQ(message.has_value(), !c.Expected.isEmpty()) << c.What;
    }
}

namespace {

// The seam raises what a full memory would, at the first file operation.
class MemoryRunsOut {
public:
    MemoryRunsOut() {
        Seams().FileFault = [](FileIo::Operation, const QString&) -> bool {
            throw std::bad_alloc();
        };
    }
    MemoryRunsOut(const MemoryRunsOut&) = delete;
    MemoryRunsOut& operator=(const MemoryRunsOut&) = delete;

private:
    SeamsGuard AsFound_;
};

} // namespace

// Memory running out in a load or a save ends in a message; the chooser or
// the menu stays, with the edits in memory.
TEST(FileWorkTest, MemoryRunningOutInAHandlerEndsInAMessage) {
    ScreenTest::Reset();
    LoadedSave = OpenSave{};
    const Fixture::TempSave save(Fixture::PatternImage());
    Form1 chooser;
    chooser.show();
    ASSERT_TRUE(chooser.OpenDirectory(save.FolderPath()));
    auto* files = ScreenTest::Find<QListWidget>(&chooser, "File1");
    files->setCurrentItem(
        files->findItems(QStringLiteral("Save01.fts"), Qt::MatchExactly).value(0));
    auto* load = ScreenTest::Find<QPushButton>(&chooser, "Command1");
    {
        const MemoryRunsOut noMemory;
        load->click();
    }
    EXPECT_EQ(ScreenTest::Messages,
              QStringList{QStringLiteral(
                  "セーブファイルの読み込みができませんでした。\n理由：メモリーが足りません")});
    EXPECT_EQ(chooser.Menu(), nullptr);
    EXPECT_TRUE(chooser.isVisible());

    load->click();
    Form2* menu = chooser.Menu();
    ASSERT_NE(menu, nullptr);
    LoadedSave.Data.ItemCounts[0] = 1234;
    ScreenTest::Messages.clear();
    {
        const MemoryRunsOut noMemory;
        ScreenTest::Find<QPushButton>(menu, "Command7")->click();
    }
    EXPECT_EQ(ScreenTest::Messages,
              QStringList{Screens::WorkFailedMessage(Screens::kSaveWork,
                                                     Screens::kOutOfMemoryReason.toString())});
    EXPECT_EQ(LoadedSave.Data.ItemCounts[0], 1234);
    EXPECT_EQ(save.Read(), Fixture::PatternImage());
    EXPECT_EQ(ScreenTest::EndProgramCalls, 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Something in the place of the save's rollback record (here a folder) is
// set aside by the save, which goes ahead with a record of its own; the menu
// says so after the save.
TEST(FileWorkTest, ASaveSaysWhatItSetAsideInThePlaceOfItsRecord) {
    ScreenTest::Reset();
    LoadedSave = OpenSave{};
    const Fixture::TempSave save(Fixture::PatternImage());
    LoadedSave.Data.SavePath = save.Path;
    Form2 menu;
    menu.Load();
    const QString record = RecordPath(save.Path);
    QFile::remove(record);              // of an earlier file that had the same number
    ASSERT_TRUE(QDir().mkpath(record)); // after the load, which would set it aside
    LoadedSave.Data.ItemCounts[0] = 1234;
    ScreenTest::Find<QPushButton>(&menu, "Command7")->click();

    EXPECT_NE(save.Read(), Fixture::PatternImage()) << "not saved";
    const QStringList aside = QDir(RecordFolder())
                                  .entryList({QFileInfo(record).fileName() + QStringLiteral("-*")},
                                             QDir::AllEntries | QDir::NoDotAndDotDot);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(ScreenTest::Messages,
              QStringList{RecordPlaceSetAsideNotice(RecordFolder() + QLatin1Char('/') + aside[0])});
    QDir(RecordFolder() + QLatin1Char('/') + aside[0]).removeRecursively();
}
