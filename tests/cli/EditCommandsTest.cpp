// vormel-save's set and apply: what each assignment and document does to the
// bytes of the file, the many-file runs, the dry run, and a kill at every
// write.
#include "cli/EditCommands.h"
#include "cli/SaveReport.h"

#include "ChildProcess.h"
#include "CommandCapture.h"
#include "DemoSave.h"
#include "QtPrinting.h"
#include "SaveFixture.h"
#include "SeamsGuard.h"
#include "catalogues/ShipTypeCatalogue.h"
#include "catalogues/UnitTypeCatalogue.h"
#include "files/BinaryFile.h"
#include "files/SaveError.h"
#include "files/SystemFile.h"
#include "format/ShiftJis.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringEncoder>
#include <functional>
#include <gtest/gtest.h>

#ifndef Q_OS_WIN
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The save these tests have open, as the editor would have it.
OpenSave LoadedSave;

} // namespace
#endif

using namespace Fixture;
using namespace SaveLayout;
using EditCommands::Options;

namespace {

// The mark of an empty slot. An MS or battleship carries it in its type byte and a platoon in its
// home ship byte. A fleet's ship number has 16 bits and uses -1 instead, as EditImage writes it.
constexpr std::uint8_t kEmpty = 255;

// A save whose every byte differs from its neighbours, so that a byte written
// at a wrong offset shows, with types and slots the editors know: MS 7 and
// 209 and battleship 19 empty, platoon 50 and fleet 19 empty slots, platoon
// 4 and fleet 15 with bytes that are not code page 932 text.
QByteArray EditImage() {
    // PatternImage fills every byte; the loops below then overwrite just the fields whose value
    // decides what the commands do. Numbers such as AP and EXP keep their pattern value, which is
    // why the tests read an old value from the image instead of writing it down.
    QByteArray image = PatternImage();
    for (int i = 0; i < kMsCount; ++i) {
        // Every MS but the two empty ones gets a valid type, so that Ms[*] reaches a known set of
        // slots and no slot is empty by an accident of the pattern. Slot 209 is the last one,
        // which also tries the end of the table.
        WriteU8(image, MsField(i, kMsUnitType), i == 7 || i == 209 ? kEmpty : 1);
    }
    for (int i = 0; i < kBattleshipCount; ++i) {
        WriteU8(image, BattleshipField(i, kBattleshipShipType), i == 19 ? kEmpty : 2);
    }
    for (int i = 0; i < kPlatoonCount; ++i) {
        // Names are plain ASCII, P0, P1 and so on, so each record's name is different and decodes,
        // except for the two broken on purpose below.
        PutName(image, PlatoonField(i, kPlatoonName), QStringLiteral("P%1").arg(i));
        WriteU8(image, PlatoonField(i, kPlatoonHomeShip), i == 50 ? kEmpty : 0);
    }
    for (int k = 0; k < kFleetCount; ++k) {
        // The first kSharedRecordCount fleets have no name of their own: fleet k and platoon 60 +
        // k are one record in the file. Writing "F3" here would replace the "P63" that the loop
        // above put there.
        if (k >= kSharedRecordCount) {
            PutName(image, FleetField(k, kFleetName), QStringLiteral("F%1").arg(k));
        }
        // A fleet holds its own number as its ship number, and -1 makes slot 19 the empty one.
        WriteS16Le(image, FleetField(k, kFleetShipNo), static_cast<std::int16_t>(k == 19 ? -1 : k));
    }
    // A lead byte without its trail byte.
    WriteU8(image, PlatoonField(4, kPlatoonName), 0x82);
    // The lead byte replaces the F of "F15", so the byte after it is the digit 1 (0x31). Trail
    // bytes start at 0x40, so the pair is no character. The same holds for the 4 that follows in
    // platoon 4.
    WriteU8(image, FleetField(15, kFleetName), 0x82);
    return image;
}

// 18 name bytes: the given ones, then spaces.
void PutNameBytes(QByteArray& image, std::size_t offset, const QByteArray& hex) {
    // The bytes are given as hex digits, two for each byte, so that a test can state bytes that
    // are not text. Only the first 18 bytes are used.
    const QByteArray bytes = QByteArray::fromHex(hex);
    for (std::size_t i = 0; i < kNameSize; ++i) {
        // All 18 bytes are written, also for a short name; otherwise the tail of the old name
        // would stay in the expected image and the comparison with the file would fail.
        WriteU8(image, offset + i,
                i < static_cast<std::size_t>(bytes.size()) ? static_cast<std::uint8_t>(bytes[i])
                                                           : 0x20);
    }
}

std::vector<FileName> Names(const QStringList& paths) {
    std::vector<FileName> names;
    for (const QString& path : paths) {
        names.push_back(FileNameOf(path));
    }
    return names;
}

// Runs the command inside the test process, so that the hooks in Seams apply to it. Status is what
// the command would exit with: the tests expect 0 for done, 2 for a file that could not be read or
// written, and 3 for a refused change.
Result RunSet(const QStringList& paths, const QStringList& assignments,
              const Options& options = {}) {
    Result result;
    TextOutput out(&result.Out);
    TextOutput err(&result.Err);
    result.Status = EditCommands::Set(Names(paths), assignments, options, out, err);
    return result;
}

// The counterpart of RunSet for a document: edits is the path of the JSON file, and the same
// document goes to every save in paths.
Result RunApply(const QStringList& paths, const QString& edits, const Options& options = {}) {
    Result result;
    TextOutput out(&result.Out);
    TextOutput err(&result.Err);
    result.Status = EditCommands::Apply(Names(paths), FileNameOf(edits), options, out, err);
    return result;
}

// Gives the dump of an image as a JSON object, so that comparing two dumps compares values and not
// the layout of the text. Tests edit this object and hand it to apply.
QJsonObject DumpOf(const QByteArray& image) {
    SaveData data;
    ParseSaveImage(reinterpret_cast<const std::uint8_t*>(image.constData()), data);
    return QJsonDocument::fromJson(SaveReport::DumpJson(data)).object();
}

// Sets key of record index of a table of a dump document.
void SetInDump(QJsonObject& dump, const QString& table, int index, const QString& key,
               const QJsonValue& value) {
    // Qt's JSON containers are values: toArray and toObject return copies. The changed record
    // therefore has to go back into the array and the array back into the document, or the edit
    // would be lost. The index is the position in the array, which is the record's number only as
    // long as no earlier record was removed.
    QJsonArray records = dump[table].toArray();
    QJsonObject record = records[index].toObject();
    record[key] = value;
    records[index] = record;
    dump[table] = records;
}

void RemoveFromDump(QJsonObject& dump, const QString& table, int index, const QString& key) {
    QJsonArray records = dump[table].toArray();
    QJsonObject record = records[index].toObject();
    // A key taken out is not the same as a key with an empty value: the document then says nothing
    // about the field. The tests use this to leave NameBytes as the only statement about a name.
    record.remove(key);
    records[index] = record;
    dump[table] = records;
}

QJsonValue InDump(const QJsonObject& dump, const QString& table, int index, const QString& key) {
    return dump[table].toArray()[index].toObject()[key];
}

QString WriteDocument(const QTemporaryDir& dir, const QJsonObject& document) {
    // The file name is the same for each call, so a second document in the same folder takes the
    // place of the first. The folder must outlive the command that reads the path.
    const QString path = dir.filePath(QStringLiteral("edits.json"));
    WriteFile(path, QJsonDocument(document).toJson());
    return path;
}

// ---------------------------------------------------------------------------
// set: each assignment against the bytes of the file afterwards

struct SetCase {
    const char* What;
    QStringList Assignments;
    bool Clamp;
    // 0 or 3 in this table. The value also selects the checks: with 0 the error output must be
    // empty, otherwise Message must be in it.
    int Status;
    // What the assignments change in the image (nothing when refused).
    std::function<void(QByteArray&)> Change;
    QString Message; // a part of the error output, when refused
};

// Hex digits of 8 bytes, two for each of the four characters. PutNameBytes adds the ten spaces
// that fill the 18 byte field.
const char* const kThirdPlatoon = "91e68e4f8fac91e0"; // 第三小隊 in code page 932

// Each entry runs against a fresh EditImage, so their order does not matter. The entries that ask
// the catalogues for a name do so while the program starts, before the first test, so the
// catalogues have to be usable by then.
const std::vector<SetCase> kSetCases = {
    {"an item count",
     {"ItemCounts[2]=99"},
     false,
     0,
     [](QByteArray& im) { WriteS16Le(im, ItemCountField(2), 99); },
     {}},
    {"an MS's AP at the top of its range, and an EXP",
     {"Ms[5].Ap=10000", "Ms[5].Exp=1999"},
     false,
     0,
     [](QByteArray& im) {
         // 10000 is the top of the range and is stored as it is. Compare the --clamp case below,
         // where 10001 becomes 9999 and not 10000.
         WriteS16Le(im, MsField(5, kMsAp), 10000);
         WriteS16Le(im, MsField(5, kMsExp), 1999);
     },
     {}},
    {"a fraction rounds as the number boxes round it, halves to even",
     {"Ms[5].Ap=12.5", "Battleship[3].Exp=13.5"},
     false,
     0,
     [](QByteArray& im) {
         // Two halves are needed to tell the rounding rules apart. Rounding halves up would turn
         // 12.5 into 13, and cutting the fraction off would turn 13.5 into 13. Only halves to even
         // gives 12 and 14.
         WriteS16Le(im, MsField(5, kMsAp), 12);
         WriteS16Le(im, BattleshipField(3, kBattleshipExp), 14);
     },
     {}},
    {"an AP above the range is refused, naming field and range",
     {"Ms[5].Ap=10001"},
     false,
     3,
     {},
     QStringLiteral("Ms[5].Ap: 10001 は 0〜10000 の範囲外です")},
    {"a negative EXP is refused",
     {"Battleship[0].Exp=-1"},
     false,
     3,
     {},
     QStringLiteral("Battleship[0].Exp: -1 は 0〜1999 の範囲外です")},
    {"an item count beyond 16 bits is refused, also with --clamp",
     {"ItemCounts[0]=40000"},
     true,
     3,
     {},
     QStringLiteral("ItemCounts[0]: 40000 は 0〜30001 の範囲外です")},
    {"a text that is no number",
     {"Ms[5].Exp=many"},
     false,
     3,
     {},
     QStringLiteral("Ms[5].Exp: \"many\" は数値ではありません")},
    {"--clamp clamps as the editors clamp",
     {"Ms[5].Ap=10001", "Ms[6].Ap=-5", "Battleship[1].Exp=2000", "ItemCounts[0]=30002",
      "ItemCounts[1]=30001"},
     true,
     0,
     [](QByteArray& im) {
         // Clamping does not go to the top of the accepted range for each field: 10001 becomes
         // 9999 although 10000 is accepted, and an item count of 30002 becomes 30000. A value
         // inside the range is not touched, so 30001 stays 30001. EXP goes from 2000 to its top,
         // 1999.
         WriteS16Le(im, MsField(5, kMsAp), 9999);
         WriteS16Le(im, MsField(6, kMsAp), 0);
         WriteS16Le(im, BattleshipField(1, kBattleshipExp), 1999);
         WriteS16Le(im, ItemCountField(0), 30000);
         WriteS16Le(im, ItemCountField(1), 30001);
     },
     {}},
    {"[*] sets every MS that holds one and passes the empty slots over",
     {"Ms[*].Exp=1999"},
     false,
     0,
     [](QByteArray& im) {
         // The EXP bytes of slots 7 and 209 must keep their pattern values. With [*] an empty slot
         // is passed over, while the same slot named by its index refuses the whole run, as the
         // next entry shows.
         for (int i = 0; i < kMsCount; ++i) {
             if (i != 7 && i != 209) {
                 WriteS16Le(im, MsField(i, kMsExp), 1999);
             }
         }
     },
     {}},
    {"an empty MS slot named by its index is refused",
     {"Ms[7].Ap=5"},
     false,
     3,
     {},
     QStringLiteral("Ms[7].Ap: 空きのＭＳには書き込めません")},
    {"an empty battleship slot's type cannot be set either",
     {"Battleship[19].ShipType=3"},
     false,
     3,
     {},
     QStringLiteral("Battleship[19].ShipType: 空きの戦艦には書き込めません")},
    {"a unit type by code and by its catalogue name",
     {"Ms[5].UnitType=8", QStringLiteral("Ms[6].UnitType=") + UnitTypeAt(74).Name.toString()},
     false,
     0,
     [](QByteArray& im) {
         // A code is stored as given. The name comes from position 74 of the catalogue, and the
         // type there has code 90: position and code are different numbers, and the file holds the
         // code.
         WriteU8(im, MsField(5, kMsUnitType), 8);
         WriteU8(im, MsField(6, kMsUnitType), 90);
     },
     {}},
    {"an alias code is refused with the code it stands for",
     {"Ms[5].UnitType=81"},
     false,
     3,
     {},
     QStringLiteral("Ms[5].UnitType: 81 は 80（")},
    {"a code without a unit type",
     {"Ms[5].UnitType=52"},
     false,
     3,
     {},
     QStringLiteral("Ms[5].UnitType: 52 はユニットの種類のコードでも名前でもありません")},
    {"a ship type by code and by name",
     {"Battleship[0].ShipType=11",
      QStringLiteral("Battleship[1].ShipType=") + ShipTypeByCode(3)->toString()},
     false,
     0,
     [](QByteArray& im) {
         // 11 is the last ship type code, and the entry after this one shows 12 refused. The
         // second assignment finds code 3 again from the name that the catalogue gives for it.
         WriteU8(im, BattleshipField(0, kBattleshipShipType), 11);
         WriteU8(im, BattleshipField(1, kBattleshipShipType), 3);
     },
     {}},
    {"ship type 12 is none",
     {"Battleship[0].ShipType=12"},
     false,
     3,
     {},
     QStringLiteral(
         "Battleship[0].ShipType: 12 は戦艦の種類のコード（0〜11）でも名前でもありません")},
    {"a platoon name of double-byte characters, filled with spaces",
     {"Platoon[12].Name=第三小隊"},
     false,
     0,
     [](QByteArray& im) { PutNameBytes(im, PlatoonField(12, kPlatoonName), kThirdPlatoon); },
     {}},
    {"a name longer than 18 characters is cut as the editor cuts it",
     {"Fleet[12].Name=ABCDEFGHIJKLMNOPQRSTUV"},
     false,
     0,
     [](QByteArray& im) {
         // 22 letters go in and A to R, the first 18, remain. The cut is no error, so the status
         // is 0 and the error output stays empty.
         PutNameBytes(im, FleetField(12, kFleetName), QByteArray("ABCDEFGHIJKLMNOPQR").toHex());
     },
     {}},
    {"nine double-byte characters and more: 18 bytes, the cut after the ninth",
     {"Fleet[12].Name=第三小隊第三小隊第三"},
     false,
     0,
     [](QByteArray& im) {
         // Ten characters go in, which would take 20 bytes. Nine fit: four, four and one, or 8 + 8
         // + 2 = 18 bytes. The last two bytes are a whole character, so the field does not end in
         // a lone lead byte.
         PutNameBytes(im, FleetField(12, kFleetName),
                      QByteArray(kThirdPlatoon) + kThirdPlatoon + "91e6");
     },
     {}},
    {"a fleet name that platoon 63 shares",
     {"Fleet[3].Name=第三小隊"},
     false,
     0,
     [](QByteArray& im) { PutNameBytes(im, FleetField(3, kFleetName), kThirdPlatoon); },
     {}},
    {"both views of a shared record with one name",
     {"Platoon[63].Name=第三小隊", "Fleet[3].Name=第三小隊"},
     false,
     0,
     [](QByteArray& im) { PutNameBytes(im, PlatoonField(63, kPlatoonName), kThirdPlatoon); },
     {}},
    {"both views of a shared record with different names are refused",
     {"Platoon[63].Name=A", "Fleet[3].Name=B"},
     false,
     3,
     {},
     QStringLiteral("Platoon[63].Name と Fleet[3].Name はファイルの同じ名前です")},
    {"every platoon's name from [*] conflicts with a fleet's own",
     {"Platoon[*].Name=A", "Fleet[0].Name=B"},
     false,
     3,
     {},
     QStringLiteral("Platoon[60].Name と Fleet[0].Name")},
    {"a name with characters code page 932 lacks names every one of them",
     {QStringLiteral("Platoon[1].Name=a😀b\u00e9c😀")},
     false,
     3,
     {},
     QStringLiteral("Platoon[1].Name: 「😀」(U+1F600)、「\u00e9」(U+00E9) "
                    "はセーブファイルの名前に書けない文字です")},
    {"a tab in a name is refused, named by its code point",
     {"Platoon[1].Name=a\tb"},
     false,
     3,
     {},
     QStringLiteral("Platoon[1].Name: 制御文字 U+0009 は名前に書けません")},
    {"every control character of a name once, DEL too",
     {QStringLiteral("Fleet[12].Name=a\nb\tc\x1b[31m\x7f\n")},
     false,
     3,
     {},
     QStringLiteral("Fleet[12].Name: 制御文字 U+000A、U+0009、U+001B、U+007F は名前に書けません")},
    {"a field no editor changes is refused with the settable ones",
     {"Ms[5].RegNo=3"},
     false,
     3,
     {},
     QStringLiteral("Ms[5].RegNo は変更できません。変更できる項目: ItemCounts[i], Ms[i].UnitType, "
                    "Ms[i].Ap, Ms[i].Exp, Battleship[i].ShipType, Battleship[i].Ap, "
                    "Battleship[i].Exp, Platoon[i].Name, Fleet[i].Name")},
    {"a position is not settable",
     {"Fleet[2].X=3"},
     false,
     3,
     {},
     QStringLiteral("Fleet[2].X は変更できません")},
    {"an index past the table",
     {"Ms[210].Ap=1"},
     false,
     3,
     {},
     QStringLiteral("Ms[210].Ap: 番号 210 はありません（0〜209）")},
    {"one bad assignment refuses the others too",
     {"ItemCounts[2]=99", "Ms[5].Ap=99999"},
     false,
     3,
     {},
     QStringLiteral("どのファイルにも何も書き込んでいません")},
    {"an index that is no number is no assignment",
     {"Ms[0].Ap=5", "Ms[-1].Ap=1"},
     false,
     3,
     {},
     QStringLiteral("\"Ms[-1].Ap=1\" は代入の形")},
    {"a later assignment of a field wins",
     {"ItemCounts[2]=5", "ItemCounts[2]=6"},
     false,
     0,
     [](QByteArray& im) { WriteS16Le(im, ItemCountField(2), 6); },
     {}},
};

// Runs the whole table through one check. The complete file is compared and not just the assigned
// field, so that a write at a wrong offset, or one byte too wide, fails here too.
TEST(EditCommandsSet, EachAssignmentChangesExactlyItsBytes) {
    const QByteArray original = EditImage();
    for (const SetCase& c : kSetCases) {
        SCOPED_TRACE(c.What);
        // Inside the loop, so each case has its own backup folder and save and leaves nothing
        // behind that the next one could find.
        const OwnBackupFolder backups;
        const TempSave file(original);
        Options options;
        options.Clamp = c.Clamp;
        const Result result = RunSet({file.Path}, c.Assignments, options);
        EXPECT_EQ(result.Status, c.Status) << result.Err.toStdString();
        QByteArray expected = original;
        // Calling an empty std::function throws, so refused cases, which have no Change, must skip
        // this.
        if (c.Change) {
            c.Change(expected);
        }
        EXPECT_EQ(file.Read(), expected);
        if (c.Status == 0) {
            // Success has to be silent on the error output. A name with characters that are stored
            // as others writes correctly but prints a notice, so it cannot go in this table; it
            // has a test of its own further down.
            EXPECT_EQ(result.Err, QString());
            EXPECT_TRUE(result.Out.endsWith(QStringLiteral(" written\n")))
                << result.Out.toStdString();
        } else {
            EXPECT_TRUE(result.Err.contains(c.Message)) << result.Err.toStdString();
        }
    }
}

TEST(EditCommandsSet, WritesAsTheEditorDoesBackupFirstNothingWhenNothingChanges) {
    const OwnBackupFolder backups;
    const QByteArray original = EditImage();
    const TempSave file(original);
    EXPECT_EQ(RunSet({file.Path}, {"Ms[5].Ap=7"}).Out, QStringLiteral("1 field written\n"));
    const QStringList made = backups.Files();
    // An assertion, not an expectation, since the next line reads made[0].
    ASSERT_EQ(made.size(), 1);
    // The backup must hold the bytes from before the write. A backup made after it would hold the
    // new AP and fail here.
    EXPECT_EQ(ReadFile(backups.filePath(made[0])), original);
    const QByteArray once = file.Read();
    // The same again writes nothing and backs nothing up.
    const Result again = RunSet({file.Path}, {"Ms[5].Ap=7"});
    // The file already holds 7, so the run compares equal and stops before the backup. That is no
    // error: the status is 0, and the count of backups below stays at one.
    EXPECT_EQ(again.Status, 0);
    EXPECT_EQ(again.Out, QStringLiteral("nothing to change\n"));
    EXPECT_EQ(file.Read(), once);
    EXPECT_EQ(backups.Files().size(), 1);
    // A write that ended well leaves no rollback record pending for this save.
    EXPECT_FALSE(PendingRollbackRecord(file.Path));
}

TEST(EditCommandsSet, ASaveTheGameRewroteBetweenLoadAndWriteIsLeftAlone) {
    const OwnBackupFolder backups;
    const QByteArray original = EditImage();
    const TempSave file(original);
    QByteArray gameSaved = original;
    WriteU8(gameSaved, kTurnsElapsed, 9); // the game's next turn
    // The game saves right after the load: at the write's open of the file.
    int opens = 0;
    // The hook below captures locals of the test by reference, so it must not outlast them. The
    // guard is declared after them and is therefore destroyed first. Keep that order when adding
    // locals the hook uses.
    const SeamsGuard seamsAsFound;
    Seams().FileFault = [&](FileIo::Operation op, const QString& path) {
        // Only opens of the save itself count, since the path is compared before ++opens runs;
        // opening the backup does not disturb the number. The first open is the load and the
        // second the write's. The count is past 2 afterwards, so the game's save happens once.
        if (op == FileIo::Operation::Open && path == file.Path && ++opens == 2) {
            file.Write(gameSaved);
        }
        // False lets the operation go on. Returning true makes it fail, as the test of the failed
        // write below does.
        return false;
    };
    const Result result = RunSet({file.Path}, {"Ms[5].Ap=7"});
    // 2 and not 3: the assignment was fine, but the file was not in the state the command had
    // loaded.
    EXPECT_EQ(result.Status, 2);
    EXPECT_EQ(result.Err, Said(ChangedSinceLoadMessage(file.Path)));
    EXPECT_EQ(result.Out, QString());
    EXPECT_EQ(file.Read(), gameSaved);
}

TEST(EditCommandsSet, ASaveRenamedOverDuringTheWriteIsNoSuccess) {
    // The scene needs a file to be replaced while another handle has it open, which not every
    // system allows. Without that the hook could not do its part, so the test is skipped and not
    // failed.
    if (!Fixture::RenameOverAnOpenFileWorks()) {
        GTEST_SKIP() << "this system renames no file over one that is open";
    }
    // The game renames its next save over the file right before the first
    // byte is written: the change goes into the file replaced, and set says
    // so and fails; the game's file stays as the game wrote it.
    const OwnBackupFolder backups;
    const QByteArray original = EditImage();
    const TempSave file(original);
    QByteArray gameSaved = original;
    WriteU8(gameSaved, kTurnsElapsed, 9);
    bool renamed = false;
    const SeamsGuard seamsAsFound;
    Seams().FileFault = [&](FileIo::Operation op, const QString& path) {
        // The flag limits the rename to the first write of the save. The write to the ".new" file
        // has another path and does not enter here again.
        if (op == FileIo::Operation::Write && path == file.Path && !renamed) {
            const QString next = file.Path + QStringLiteral(".new");
            SystemError error;
            // The new file is written in full before it is renamed, and renamed only if that
            // worked. Otherwise an incomplete file would become the save.
            renamed = WriteFile(next, gameSaved) && SystemFile::RenameOver(next, file.Path, error);
        }
        return false;
    };
    const Result result = RunSet({file.Path}, {"Ms[5].Ap=7"});
    // Checks the scene itself: if the rename had failed, the results below would say nothing about
    // a replaced file.
    EXPECT_TRUE(renamed);
    EXPECT_EQ(result.Status, 2);
    EXPECT_TRUE(
        result.Err.contains(WrittenIntoReplacedNotice(file.Path, ReplacedSaveNow::NotWritten)))
        << result.Err.toStdString();
    // Only the first line of the message is looked for, since section(u'\n', 0, 0) cuts the text
    // at its first line break.
    EXPECT_TRUE(result.Err.contains(ChangedSinceLoadMessage(file.Path).section(u'\n', 0, 0)))
        << result.Err.toStdString();
    // Nothing may be reported as written, although the bytes did go into a file: that file no
    // longer has the save's name.
    EXPECT_EQ(result.Out, QString());
    EXPECT_EQ(file.Read(), gameSaved);
}

TEST(EditCommandsSet, AFailedWriteSaysWhatBecameOfTheFileInTheCommandsWords) {
    const OwnBackupFolder backups;
    const QByteArray original = EditImage();
    const TempSave file(original);
    const SeamsGuard seamsAsFound;
    Seams().FileFault = [&](FileIo::Operation op, const QString& path) {
        // Every write to the save fails, from the first one on. Writes to other paths, such as the
        // backup, go through, so the run gets as far as the save.
        return op == FileIo::Operation::Write && path == file.Path;
    };
    const Result result = RunSet({file.Path}, {"Ms[5].Ap=7"});
    EXPECT_EQ(result.Status, 2);
    EXPECT_TRUE(result.Err.contains(kCommandWriteWords.Untouched.toString()))
        << result.Err.toStdString();
    // No edits are kept once the command ends: the editor's words are not true.
    EXPECT_FALSE(result.Err.contains(QStringLiteral("編集内容は残っています")));
    // A message can have several lines, and each of them has to carry the program's name.
    // SkipEmptyParts drops the empty piece after the last line break, which has no prefix.
    for (const QString& line : result.Err.split(u'\n', Qt::SkipEmptyParts)) {
        EXPECT_TRUE(line.startsWith(QStringLiteral("vormel-save: "))) << line.toStdString();
    }
    EXPECT_EQ(file.Read(), original);
}

#ifdef Q_OS_LINUX

// A folder named in Shift-JIS, as a Japanese Windows archive unpacked on
// Linux leaves it: set writes the save in it as the editor does, dry or not.
TEST(EditCommandsSet, ASaveInAFolderWhoseNameIsNotUtf8IsWritten) {
    const OwnBackupFolder backups;
    const QTemporaryDir dir;
    // The name is put together as bytes, not as a QString. Its first byte, 0x83, can only continue
    // a character in UTF-8 and never start one, so decoding the name would lose it.
    const QByteArray folder = QFile::encodeName(dir.path()) + "/\x83\x5A\x81\x5B\x83\x75";
    ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
    const QByteArray path = folder + "/Save01.fts";
    const QByteArray original = EditImage();
    // Works with the byte path and system calls, so that the helper does not depend on the path
    // handling under test. The assertions need a function that returns nothing, and they leave
    // only this lambda, not the test.
    const auto put = [&](const QByteArray& image) {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, image.constData(), static_cast<std::size_t>(image.size())),
                  image.size());
        ::close(fd);
    };
    const auto read = [&] {
        // The descriptor is opened by its byte path and handed to QFile, which closes it because
        // of AutoCloseHandle. An assertion cannot be used here, since the lambda returns the
        // bytes.
        QFile in;
        const int fd = ::open(path.constData(), O_RDONLY);
        EXPECT_TRUE(in.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
        return in.readAll();
    };
    put(original);
    // The path becomes text through ArgumentText and then a FileName. Both steps have to keep the
    // bytes that are not UTF-8, or the command would look for a folder that does not exist.
    const std::vector<FileName> files = {FileNameOf(ArgumentText(path))};
    const auto set = [&](const Options& options) {
        return Capture([&](TextOutput& out, TextOutput& err) {
            return EditCommands::Set(files, {"Ms[5].Ap=7"}, options, out, err);
        });
    };
    Options dry;
    dry.DryRun = true;
    // The dry run comes first, while the file still holds the original, so that the comparison
    // after it shows whether it wrote anything.
    const Result dryRun = set(dry);
    EXPECT_EQ(dryRun.Status, 0) << dryRun.Err.toStdString();
    EXPECT_TRUE(dryRun.Out.startsWith(QStringLiteral("ms 5 Ap: "))) << dryRun.Out.toStdString();
    EXPECT_EQ(read(), original);

    const Result written = set({});
    EXPECT_EQ(written.Status, 0) << written.Err.toStdString();
    EXPECT_EQ(written.Out, QStringLiteral("1 field written\n"));
    QByteArray expected = original;
    WriteS16Le(expected, MsField(5, kMsAp), 7);
    EXPECT_EQ(read(), expected);
    // One entry after two runs: the write made its backup and the dry run made none.
    EXPECT_EQ(FolderEntries(backups.path()).size(), 1); // backed up first, as the editor does
}

