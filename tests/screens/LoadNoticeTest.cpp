// The main menu's load after a write into the save was cut off: the notice
// that the file was put back comes before the menu shows.
#include "SaveFixture.h"
#include "ScreenTestSupport.h"
#include "SeamsGuard.h"
#include "files/RollbackRecord.h"
#include "screens/Form2.h"
#include "screens/LoadedSave.h"
#include "screens/ScreenConventions.h"
#include "screens/ScreenSeams.h"

#include <QCoreApplication>

using namespace Fixture;

TEST(LoadNotice, TheMenuTellsOfAPutBackWriteBeforeItShows) {
    ScreenTest::Reset();
    const QByteArray original = PatternImage();
    const TempSave save(original);
    TearWrite(save, original, 200, 4, 'n', 3);

    LoadedSave = OpenSave{};
    LoadedSave.Data.SavePath = save.Path;
    Form2 menu;
    bool shownBefore = true;
    const SeamsGuard seamsAsFound;
    SeamGuard<ScreenTestSeams> ScreenSeamsAsFound{ScreenSeams()};
    ScreenSeams().Message = [&](const QString& message) {
        ScreenTest::Messages << message;
        shownBefore = menu.isVisible();
    };
    menu.Load();
    EXPECT_EQ(ScreenTest::Messages, QStringList{RolledBackNotice(RecordedWrite::Save)});
    EXPECT_FALSE(shownBefore) << "the menu showed before the notice";
    EXPECT_EQ(save.Read(), original);
}