#endif

// ---------------------------------------------------------------------------
// many files, and the dry run

TEST(EditCommandsFiles, EachFileOnItsOwnTheStatusIsTheWorst) {
    const OwnBackupFolder backups;
    const QByteArray original = EditImage();
    QByteArray emptyFive = original;
    // MS 5 is empty in this file alone. The same assignment that the others accept is refused
    // here, which gives status 3 for one file of the run.
    WriteU8(emptyFive, MsField(5, kMsUnitType), kEmpty);
    const TempSave first(original, QStringLiteral("Save01.fts"));
    const TempSave refusing(emptyFive, QStringLiteral("Save02.fts"));
    // One byte below the smallest size accepted, the closest a file can come and still be refused.
    const TempSave shortFile(original.left(kMinFileSize - 1), QStringLiteral("Save03.fts"));
    const TempSave last(original, QStringLiteral("Save04.fts"));
    const QString missing = first.Dir.filePath(QStringLiteral("Save99.fts"));
    QByteArray expected = original;
    WriteS16Le(expected, MsField(5, kMsAp), 42);

    struct Case {
        const char* What;
        QStringList Files;
        int Status;
    };
    // The bad files stand between two good ones, so that the last file shows whether the run goes
    // on after a failure. The worst status is the highest: a missing file (2) together with a
    // refusal (3) gives 3.
    const std::vector<Case> cases = {
        {"a missing file in the middle", {first.Path, missing, last.Path}, 2},
        {"a short file in the middle", {first.Path, shortFile.Path, last.Path}, 2},
        {"a folder in the middle", {first.Path, first.Dir.path(), last.Path}, 2},
        {"a file that refuses the change in the middle", {first.Path, refusing.Path, last.Path}, 3},
        {"both kinds: the worst", {first.Path, missing, refusing.Path, last.Path}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // Both good files are put back for each case. Otherwise the second case would find 42
        // already there and print "nothing to change" instead of "1 field written".
        first.Write(original);
        last.Write(original);
        const Result result = RunSet(c.Files, {"Ms[5].Ap=42"});
        EXPECT_EQ(result.Status, c.Status);
        EXPECT_EQ(first.Read(), expected);
        EXPECT_EQ(last.Read(), expected);
        EXPECT_EQ(refusing.Read(), emptyFive);
        // With more than one file each line starts with the file's path. The comparison is exact,
        // so a bad file must add no line to the output; it is named in the error output only.
        EXPECT_EQ(result.Out, ShownPath(first.Path) + QStringLiteral(": 1 field written\n") +
                                  ShownPath(last.Path) + QStringLiteral(": 1 field written\n"));
        // Leaves out the first and the last file, the two good ones. For the list of four this
        // takes the two in the middle, and for a list of three the one.
        for (const QString& bad : c.Files.mid(1, c.Files.size() - 2)) {
            EXPECT_TRUE(result.Err.contains(ShownPath(bad))) << result.Err.toStdString();
        }
    }
    EXPECT_EQ(shortFile.Read(), original.left(kMinFileSize - 1));
}

TEST(EditCommandsFiles, DryRunLeavesEveryByteAndPrintsWhatDiffWouldPrint) {
    const OwnBackupFolder backups;
    const QByteArray original = EditImage();
    const TempSave dry(original, QStringLiteral("Save01.fts"));
    const TempSave written(original, QStringLiteral("Save02.fts"));
    // One assignment for each of four tables. The fleet name is in a shared record, so it has to
    // appear twice in the output, as platoon 63 and as fleet 3.
    const QStringList assignments = {"Ms[*].Exp=1999", "Fleet[3].Name=第三小隊",
                                     "Battleship[0].ShipType=5", "ItemCounts[4]=1"};
    Options options;
    options.DryRun = true;
    const Result result = RunSet({dry.Path}, assignments, options);
    EXPECT_EQ(result.Status, 0);
    EXPECT_EQ(result.Err, QString());
    EXPECT_EQ(dry.Read(), original);
    EXPECT_EQ(backups.Files(), QStringList());
    EXPECT_FALSE(PendingRollbackRecord(dry.Path));

    // The real write on a twin of the file gives the second half of the comparison. If it fails
    // there is nothing to compare, so the test ends here.
    ASSERT_EQ(RunSet({written.Path}, assignments).Status, 0);
    QString diff;
    {
        // Both outputs go into one string, so an error message from Diff would also make the
        // comparison below fail.
        TextOutput out(&diff);
        TextOutput err(&diff);
        // 1 is the status for files that differ, and is what is wanted here.
        EXPECT_EQ(SaveReport::Diff(FileNameOf(dry.Path), FileNameOf(written.Path), out, err), 1);
    }
    EXPECT_EQ(result.Out, diff);
    EXPECT_TRUE(diff.contains(QStringLiteral("platoon 63 Name: ")));
    EXPECT_TRUE(diff.contains(QStringLiteral("fleet 3 Name: ")));

    // With several files each line names its file.
    const Result both = RunSet({dry.Path, dry.Path}, {"ItemCounts[4]=1"}, options);
    const QString line = ShownPath(dry.Path) + QStringLiteral(": items 4 ItemCounts: ") +
                         QString::number(ReadS16Le(original, ItemCountField(4))) +
                         QStringLiteral(" -> 1\n");
    EXPECT_EQ(both.Out, line + line);
    EXPECT_EQ(dry.Read(), original);
}

// ---------------------------------------------------------------------------
// apply

TEST(EditCommandsApply, RoundTripOfTheDemoSave) {
    const OwnBackupFolder backups;
    const TempSave file(DemoSaveImage());
    QJsonObject edited = DumpOf(file.Read());
    // The edits jq would make: numbers, a type, a name of its own record.
    QJsonArray items = edited[QStringLiteral("ItemCounts")].toArray();
    items[1] = 42;
    edited[QStringLiteral("ItemCounts")] = items;
    SetInDump(edited, QStringLiteral("Ms"), 3, QStringLiteral("Exp"), 1500);
    SetInDump(edited, QStringLiteral("Ms"), 4, QStringLiteral("Ap"), 10000);
    SetInDump(edited, QStringLiteral("Battleship"), 1, QStringLiteral("ShipType"), 4);
    // The dump shows a name at its full width, and the document is compared with a new dump at the
    // end. The name is therefore brought to that width here, not left at four characters.
    SetInDump(edited, QStringLiteral("Fleet"), 12, QStringLiteral("Name"),
              FitText(QStringLiteral("第三小隊"), kNameSize));
    const QTemporaryDir dir;
    const Result result = RunApply({file.Path}, WriteDocument(dir, edited));
    EXPECT_EQ(result.Status, 0) << result.Err.toStdString();
    // One field each for the item count, EXP, AP, ship type and fleet name. The document still
    // holds the old NameBytes and ShipTypeName next to the new values, and these must neither
    // count as edits nor undo them.
    EXPECT_EQ(result.Out, QStringLiteral("5 fields written\n"));

    // The dump afterwards is the edited document, with the texts the edit
    // leaves to the program: the new name's bytes, the new type's name.
    SetInDump(edited, QStringLiteral("Fleet"), 12, QStringLiteral("NameBytes"),
              QString::fromLatin1(kThirdPlatoon) + QStringLiteral("20").repeated(10));
    SetInDump(edited, QStringLiteral("Battleship"), 1, QStringLiteral("ShipTypeName"),
              ShipTypeByCode(4)->toString());
    // Compares the whole dump, so that a field changed by mistake in another table shows up too.
    EXPECT_EQ(DumpOf(file.Read()), edited);
}

TEST(EditCommandsApply, UndecodableNamesKeepTheirBytesAndNameBytesSetsThemExactly) {
    const OwnBackupFolder backups;
    const QByteArray original = EditImage();
    const TempSave file(original);
    const QTemporaryDir dir;
    QJsonObject document = DumpOf(original);
    // U+FFFD stands for bytes that did not decode. The test depends on the dump having it in this
    // name; without it the steps below would try an ordinary name.
    ASSERT_TRUE(InDump(document, QStringLiteral("Platoon"), 4, QStringLiteral("Name"))
                    .toString()
                    .contains(QChar(0xFFFD)));

    // The document as dumped: nothing to change.
    Result result = RunApply({file.Path}, WriteDocument(dir, document));
    EXPECT_EQ(result.Out, QStringLiteral("nothing to change\n"));
    EXPECT_EQ(file.Read(), original);

    // Another field edited: the names' bytes stay.
    SetInDump(document, QStringLiteral("Ms"), 0, QStringLiteral("Ap"), 1);
    result = RunApply({file.Path}, WriteDocument(dir, document));
    EXPECT_EQ(result.Status, 0) << result.Err.toStdString();
    // The file is not reset between the steps, so this image is carried on: the last step adds its
    // names to the AP written here. The document keeps its AP of 1 as well, which then is no
    // change.
    QByteArray expected = original;
    WriteS16Le(expected, MsField(0, kMsAp), 1);
    EXPECT_EQ(file.Read(), expected);

    // NameBytes alone: the bytes exactly, in both views of a shared record
    // (the document's other view left out); with a Name that is not their
    // text, the name wins.
    RemoveFromDump(document, QStringLiteral("Platoon"), 4, QStringLiteral("Name"));
    SetInDump(document, QStringLiteral("Platoon"), 4, QStringLiteral("NameBytes"),
              QStringLiteral("82") + QStringLiteral("41").repeated(17));
    RemoveFromDump(document, QStringLiteral("Fleet"), 5, QStringLiteral("Name"));
    // Fleet 5 and platoon 65 are one record. Both keys go from the platoon's side, so that the
    // only statement about this name is the one on the fleet's side.
    RemoveFromDump(document, QStringLiteral("Platoon"), 65, QStringLiteral("Name"));
    RemoveFromDump(document, QStringLiteral("Platoon"), 65, QStringLiteral("NameBytes"));
    SetInDump(document, QStringLiteral("Fleet"), 5, QStringLiteral("NameBytes"),
              QStringLiteral("ff").repeated(18));
    // Here both keys stay and disagree: the text says New and the bytes are eighteen zeros. The
    // expected image below has the text, filled with spaces.
    SetInDump(document, QStringLiteral("Fleet"), 16, QStringLiteral("Name"), QStringLiteral("New"));
    SetInDump(document, QStringLiteral("Fleet"), 16, QStringLiteral("NameBytes"),
              QStringLiteral("00").repeated(18));
    result = RunApply({file.Path}, WriteDocument(dir, document));
    EXPECT_EQ(result.Status, 0) << result.Err.toStdString();
    PutNameBytes(expected, PlatoonField(4, kPlatoonName), "82" + QByteArray("41").repeated(17));
    PutNameBytes(expected, FleetField(5, kFleetName), QByteArray("ff").repeated(18));
    // New takes 3 bytes and 15 spaces follow. None of the zeros from NameBytes may reach the file.
    PutNameBytes(expected, FleetField(16, kFleetName), QByteArray("New").toHex());
    EXPECT_EQ(file.Read(), expected);
}

// A document means the same each time: applied again it finds everything
// written. The edits a script makes with jq leave NameBytes as dumped.
TEST(EditCommandsApply, EveryDocumentAppliedTwiceChangesNothingTheSecondTime) {
    struct Case {
        const char* What;
        std::function<void(QJsonObject&)> Edit;
    };
    // These short names are captured by reference in the lambdas of the table, so they have to
    // stay in scope as long as the cases run.
    const QString p = QStringLiteral("Platoon");
    const QString f = QStringLiteral("Fleet");
    const QString name = QStringLiteral("Name");
    const QString bytes = QStringLiteral("NameBytes");
    const std::vector<Case> cases = {
        {"a platoon's Name, its NameBytes as dumped",
         [&](QJsonObject& d) { SetInDump(d, p, 5, name, QStringLiteral("第三小隊")); }},
        {"a name whose old bytes do not decode",
         [&](QJsonObject& d) { SetInDump(d, p, 4, name, QStringLiteral("New")); }},
        {"a shared record: both views with the new name",
         [&](QJsonObject& d) {
             SetInDump(d, p, 63, name, QStringLiteral("改名"));
             SetInDump(d, f, 3, name, QStringLiteral("改名"));
         }},
        {"a shared record: the fleet's view edited, the platoon's as dumped",
         [&](QJsonObject& d) { SetInDump(d, f, 3, name, QStringLiteral("第三艦隊")); }},
        {"a shared record: the platoon's view edited, the fleet's as dumped",
         [&](QJsonObject& d) { SetInDump(d, p, 64, name, QStringLiteral("第四小隊")); }},
        {"a shared record: one view left out of the document",
         [&](QJsonObject& d) {
             // Takes out the whole record of fleet 3. The records after it move down one position
             // but keep their own Index, so SetInDump with a later fleet number would hit the
             // wrong one; only the platoon is edited after this.
             QJsonArray fleets = d[f].toArray();
             fleets.removeAt(3);
             d[f] = fleets;
             SetInDump(d, p, 63, name, QStringLiteral("改名"));
         }},
        {"NameBytes alone",
         [&](QJsonObject& d) {
             // With Name gone, eighteen bytes of ff are what the document asks for. They do not
             // have to be text for the second run to recognise them.
             RemoveFromDump(d, f, 12, name);
             SetInDump(d, f, 12, bytes, QStringLiteral("ff").repeated(18));
         }},
        {"Name and NameBytes that agree",
         [&](QJsonObject& d) {
             SetInDump(d, f, 13, name, FitText(QStringLiteral("AB"), kNameSize));
             // 41 and 42 are A and B, and sixteen spaces fill the field, so the bytes say exactly
             // what the name says.
             SetInDump(d, f, 13, bytes, QStringLiteral("4142") + QStringLiteral("20").repeated(16));
         }},
        {"a character code page 932 stores as another",
         [&](QJsonObject& d) { SetInDump(d, p, 6, name, QStringLiteral("波〜線")); }},
        {"numbers and a type",
         [&](QJsonObject& d) {
             SetInDump(d, QStringLiteral("Ms"), 0, QStringLiteral("Ap"), 1);
             SetInDump(d, QStringLiteral("Battleship"), 2, QStringLiteral("ShipType"), 4);
         }},
    };
    const QByteArray original = EditImage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const OwnBackupFolder backups;
        const TempSave file(original);
        const QTemporaryDir dir;
        QJsonObject document = DumpOf(original);
        c.Edit(document);
        // The document is written once and applied twice, so the second run reads the very same
        // bytes. Only the save differs between the runs.
        const QString edits = WriteDocument(dir, document);
        const Result first = RunApply({file.Path}, edits);
        EXPECT_EQ(first.Status, 0) << first.Err.toStdString();
        EXPECT_TRUE(first.Out.endsWith(QStringLiteral(" written\n"))) << first.Out.toStdString();
        const QByteArray written = file.Read();
        // The first run has to change something. Otherwise "nothing to change" in the second run
        // would prove nothing.
        EXPECT_NE(written, original);
        // The hard part is the old values left in the document. After the first run the file holds
        // the new name, and the NameBytes or the other view as dumped now differ from it. They
        // must not be read as an edit back to the old name, or the runs would go to and fro.
        const Result second = RunApply({file.Path}, edits);
        EXPECT_EQ(second.Status, 0) << second.Err.toStdString();
        EXPECT_EQ(second.Out, QStringLiteral("nothing to change\n"));
        EXPECT_EQ(second.Err, QString());
        EXPECT_EQ(file.Read(), written);
    }

    // Two names edited for the one record of both views: refused, every time.
    const OwnBackupFolder backups;
    const TempSave file(original);
    const QTemporaryDir dir;
    QJsonObject document = DumpOf(original);
    // Platoon 63 and fleet 3 both get a new name, and not the same one. Neither is the dumped
    // value, so nothing shows which of them is meant.
    SetInDump(document, p, 63, name, QStringLiteral("改名"));
    SetInDump(document, f, 3, name, QStringLiteral("別名"));
    const QString edits = WriteDocument(dir, document);
    // A refusal has to be the same each time too: the first one leaves the file as it was, so the
    // second starts from the same state.
    for (int run = 0; run < 2; ++run) {
        const Result refused = RunApply({file.Path}, edits);
        EXPECT_EQ(refused.Status, 3);
        EXPECT_TRUE(refused.Err.contains(
            QStringLiteral("Platoon[63].Name と Fleet[3].Name はファイルの同じ名前です")))
            << refused.Err.toStdString();
        EXPECT_EQ(file.Read(), original);
    }
}

TEST(EditCommandsApply, ControlCharactersAreRefusedAndStoredAsAnotherIsSaidOncePerName) {
    const OwnBackupFolder backups;
    const QByteArray original = EditImage();
    const TempSave file(original);
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("edits.json"));
    WriteFile(path, R"({"Platoon": [{"Index": 1, "Name": "a\u0000b"}]})");
    const Result nul = RunApply({file.Path}, path);
    EXPECT_EQ(nul.Status, 3);
    EXPECT_TRUE(
        nul.Err.contains(QStringLiteral("Platoon[1].Name: 制御文字 U+0000 は名前に書けません")))
        << nul.Err.toStdString();
    EXPECT_EQ(file.Read(), original);

    // 〜 − ‖ ¬ are stored as Windows stores them, as ～ － ∥ ￢, and the user
    // is told: one line for the name, each character once.
    const Result mapped = RunSet({file.Path}, {"Platoon[2].Name=〜−‖¬〜"});
    EXPECT_EQ(mapped.Status, 0) << mapped.Err.toStdString();
    EXPECT_EQ(mapped.Err, Said(QStringLiteral("Platoon[2].Name: 「〜」を「～」、「−」を「－」、"
                                              "「‖」を「∥」、「¬」を「￢」として書き込みます"
                                              "（コード ページ 932 では同じ文字です。Windows でも"
                                              "同じになります）")));
    QByteArray expected = original;
    // Five characters of two bytes are 10 bytes, and PutNameBytes fills the other 8 with spaces.
    PutNameBytes(expected, PlatoonField(2, kPlatoonName),
                 ShiftJis::Encode(QStringLiteral("～－∥￢～")).toHex());
    EXPECT_EQ(file.Read(), expected);
}

// What Windows PowerShell 5.1 writes for "dump > s.json" (UTF-16 LE with a
// mark), and the other encodings a document may come in.
TEST(EditCommandsApply, DocumentsInUtf8OrUtf16WithAMarkApplyOthersAreNamed) {
    const QByteArray original = EditImage();
    QJsonObject document = DumpOf(original);
    // The name is given at its own length, not at the full width. Each encoding that is accepted
    // has to give the same 18 bytes in the file.
    SetInDump(document, QStringLiteral("Platoon"), 7, QStringLiteral("Name"),
              QStringLiteral("第三小隊"));
    const QString json = QString::fromUtf8(QJsonDocument(document).toJson());
    const auto utf16 = [&](QStringConverter::Encoding encoding) {
        // WriteBom puts the mark in front; without this flag the encoder writes none, which the
        // case without a mark uses.
        return QByteArray(QStringEncoder(encoding, QStringConverter::Flag::WriteBom).encode(json));
    };
    struct Case {
        const char* What;
        QByteArray Bytes;
        QString Refusal; // none: applied
    };
    // The UTF-32 mark FF FE 00 00 begins with the UTF-16 LE mark FF FE, so it has to be told apart
    // by its two zero bytes. That entry gives its length of 8 because a zero byte would otherwise
    // end the string. The Shift-JIS entry is refused since the bytes of its Japanese name are no
    // UTF-8.
    const std::vector<Case> cases = {
        {"UTF-8", json.toUtf8(), {}},
        {"UTF-8 with a mark", "\xEF\xBB\xBF" + json.toUtf8(), {}},
        {"UTF-16 LE with a mark", utf16(QStringConverter::Utf16LE), {}},
        {"UTF-16 BE with a mark", utf16(QStringConverter::Utf16BE), {}},
        {"UTF-32 LE", QByteArray("\xFF\xFE\x00\x00{\x00\x00\x00", 8),
         "UTF-32 LE の文書は読めません"},
        {"UTF-16 without a mark", QStringEncoder(QStringConverter::Utf16LE).encode(json),
         "BOM のない UTF-16 か UTF-32 の文書のようです"},
        {"Shift-JIS", ShiftJis::Encode(json), "UTF-8 として読めない文書です"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const OwnBackupFolder backups;
        const TempSave file(original);
        const QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("s.json"));
        WriteFile(path, c.Bytes);
        const Result result = RunApply({file.Path}, path);
        // An empty Refusal marks an encoding that is accepted; the others must name their encoding
        // or the trouble with it and leave the save as it was.
        if (c.Refusal.isEmpty()) {
            EXPECT_EQ(result.Status, 0) << result.Err.toStdString();
            EXPECT_EQ(result.Out, QStringLiteral("1 field written\n"));
            QByteArray expected = original;
            PutNameBytes(expected, PlatoonField(7, kPlatoonName), kThirdPlatoon);
            EXPECT_EQ(file.Read(), expected);
        } else {
            EXPECT_EQ(result.Status, 3);
            EXPECT_TRUE(result.Err.contains(c.Refusal)) << result.Err.toStdString();
            EXPECT_EQ(file.Read(), original);
        }
    }
}

TEST(EditCommandsApply, AChangedHeaderRefusesTheDocumentUnlessOnlyEditable) {
    const OwnBackupFolder backups;
    const QByteArray original = EditImage();
    const TempSave file(original);
    const QTemporaryDir dir;
    QJsonObject document = DumpOf(original);
    QJsonObject header = document[QStringLiteral("header")].toObject();
    // Three edits of two kinds follow: Score and the platoon's X are fields the command does not
    // change, while the MS's AP is one it does. This shows both what is refused and what remains
    // when the rest is skipped.
    header[QStringLiteral("Score")] = 77;
    document[QStringLiteral("header")] = header;
    SetInDump(document, QStringLiteral("Platoon"), 2, QStringLiteral("X"), 5);
    SetInDump(document, QStringLiteral("Ms"), 0, QStringLiteral("Ap"), 1);
    const QString edits = WriteDocument(dir, document);
    // The old value is read from the image, since it comes from the pattern. The line has the form
    // that a diff prints.
    const QString score =
        QStringLiteral("header - Score: %1 -> 77").arg(ReadS16Le(original, kScore));
    const QString x =
        QStringLiteral("platoon 2 X: %1 -> 5").arg(ReadS16Le(original, PlatoonField(2, kPlatoonX)));

    const Result refused = RunApply({file.Path}, edits);
    EXPECT_EQ(refused.Status, 3);
    // The AP could have been written, but one field that cannot be changed refuses the whole
    // document.
    EXPECT_EQ(file.Read(), original);
    EXPECT_TRUE(refused.Err.contains(score)) << refused.Err.toStdString();
    EXPECT_TRUE(refused.Err.contains(x)) << refused.Err.toStdString();
    EXPECT_EQ(refused.Out, QString());

    Options options;
    // The same document now passes: the two other fields are reported as skipped, on the normal
    // output, and the status is 0.
    options.OnlyEditable = true;
    const Result accepted = RunApply({file.Path}, edits, options);
    EXPECT_EQ(accepted.Status, 0);
    // In the file's order.
    EXPECT_EQ(accepted.Out, QStringLiteral("skipped ") + score + QStringLiteral("\nskipped ") + x +
                                QStringLiteral("\n1 field written\n"));
    QByteArray expected = original;
    WriteS16Le(expected, MsField(0, kMsAp), 1);
    EXPECT_EQ(file.Read(), expected);
}

TEST(EditCommandsApply, DocumentsOfAnotherShapeAreRefusedBeforeAnyFile) {
    const OwnBackupFolder backups;
    const QByteArray original = EditImage();
    const TempSave file(original);
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("edits.json"));
    struct Case {
        const char* Json;
        int Status;
        const char* Message;
    };
    // From the outside in: broken JSON, wrong top level, unknown table, missing or too high Index,
    // unknown field, then wrong values. Index 210 is one past the last MS. The NameBytes entry has
    // 2 digits where 18 bytes need 36. 18446744073709551616 is 2 to the 64th, which no 64 bit
    // integer holds, so it is printed as a floating point number.
    const std::vector<Case> cases = {
        {"{", 3, "JSON として読めません"},
        {"[1]", 3, "JSON のオブジェクト"},
        {R"({"Ships": []})", 3, "Ships という表はありません"},
        {R"({"Ms": [{"Ap": 1}]})", 3, "\"Index\" を持つオブジェクト"},
        {R"({"Ms": [{"Index": 210, "Ap": 1}]})", 3, "\"Index\" を持つオブジェクト"},
        {R"({"Ms": [{"Index": 3, "Speed": 1}]})", 3, "Ms[3]: Speed という項目はありません"},
        {R"({"Fleet": [{"Index": 3, "NameBytes": "20"}]})", 3, "16 進数 36 桁"},
        {R"({"Ms": [{"Index": 3, "Ap": 10001}]})", 3, "Ms[3].Ap: 10001 は 0〜10000 の範囲外です"},
        {R"({"Ms": [{"Index": 3, "Ap": "x"}]})", 3, "Ms[3].Ap: 数値が必要です"},
        // Named as JSON writes them, not in their hundreds of digits.
        {R"({"Ms": [{"Index": 3, "Ap": 1e308}]})", 3, "Ms[3].Ap: 1e+308 は 0〜10000 の範囲外です"},
        {R"({"Ms": [{"Index": 3, "Ap": 18446744073709551616}]})", 3,
         "Ms[3].Ap: 1.8446744073709552e+19 は 0〜10000 の範囲外です"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Json);
        WriteFile(path, c.Json);
        const Result result = RunApply({file.Path}, path);
        EXPECT_EQ(result.Status, c.Status);
        EXPECT_TRUE(result.Err.contains(QString::fromUtf8(c.Message))) << result.Err.toStdString();
        // The save is shared by all the cases, so each refusal has to leave it as it was for the
        // next.
        EXPECT_EQ(file.Read(), original);
    }
    const Result missing = RunApply({file.Path}, dir.filePath(QStringLiteral("none.json")));
    // A document that cannot be read is trouble with a file and gives 2, unlike one that is read
    // and refused, which gives 3.
    EXPECT_EQ(missing.Status, 2);
    EXPECT_TRUE(missing.Err.contains(QStringLiteral("none.json")));
}

// ---------------------------------------------------------------------------
// kills

#ifndef Q_OS_WIN

TEST(EditCommandsKill, AKillAtEveryWriteOfASetLeavesTheSaveOldOrNew) {
    const OwnBackupFolder backups;
    const QByteArray original = EditImage();
    const TempSave file(original);
    // The three changes lie in different tables of the file, so the write can be cut off with some
    // of them done and others not.
    const QStringList assignments = {"ItemCounts[4]=7", "Ms[*].Exp=1999", "Fleet[12].Name=改名"};
    const auto set = [&] { RunSet({file.Path}, assignments); };
    set(); // the first write makes the record's file; later ones write it in place
    // The finished state, taken from a run that nobody stopped. Together with the original it is
    // one of the two results allowed below.
    const QByteArray done = file.Read();
    file.Write(original);
    // Counts the writes of a complete run. The save has to be the original again before this, or
    // the run would find nothing to change and the number would be wrong.
    const int writes = WritesOf(set);
    ASSERT_NE(done, original);
    // With too few writes there would be no point in the middle at which a kill could leave the
    // file half changed, and the loop would prove little.
    ASSERT_GT(writes, 2);
    for (int n = 0; n < writes; ++n) {
        SCOPED_TRACE(n);
        file.Write(original);
        // Stops the run at write n. The loop goes from 0 to writes - 1, so each write of the
        // counted run is once the point of the kill.
        ASSERT_TRUE(EndsAfterWrite(n, set));
        // The next load, the editor's or another set's, finds old or new.
        LoadedSave.Data = SaveData{};
        LoadedSave.Data.SavePath = file.Path;
        // The load comes before the bytes are read, on purpose. Right after the kill the file may
        // hold a mixture, and loading it is the step that has to bring it back to one of the two
        // states.
        ReadSave(LoadedSave);
        const QByteArray now = file.Read();
        EXPECT_TRUE(now == original || now == done);
    }
}

// ---------------------------------------------------------------------------
// the executable

struct ProgramRun {
    // Stays at -1 when the program did not end in time, a status that no test expects.
    int Status = -1;
    // True when a signal ended the program. Status then says nothing and should not be checked.
    bool Crashed = false;
    QString Out;
    QString Err;
};

ProgramRun RunExecutable(const QStringList& args,
                         const std::function<void(QProcess&)>& setUp = {}) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The program is a process of its own and does not see the Seams of the test. The environment
    // variable leads it to the same folder, so a test needs an OwnBackupFolder before it calls
    // this; the backups then lie under vormel-editor/backups in it.
    environment.insert(QStringLiteral("XDG_DATA_HOME"), Seams().BackupFolder);
    process.setProcessEnvironment(environment);
    // Has to run before start, since redirected outputs and the code for the child process take
    // effect only when the process is started.
    if (setUp) {
        setUp(process);
    }
    process.start(QStringLiteral(VORMEL_SAVE_PATH), args);
    if (!process.waitForFinished(30000)) {
        // After the kill the process is waited for once more, so that it has ended before the
        // QProcess is destroyed. ADD_FAILURE marks the test as failed without leaving the
        // function, which has to return a value.
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "vormel-save did not end";
        return {};
    }
    return {process.exitCode(), process.exitStatus() == QProcess::CrashExit,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

TEST(EditCommandsExecutable, AFileSizeLimitIsReportedWithItsReason) {
    // Under a file-size limit (ulimit -f) that the report, the backup and
    // the rollback record each pass, the system stops the write with
    // SIGXFSZ: the command ignores it and says EFBIG, with status 2; the
    // backup cut off leaves no temporary file, and the save is untouched.
    const OwnBackupFolder backups;
    const QByteArray original = EditImage();
    const TempSave save(original, QStringLiteral("Save01.fts"));
    const QString report = save.Dir.filePath(QStringLiteral("report.json"));
    // In bytes. It only has to be smaller than the report and the backup, so that each of them
    // runs into it.
    constexpr rlim_t kLimit = 64;
    const auto limited = [&](bool toFile) {
        // toFile is captured by value because it is a parameter and gone when limited returns. The
        // report's path belongs to the test and can be captured by reference.
        return [&, toFile](QProcess& p) {
            // The limit holds for regular files and not for pipes. dump writes only its report, so
            // the report has to go to a file to meet the limit; set meets it with the files it
            // writes itself.
            if (toFile) {
                p.setStandardOutputFile(report);
            }
            // Runs in the child between fork and exec, so the limit applies to the program and not
            // to the tests.
            p.setChildProcessModifier([] {
                const rlimit limit{kLimit, kLimit};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            });
        };
    };
    for (const bool dump : {true, false}) {
        SCOPED_TRACE(dump ? "dump" : "set");
        const ProgramRun run =
            dump ? RunExecutable({"dump", save.Path}, limited(true))
                 : RunExecutable({"set", save.Path, "ItemCounts[0]=3"}, limited(false));
        // Left at its default, SIGXFSZ would end the process, and that would show here as a crash.
        EXPECT_FALSE(run.Crashed);
        EXPECT_EQ(run.Status, 2);
        EXPECT_TRUE(run.Err.contains(SystemErrorReason(EFBIG))) << run.Err.toStdString();
        EXPECT_EQ(save.Read(), original);
    }
    const QString backupFolder = backups.filePath(QStringLiteral("vormel-editor/backups"));
    for (const QString& name : FolderEntries(backupFolder)) {
        EXPECT_FALSE(name.endsWith(QLatin1String(".tmp"))) << name.toStdString();
    }
}

TEST(EditCommandsExecutable, StatusesOptionsAndAClosedReader) {
    const OwnBackupFolder backups;
    const QByteArray original = EditImage();
    const TempSave a(original, QStringLiteral("SaveA.fts"));
    const TempSave b(original, QStringLiteral("SaveB.fts"));
    const QString usage = QStringLiteral("\nTry 'vormel-save --help'.\n");
    struct Case {
        QStringList Args;
        int Status;
        QString Err; // a part of it
    };
    // None of these runs may write: the first six are wrong in their arguments, the seventh is
    // refused and the last is a dry run. The save can therefore be compared with the original
    // after each. The empty text of the last entry is found in any output, so only its status and
    // the bytes are checked there.
    const std::vector<Case> cases = {
        {{"set", a.Path}, 2, "set にはファイルを一つ以上、続けて代入を一つ以上"},
        {{"set", "Ms[1].Ap=1"}, 2, "set にはファイルを一つ以上"},
        {{"apply", a.Path}, 2, "apply にはファイルを一つ以上、続けて編集内容の JSON ファイル"},
        {{"set", a.Path, "Ms[1].Ap=1", "--only-editable"}, 2, "--only-editable は apply だけの"},
        {{"dump", a.Path, "--dry-run"}, 2, "--dry-run は set, apply, restore だけのオプションです"},
        {{"restore", a.Path, "--clamp"}, 2, "--clamp は set, apply だけのオプションです"},
        {{"set", a.Path, "Ms[1].Ap=10001"}, 3, "Ms[1].Ap: 10001 は 0〜10000 の範囲外です"},
        {{"set", a.Path, "Ms[1].Ap=10001", "--clamp", "--dry-run"}, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Args.join(u' ').toStdString());
        const ProgramRun run = RunExecutable(c.Args);
        EXPECT_EQ(run.Status, c.Status);
        EXPECT_TRUE(run.Err.contains(c.Err)) << run.Err.toStdString();
        EXPECT_EQ(a.Read(), original);
    }

    // A reader that has closed the pipe: a report ends as cat ends, killed by
    // SIGPIPE without a word; set still does every file and says nothing.
    const auto closedReader = [](QProcess& p) {
        // Makes a pipe in the child, closes the end for reading and puts the other in place of the
        // standard output. No process holds the reading end, so the first write to it raises
        // SIGPIPE or fails with EPIPE.
        p.setChildProcessModifier([] {
            int ends[2];
            if (::pipe(ends) == 0) {
                ::close(ends[0]);
                ::dup2(ends[1], STDOUT_FILENO);
            }
        });
    };
    const ProgramRun dump = RunExecutable({"dump", a.Path, b.Path}, closedReader);
    // The end by SIGPIPE shows as a crash, since QProcess calls any end by a signal that.
    EXPECT_TRUE(dump.Crashed);
    EXPECT_EQ(dump.Err, QString());
    const ProgramRun set = RunExecutable({"set", a.Path, b.Path, "ItemCounts[0]=3"}, closedReader);
    // set must not end the same way: a signal at the first line of output could stop it between
    // the two files. Both are checked below.
    EXPECT_FALSE(set.Crashed);
    EXPECT_EQ(set.Status, 0);
    EXPECT_EQ(set.Err, QString());
    QByteArray expected = original;
    WriteS16Le(expected, ItemCountField(0), 3);
    EXPECT_EQ(a.Read(), expected);
    EXPECT_EQ(b.Read(), expected);
    // The backups went into the editor's own data folder.
    EXPECT_EQ(FolderEntries(backups.filePath(QStringLiteral("vormel-editor/backups"))).size(), 2);

    // A full disk is no closed reader: status 2 and the reason, the files done.
    const ProgramRun full =
        RunExecutable({"set", a.Path, b.Path, "ItemCounts[0]=4"},
                      [](QProcess& p) { p.setStandardOutputFile(QStringLiteral("/dev/full")); });
    // Every write to /dev/full fails for lack of space. The saves are written all the same, so the
    // status speaks of the lost output only. The count is 4 here because 3 is already in the files
    // and would change nothing.
    EXPECT_EQ(full.Status, 2);
    EXPECT_TRUE(full.Err.startsWith(
        QStringLiteral("vormel-save: 出力を最後まで書き込めませんでした。\nvormel-save: 理由：")))
        << full.Err.toStdString();
    WriteS16Le(expected, ItemCountField(0), 4);
    EXPECT_EQ(b.Read(), expected);

    // apply reads its document from the standard input, a pipe, to its end.
    QJsonObject document = DumpOf(original);
    // The document is a dump of the original, while the file now has an item count of 4. Applying
    // it therefore sets the AP and also puts the old count back, which is why the expected image
    // below starts from the original.
    SetInDump(document, QStringLiteral("Ms"), 0, QStringLiteral("Ap"), 5);
    QProcess piped;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), Seams().BackupFolder);
    piped.setProcessEnvironment(environment);
    // "-" in place of the document's path means the standard input. RunExecutable has no way to
    // write to the program, so the process is set up here by hand, with the same data folder.
    piped.start(QStringLiteral(VORMEL_SAVE_PATH), {"apply", a.Path, "-"});
    ASSERT_TRUE(piped.waitForStarted());
    piped.write(QJsonDocument(document).toJson()); // far more than a pipe holds at once
    // Closes the input once the data is written. Without this the program would go on waiting for
    // the end of its document and the wait below would run out.
    piped.closeWriteChannel();
    ASSERT_TRUE(piped.waitForFinished(30000));
    EXPECT_EQ(piped.exitCode(), 0) << piped.readAllStandardError().toStdString();
    QByteArray applied = original;
    WriteS16Le(applied, MsField(0, kMsAp), 5);
    EXPECT_EQ(a.Read(), applied);

    // An argument with "=" before any "/" is an assignment: a malformed one,
    // before a good one or after it, is refused and nothing is written.
    for (const QStringList& assignments :
         {QStringList{"Ms[-1].Ap=1", "Ms[0].Ap=5"}, QStringList{"Ms[0].Ap=5", "Ms[-1].Ap=1"},
          QStringList{"Ms[0].Ap=5", "Ms[0]Ap=1"}}) {
        SCOPED_TRACE(assignments.join(u' ').toStdString());
        const ProgramRun run = RunExecutable(QStringList{"set", a.Path} + assignments);
        // 3 shows that the argument was taken for a bad assignment. Had it been taken for a file
        // name, the missing file would have given 2 and the good assignment could have been
        // written to the other file.
        EXPECT_EQ(run.Status, 3);
        EXPECT_TRUE(run.Err.contains(QStringLiteral("は代入の形"))) << run.Err.toStdString();
        EXPECT_TRUE(run.Err.contains(QStringLiteral("どのファイルにも何も書き込んでいません")));
        EXPECT_EQ(a.Read(), applied);
    }
    // A file whose name holds "=" is named with its folder; a name's value
    // may hold "/".
    const TempSave odd(original, QStringLiteral("a=b"));
    // The first of the two signs decides. In "./a=b" the slash comes before the equals sign, so it
    // is a file; in "Platoon[1].Name=A/B" the equals sign comes first, so it is an assignment and
    // the slash belongs to the name. The working directory is the file's folder, so that the short
    // path finds it.
    const ProgramRun named =
        RunExecutable({"set", QStringLiteral("./a=b"), "Platoon[1].Name=A/B"},
                      [&](QProcess& p) { p.setWorkingDirectory(odd.FolderPath()); });
    EXPECT_EQ(named.Status, 0) << named.Err.toStdString();
    QByteArray renamed = original;
    PutNameBytes(renamed, PlatoonField(1, kPlatoonName), QByteArray("A/B").toHex());
    EXPECT_EQ(odd.Read(), renamed);
}

#endif

} // namespace
