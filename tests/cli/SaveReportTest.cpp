/*
 * Tests the dump, check and diff reports on a game save, partly by calling SaveReport directly and
 * partly by running the built vormel-save. Most tests build a save image in memory, change a few
 * bytes, write it to a temporary file and compare text, messages and status exactly: 0 for nothing
 * found, 1 for findings or differences, 2 for failure. CleanImage is the usual base, because an
 * unchanged copy gives no finding. Expected messages for unreadable files come from loading the
 * same path as the editor does, into the shared LoadedSave, which is reset before each load.
 */
#include "cli/SaveReport.h"

#include "cli/Console.h"
#include "cli/Wildcards.h"

#include "CommandCapture.h"
#include "QtPrinting.h"
#include "SaveFixture.h"
#include "SeamsGuard.h"
#include "catalogues/ScenarioCatalogue.h"
#include "catalogues/ShipTypeCatalogue.h"
#include "catalogues/StatusWords.h"
#include "catalogues/UnitTypeCatalogue.h"
#include "files/RollbackRecord.h"
#include "files/SaveError.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <tuple>

#ifndef Q_OS_WIN
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// The save these tests have open, as the editor would have it.
OpenSave LoadedSave;

} // namespace

using namespace Fixture;
using namespace SaveLayout;

namespace {

// Puts name bytes that are not code page 932 text: a lead byte without its
// trail byte.
void PutBadName(QByteArray& image, std::size_t offset) {
    // In code page 932 the byte 0x82 opens a two-byte character, and 0x20 cannot be its second
    // byte. The spaces after it fill the rest of the field, so the name has exactly one place that
    // fails to decode.
    WriteU8(image, offset, 0x82);
    for (std::size_t i = 1; i < kNameSize; ++i) {
        WriteU8(image, offset + i, 0x20);
    }
}
// The same bytes as PutBadName writes, as the reports print them: 82 20 and sixteen more 20s make
// 18 bytes, or 36 hex digits. Change the two together, since expected lines of both check and diff
// are built from this text.
const QString kBadNameHex = QStringLiteral("8220") + QStringLiteral("20").repeated(16);

// A save in which every code and index is one the game knows, with one empty
// slot of each kind whose other bytes are nonsense, as the game leaves them.
QByteArray CleanImage() {
    // The slots left empty below are MS 209, battleship 19, platoon 50 and fleet 19. Several tests
    // count on these numbers, for example the dump test that expects no UnitTypeName in MS record
    // 209.
    QByteArray image = BlankImage();
    // Code 0 is no known scenario and would be a finding of its own, so the header needs a known
    // code before the image counts as clean.
    WriteU8(image, kScenarioCode, 1);
    for (int i = 0; i < kPlatoonCount; ++i) {
        PutName(image, PlatoonField(i, kPlatoonName), QStringLiteral("小隊%1").arg(i));
    }
    // Fleet records 0 to 9 are the same bytes as platoon records 60 to 69. This loop therefore has
    // to follow the platoon loop: it replaces the names of those ten platoons, and platoon 63
    // reads as 艦隊3, which the diff expectations rely on.
    for (int k = 0; k < kFleetCount; ++k) {
        PutName(image, FleetField(k, kFleetName), QStringLiteral("艦隊%1").arg(k));
    }
    WriteU8(image, MsField(209, kMsUnitType), kEmptySlot);
    WriteU8(image, BattleshipField(19, kBattleshipShipType), kEmptySlot);
    // HomeShip 255 is what makes platoon 50 an empty slot. The boarded ship 99, the MS index 250
    // and the undecodable name written next would each be a finding in a platoon in use, so a
    // check that forgot to skip empty slots fails on the clean save.
    WriteU8(image, PlatoonField(50, kPlatoonHomeShip), kEmptySlot);
    WriteU8(image, PlatoonField(50, kPlatoonBoardedShip), 99);
    WriteU8(image, PlatoonField(50, kPlatoonMs1), 250);
    PutBadName(image, PlatoonField(50, kPlatoonName));
    // For a fleet the empty mark is in ShipNo. Fleet 19 lies past the records shared with the
    // platoon table, which end at fleet 9, so its bad platoon index 200 and bad name cannot turn
    // up as findings of a platoon.
    WriteS16Le(image, FleetField(19, kFleetShipNo), kNoFleet);
    WriteU8(image, FleetField(19, kFleetPlatoon2), 200);
    PutBadName(image, FleetField(19, kFleetName));
    return image;
}

// Capture hands the command two outputs that collect text, and the command's return value becomes
// the Status of the result. A null table name asks for the whole save.
Result RunDump(const QString& path, const QString& table = QString()) {
    return Capture([&](TextOutput& out, TextOutput& err) {
        return SaveReport::Dump({FileNameOf(path)}, table, out, err);
    });
}

Result RunCheck(const QString& path) {
    return Capture([&](TextOutput& out, TextOutput& err) {
        return SaveReport::Check({FileNameOf(path)}, out, err);
    });
}

Result RunDiff(const QString& a, const QString& b) {
    return Capture([&](TextOutput& out, TextOutput& err) {
        return SaveReport::Diff(FileNameOf(a), FileNameOf(b), out, err);
    });
}

// Runs the built vormel-save as a child process; setUp may point its standard
// output elsewhere first. A child that does not end within the time is killed
// and fails the test, so that a command that blocks cannot hang the suite.
Result RunExecutable(const QStringList& args, const std::function<void(QProcess&)>& setUp = nullptr,
                     const QString& program = QStringLiteral(VORMEL_SAVE_PATH)) {
    QProcess process;
    // The redirections and child modifiers that setUp installs take effect when the process
    // starts, so it has to run before start().
    if (setUp) {
        setUp(process);
    }
    process.start(program, args);
    // While it waits, QProcess also drains the child's output pipes, so a dump larger than a
    // pipe's buffer does not block the child. The wait also returns false when the program could
    // not be started at all, and that too ends in the failure below.
    if (!process.waitForFinished(30000)) {
        process.kill();
        // Waits for the killed child to be gone before the QProcess is destroyed.
        process.waitForFinished();
        ADD_FAILURE() << "vormel-save did not end: " << args.join(u' ').toStdString();
        return {};
    }
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    // If setUp sent standard output to a file, nothing arrives here and Out is empty; such tests
    // look at the status, the error text or the file instead.
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// The message that the editor gives when it cannot read the file.
QString EditorMessage(const QString& path) {
    // The variable is shared by the tests, so a fresh OpenSave first clears whatever an earlier
    // load left in it.
    LoadedSave = OpenSave{};
    LoadedSave.Data.SavePath = path;
    try {
        ReadSave(LoadedSave);
    } catch (const SaveFileError& error) {
        return error.Message;
    }
    // An empty string means that the file could be read. A caller that expects a failure has to
    // test for this, or it would compare against a message that does not exist.
    return QString();
}

SaveData Parsed(const QByteArray& image) {
    SaveData data;
    // The parser receives a bare pointer and no length, so the image must hold the whole layout,
    // kMinFileSize bytes. The reports are compared with the fields parsed here, not with offsets
    // worked out a second time.
    ParseSaveImage(reinterpret_cast<const std::uint8_t*>(image.constData()), data);
    return data;
}

QString Hex(const std::array<std::uint8_t, kNameSize>& bytes) {
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(bytes.data()), kNameSize).toHex());
}

// ---------------------------------------------------------------------------
// check

struct CheckCase {
    // Change edits a fresh clean image, and Expected holds the complete report, line by line in
    // order. An empty list also stands for status 0.
    const char* What;
    std::function<void(QByteArray&)> Change;
    QStringList Expected;
};

TEST(SaveReportCheck, ReportsEachKindOfFindingAndNothingForEmptySlots) {
    // The bad indices sit just outside their ranges: 20 for battleships, 210 for MS and 70 for
    // platoons. The case with the largest known values uses 19, 209 and 69, so together they pin
    // both sides of each upper limit. Fleet 2 with Platoon1 70 gives one line only, because the
    // same byte read as Ms1 of platoon 62 is a valid MS index.
    const std::vector<CheckCase> cases = {
        {"clean save", [](QByteArray&) {}, {}},
        {"unknown scenario",
         [](QByteArray& i) { WriteU8(i, kScenarioCode, 34); },
         {"header - ScenarioCode 34: no scenario has this code"}},
        {"unknown unit type",
         [](QByteArray& i) { WriteU8(i, MsField(12, kMsUnitType), 52); },
         {"ms 12 UnitType 52: no unit type has this code"}},
        {"unknown ship type",
         [](QByteArray& i) { WriteU8(i, BattleshipField(3, kBattleshipShipType), 12); },
         {"battleship 3 ShipType 12: no ship type has this code"}},
        {"home ship out of range",
         [](QByteArray& i) { WriteU8(i, PlatoonField(5, kPlatoonHomeShip), 20); },
         {"platoon 5 HomeShip 20: not a battleship index (0..19) nor 255"}},
        {"boarded ship out of range",
         [](QByteArray& i) { WriteU8(i, PlatoonField(5, kPlatoonBoardedShip), 254); },
         {"platoon 5 BoardedShip 254: not a battleship index (0..19) nor 255"}},
        {"MS index out of range",
         [](QByteArray& i) { WriteU8(i, PlatoonField(5, kPlatoonMs2), 210); },
         {"platoon 5 Ms2 210: not an MS index (0..209) nor 255"}},
        {"platoon index out of range",
         [](QByteArray& i) { WriteU8(i, FleetField(2, kFleetPlatoon1), 70); },
         {"fleet 2 Platoon1 70: not a platoon index (0..69) nor 255"}},
        {"platoon name that does not decode",
         [](QByteArray& i) { PutBadName(i, PlatoonField(7, kPlatoonName)); },
         {"platoon 7 Name " + kBadNameHex + ": bytes that are not code page 932 text"}},
        {"fleet name that does not decode, seen by both views of the record",
         [](QByteArray& i) { PutBadName(i, FleetField(3, kFleetName)); },
         {"platoon 63 Name " + kBadNameHex + ": bytes that are not code page 932 text",
          "fleet 3 Name " + kBadNameHex + ": bytes that are not code page 932 text"}},
        {"findings in table order",
         [](QByteArray& i) {
             // The three changes are made in the reverse of the order in which they must be
             // reported, so the expected lines show that the order comes from the tables. The
             // value 254 is outside both 0..69 and 0..209 and is not the empty mark 255, so this
             // one byte gives a line for each view of the record.
             WriteU8(i, FleetField(2, kFleetPlatoon3), 255 - 1);
             WriteU8(i, MsField(0, kMsUnitType), 89);
             WriteU8(i, kScenarioCode, 0);
         },
         {"header - ScenarioCode 0: no scenario has this code",
          "ms 0 UnitType 89: no unit type has this code",
          // Fleet record 2 is platoon record 62: its member bytes are both.
          "platoon 62 Ms3 254: not an MS index (0..209) nor 255",
          "fleet 2 Platoon3 254: not a platoon index (0..69) nor 255"}},
        // Every byte FF: every slot is empty, only the scenario code is unknown.
        {"every byte FF",
         [](QByteArray& i) { i.fill('\xFF'); },
         {"header - ScenarioCode 255: no scenario has this code"}},
        {"largest codes and indices the game knows",
         [](QByteArray& i) {
             // Known codes have gaps: scenario 34 and unit types 52 and 89 are refused above,
             // while 43, 90 and the alias 81 pass here. A check by largest value alone would fail
             // one half of these cases.
             WriteU8(i, kScenarioCode, 43);
             WriteU8(i, MsField(1, kMsUnitType), 90);
             WriteU8(i, MsField(2, kMsUnitType), 81); // an alias code
             WriteU8(i, BattleshipField(1, kBattleshipShipType), 11);
             WriteU8(i, PlatoonField(1, kPlatoonHomeShip), 19);
             WriteU8(i, PlatoonField(1, kPlatoonBoardedShip), 19);
             WriteU8(i, PlatoonField(1, kPlatoonMs3), 209);
             WriteU8(i, FleetField(1, kFleetPlatoon2), 69);
         },
         {}},
        {"empty places in a platoon and a fleet in use",
         [](QByteArray& i) {
             // The home ship of platoon 1 and the ship number of fleet 1 stay as they were, so
             // both records are in use and are checked. The 255 in their other places must then
             // pass as "nobody here".
             WriteU8(i, PlatoonField(1, kPlatoonBoardedShip), kEmptySlot);
             WriteU8(i, PlatoonField(1, kPlatoonMs1), kEmptySlot);
             WriteU8(i, FleetField(1, kFleetPlatoon1), kEmptySlot);
         },
         {}},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.What);
        QByteArray image = CleanImage();
        c.Change(image);
        const TempSave file(image);
        const Result result = RunCheck(file.Path);
        // SkipEmptyParts drops the empty piece after the last newline, and turns an empty report
        // into an empty list that equals an empty Expected.
        EXPECT_EQ(result.Out.split(u'\n', Qt::SkipEmptyParts), c.Expected);
        EXPECT_EQ(result.Status, c.Expected.isEmpty() ? 0 : 1);
        EXPECT_EQ(result.Err, QString());
    }
}

// ---------------------------------------------------------------------------
// unreadable files

TEST(SaveReportFiles, UnreadableFileGivesTheEditorsMessageAndStatus2) {
    const TempSave good(CleanImage());
    const TempSave shortFile(BlankImage(kMinFileSize - 1));
    // Only the path is made, inside the temporary folder of the good save; no file is created
    // there, so opening it has to fail.
    const QString missing = good.Dir.filePath(QStringLiteral("Save99.fts"));

    // Run is a closure rather than a list of arguments because the cases call three different
    // commands. Path says which of the files must be named: for diff it can be the first or the
    // second.
    struct Case {
        const char* What;
        std::function<Result()> Run;
        QString Path; // the file the message names
    };
    const std::vector<Case> cases = {
        {"dump of a missing file", [&] { return RunDump(missing); }, missing},
        {"check of a short file", [&] { return RunCheck(shortFile.Path); }, shortFile.Path},
        {"diff with a missing first file", [&] { return RunDiff(missing, good.Path); }, missing},
        {"diff with a short second file", [&] { return RunDiff(good.Path, shortFile.Path); },
         shortFile.Path},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const QString message = EditorMessage(c.Path);
        // Without this, a file that the editor can read would give an empty message, and the
        // comparison with the command's error would prove nothing.
        ASSERT_FALSE(message.isEmpty());
        const Result result = c.Run();
        EXPECT_EQ(result.Status, 2);
        EXPECT_EQ(result.Out, QString());
        EXPECT_EQ(result.Err, Said(message));
    }
}

TEST(SaveReportFiles, CommandsNeverWriteTheFile) {
    const QByteArray image = CleanImage();
    const TempSave a(image, QStringLiteral("SaveA.fts"));
    QByteArray other = image;
    // An unknown scenario gives check a finding and diff a difference, so the commands go through
    // their reporting paths and not just through the quiet ones before the bytes are compared.
    WriteU8(other, kScenarioCode, 34);
    const TempSave b(other, QStringLiteral("SaveB.fts"));
    RunDump(a.Path);
    RunCheck(b.Path);
    RunDiff(a.Path, b.Path);
    EXPECT_EQ(a.Read(), image);
    EXPECT_EQ(b.Read(), other);
}

// ---------------------------------------------------------------------------
// dump

QJsonObject DumpObject(const QString& path, const QString& table = QString()) {
    // Suits a dump of one file only: several files give several documents one after the other,
    // which QJsonDocument does not accept as one. JsonDocuments splits those.
    const Result result = RunDump(path, table);
    EXPECT_EQ(result.Status, 0);
    EXPECT_EQ(result.Err, QString());
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(result.Out.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    EXPECT_TRUE(document.isObject());
    return document.object();
}

// Checks that the records of a dumped table carry the field's values, in
// index order.
template <typename T, std::size_t N>
void ExpectColumn(const QJsonArray& records, const char* field, const std::array<T, N>& values) {
    // The ASSERT macros return from this function alone, which is why it returns void; the calling
    // test goes on with its next column.
    ASSERT_EQ(records.size(), static_cast<qsizetype>(N));
    for (std::size_t i = 0; i < N; ++i) {
        const QJsonObject record = records[static_cast<qsizetype>(i)].toObject();
        EXPECT_EQ(record[QStringLiteral("Index")].toInteger(), static_cast<qint64>(i));
        const QJsonValue value = record[QLatin1String(field)];
        // toInteger() gives 0 for a missing key or a value of another type, which would pass for a
        // field that is really 0. The type is therefore checked first.
        ASSERT_TRUE(value.isDouble()) << field << " of record " << i;
        EXPECT_EQ(value.toInteger(), values[i]) << field << " of record " << i;
    }
}

template <std::size_t N>
void ExpectNames(const QJsonArray& records, const std::array<Name18, N>& names) {
    ASSERT_EQ(records.size(), static_cast<qsizetype>(N));
    for (std::size_t i = 0; i < N; ++i) {
        const QJsonObject record = records[static_cast<qsizetype>(i)].toObject();
        // Both forms are compared because the text alone does not settle the bytes: different
        // undecodable bytes can read as the same characters, and NameBytes keeps them apart.
        EXPECT_EQ(record[QStringLiteral("Name")].toString(), names[i].Text()) << "record " << i;
        EXPECT_EQ(record[QStringLiteral("NameBytes")].toString(), Hex(names[i].Stored))
            << "record " << i;
    }
}

QSet<QString> Keys(const QJsonObject& object) {
    const QStringList keys = object.keys();
    return QSet<QString>(keys.begin(), keys.end());
}

TEST(SaveReportDump, JsonCarriesEveryFieldOfTheSave) {
    // Every byte differs from its neighbours, so a field read at a wrong
    // offset or put under a wrong key shows.
    QByteArray image = PatternImage(kMinFileSize + 5);
    // The two names bring Japanese text, a quote and a backslash into the dump. Fleet 10 is the
    // first fleet that shares no bytes with a platoon record, so its name does not show up in the
    // platoon table as well.
    PutName(image, PlatoonField(0, kPlatoonName), QStringLiteral("第一小隊"));
    PutName(image, FleetField(10, kFleetName), QStringLiteral("Ｖ\"艦隊\\"));
    const TempSave file(image);
    const SaveData expected = Parsed(image);
    const QJsonObject dump = DumpObject(file.Path);

    // Comparing whole key sets finds a key too many as well as one that is absent; the value
    // checks below would miss an extra one.
    EXPECT_EQ(Keys(dump),
              (QSet<QString>{"header", "ItemCounts", "Ms", "Battleship", "Platoon", "Fleet"}));
    const QJsonObject header = dump[QStringLiteral("header")].toObject();
    EXPECT_EQ(Keys(header), (QSet<QString>{"ScenarioCode", "ScenarioTitle", "TurnsElapsed", "Year",
                                           "Month", "Day", "Score"}));
    EXPECT_EQ(header[QStringLiteral("ScenarioCode")].toInteger(), expected.ScenarioCode);
    // The catalogue's answer is used without a test, so the pattern must put a known scenario code
    // into the header. A change to PatternImage has to keep that true.
    EXPECT_EQ(header[QStringLiteral("ScenarioTitle")].toString(),
              ScenarioByCode(expected.ScenarioCode)->Title.toString());
    EXPECT_EQ(header[QStringLiteral("TurnsElapsed")].toInteger(), expected.TurnsElapsed);
    EXPECT_EQ(header[QStringLiteral("Year")].toInteger(), expected.Year);
    EXPECT_EQ(header[QStringLiteral("Month")].toInteger(), expected.Month);
    EXPECT_EQ(header[QStringLiteral("Day")].toInteger(), expected.Day);
    EXPECT_EQ(header[QStringLiteral("Score")].toInteger(), expected.Score);

    const QJsonArray items = dump[QStringLiteral("ItemCounts")].toArray();
    ASSERT_EQ(items.size(), kItemCountCount);
    for (int i = 0; i < kItemCountCount; ++i) {
        EXPECT_EQ(items[i].toInteger(), expected.ItemCounts[i]);
    }

    const QJsonArray ms = dump[QStringLiteral("Ms")].toArray();
    ExpectColumn(ms, "PlatoonNo", expected.Ms.PlatoonNo);
    ExpectColumn(ms, "RegNo", expected.Ms.RegNo);
    ExpectColumn(ms, "UnitType", expected.Ms.UnitType);
    ExpectColumn(ms, "Ap", expected.Ms.Ap);
    ExpectColumn(ms, "Exp", expected.Ms.Exp);
    int named = 0;
    for (int i = 0; i < kMsCount; ++i) {
        const QJsonObject record = ms[i].toObject();
        const UnitTypeEntry* type = UnitTypeByCode(expected.Ms.UnitType[i]);
        // The name must be present exactly when the catalogue knows the code. An unknown code
        // leaves the key out; it does not give an empty name.
        EXPECT_EQ(record.contains(QStringLiteral("UnitTypeName")), type != nullptr);
        if (type != nullptr) {
            EXPECT_EQ(record[QStringLiteral("UnitTypeName")].toString(), type->Name.toString());
            ++named;
        }
    }
    // These two limits make sure that the pattern holds both known and unknown unit types.
    // Otherwise one branch of the loop above would never have been tried.
    EXPECT_GT(named, 0);
    EXPECT_LT(named, kMsCount);

    const QJsonArray ships = dump[QStringLiteral("Battleship")].toArray();
    ExpectColumn(ships, "RegNo", expected.Battleship.RegNo);
    ExpectColumn(ships, "ShipType", expected.Battleship.ShipType);
    ExpectColumn(ships, "Ap", expected.Battleship.Ap);
    ExpectColumn(ships, "Exp", expected.Battleship.Exp);
    for (int i = 0; i < kBattleshipCount; ++i) {
        const QJsonObject record = ships[i].toObject();
        const auto type = ShipTypeByCode(expected.Battleship.ShipType[i]);
        EXPECT_EQ(record.contains(QStringLiteral("ShipTypeName")), type.has_value());
        if (type) {
            EXPECT_EQ(record[QStringLiteral("ShipTypeName")].toString(), type->toString());
        }
    }

    const QJsonArray platoons = dump[QStringLiteral("Platoon")].toArray();
    const auto& p = expected.Platoon;
    ExpectColumn(platoons, "PlatoonNo", p.PlatoonNo);
    ExpectColumn(platoons, "X", p.X);
    ExpectColumn(platoons, "Y", p.Y);
    ExpectColumn(platoons, "BoardedShip", p.BoardedShip);
    ExpectColumn(platoons, "HomeShip", p.HomeShip);
    ExpectColumn(platoons, "Ms1", p.Ms1);
    ExpectColumn(platoons, "Ms2", p.Ms2);
    ExpectColumn(platoons, "Ms3", p.Ms3);
    ExpectColumn(platoons, "Status", p.Status);
    ExpectNames(platoons, p.Name);
    // One record is enough for the key set, since platoon records carry no key that depends on a
    // value. MS and battleship records do, through their type names, and are tested record by
    // record above.
    EXPECT_EQ(Keys(platoons[0].toObject()),
              (QSet<QString>{"Index", "PlatoonNo", "X", "Y", "BoardedShip", "HomeShip", "Ms1",
                             "Ms2", "Ms3", "Status", "Name", "NameBytes"}));

    const QJsonArray fleets = dump[QStringLiteral("Fleet")].toArray();
    const auto& f = expected.Fleet;
    ExpectColumn(fleets, "ShipNo", f.ShipNo);
    ExpectColumn(fleets, "X", f.X);
    ExpectColumn(fleets, "Y", f.Y);
    ExpectColumn(fleets, "Platoon1", f.Platoon1);
    ExpectColumn(fleets, "Platoon2", f.Platoon2);
    ExpectColumn(fleets, "Platoon3", f.Platoon3);
    ExpectColumn(fleets, "Status", f.Status);
    ExpectNames(fleets, f.Name);
    EXPECT_EQ(Keys(fleets[0].toObject()),
              (QSet<QString>{"Index", "ShipNo", "X", "Y", "Platoon1", "Platoon2", "Platoon3",
                             "Status", "Name", "NameBytes"}));

    // Names keep all 18 characters, trailing spaces included.
    EXPECT_EQ(platoons[0].toObject()[QStringLiteral("Name")].toString(),
              QStringLiteral("第一小隊") + QString(14, u' '));
    // Four kanji and 14 spaces make 18 above, so the padding of a name counts characters, not the
    // two bytes that a kanji takes in code page 932. FitText builds the expected text by the same
    // count.
    EXPECT_EQ(fleets[10].toObject()[QStringLiteral("Name")].toString(),
              FitText(QStringLiteral("Ｖ\"艦隊\\"), 18));
}

TEST(SaveReportDump, TextIsLaidOutAsQtsJsonWriterLaysItOut) {
    // Names with every character that JSON escapes, and one that does not
    // decode (U+FFFD); catalogue names beside codes the tables know.
    QByteArray image = PatternImage(kMinFileSize);
    const QByteArray escaped("\x08\x0c\x0a\x0d\x09\x01\x1f\x22\x5c\x7f/\x82", 12);
    // Written byte by byte, because PutName takes text and the lone 0x82 at the end is not text.
    // The twelve bytes replace the start of the name; the rest stays as the pattern left it.
    for (qsizetype i = 0; i < escaped.size(); ++i) {
        WriteU8(image, PlatoonField(3, kPlatoonName) + static_cast<std::size_t>(i),
                static_cast<std::uint8_t>(escaped[i]));
    }
    PutName(image, FleetField(12, kFleetName), QStringLiteral("Ｖ艦隊　ａ"));
    WriteU8(image, kScenarioCode, 1);
    WriteU8(image, MsField(0, kMsUnitType), 1);
    WriteU8(image, BattleshipField(0, kBattleshipShipType), 1);
    const SaveData save = Parsed(image);
    // The null name at the front stands for the whole save, then each single table follows, so
    // every form of the dump is compared.
    for (const QString& table : QStringList{QString()} + SaveReport::TableNames()) {
        SCOPED_TRACE(table.toStdString());
        const QByteArray text = SaveReport::DumpJson(save, table);
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(text, &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
        // Parsing and writing again with Qt must give back the same bytes. QJsonObject keeps its
        // keys sorted, so DumpJson has to write keys in sorted order too, besides matching the
        // four-space indent, the escapes and the last newline. A new field put in at another place
        // fails here.
        EXPECT_EQ(document.toJson(QJsonDocument::Indented), text);
    }
    // The comparison above would accept a wrong character as long as it was escaped properly.
    // Reading the name back and comparing it with the parsed save shows that the escapes stand for
    // the right characters.
    const QJsonObject platoon =
        QJsonDocument::fromJson(SaveReport::DumpJson(save, QStringLiteral("platoon")))
            .object()[QStringLiteral("Platoon")]
            .toArray()[3]
            .toObject();
    EXPECT_EQ(platoon[QStringLiteral("Name")].toString(), save.Platoon.Name[3].Text());
}

TEST(SaveReportDump, LeavesOutNamesTheCataloguesDoNotKnow) {
    QByteArray image = CleanImage();
    // Code 34 is unknown, and CleanImage already holds the empty mark as the type of MS 209 and of
    // battleship 19. All three kinds of catalogue name are thus absent in one dump.
    WriteU8(image, kScenarioCode, 34);
    const TempSave file(image);
    const QJsonObject dump = DumpObject(file.Path);
    EXPECT_FALSE(
        dump[QStringLiteral("header")].toObject().contains(QStringLiteral("ScenarioTitle")));
    EXPECT_FALSE(dump[QStringLiteral("Ms")].toArray()[209].toObject().contains(
        QStringLiteral("UnitTypeName")));
    EXPECT_FALSE(dump[QStringLiteral("Battleship")].toArray()[19].toObject().contains(
        QStringLiteral("ShipTypeName")));
}

TEST(SaveReportDump, TableOptionLimitsTheDumpToOneTable) {
    const TempSave file(CleanImage());
    const std::vector<std::tuple<QString, QString, int>> tables = {
        {"ms", "Ms", kMsCount},
        {"battleship", "Battleship", kBattleshipCount},
        {"platoon", "Platoon", kPlatoonCount},
        {"fleet", "Fleet", kFleetCount},
    };
    for (const auto& [option, key, count] : tables) {
        SCOPED_TRACE(option.toStdString());
        const QJsonObject dump = DumpObject(file.Path, option);
        // Comparing the whole key list shows that the header and the item counts are left out too,
        // not just the other tables.
        EXPECT_EQ(dump.keys(), QStringList{key});
        EXPECT_EQ(dump[key].toArray().size(), count);
    }

    // "header" is a key of the full dump but not a table that can be chosen. The refusal leaves
    // standard output empty, so nobody who reads it gets half a report.
    const Result wrong = RunDump(file.Path, QStringLiteral("header"));
    EXPECT_EQ(wrong.Status, 2);
    EXPECT_EQ(wrong.Out, QString());
    EXPECT_EQ(wrong.Err, Said(SaveReport::UnknownTableMessage(QStringLiteral("header"))))
        << wrong.Err.toStdString();
}

// ---------------------------------------------------------------------------
// diff

QString NameLine(const char* where, const QString& a, const QString& b) {
    // The arg() call with several strings fills all places in one pass, so a "%1" inside a name
    // would not be replaced again. Nothing is escaped here, which is why the case with quotes and
    // backslashes spells out its own line.
    return QStringLiteral("%1 Name: \"%2\" -> \"%3\"")
        .arg(QLatin1String(where), FitText(a, 18), FitText(b, 18));
}

struct DiffCase {
    // Expected is the complete report of the difference from the base to the changed copy. An
    // empty list means equal files and status 0.
    const char* What;
    std::function<void(QByteArray&)> Change;
    QStringList Expected;
};

// Runs diff between base and each case's change of it.
void ExpectDiffs(const QByteArray& base, const std::vector<DiffCase>& cases) {
    // The first file is written once and serves every case; the second is made anew from base, so
    // no change carries over into the next case.
    const TempSave a(base, QStringLiteral("SaveA.fts"));
    for (const DiffCase& c : cases) {
        SCOPED_TRACE(c.What);
        QByteArray image = base;
        c.Change(image);
        const TempSave b(image, QStringLiteral("SaveB.fts"));
        const Result result = RunDiff(a.Path, b.Path);
        EXPECT_EQ(result.Out.split(u'\n', Qt::SkipEmptyParts), c.Expected);
        EXPECT_EQ(result.Status, c.Expected.isEmpty() ? 0 : 1);
        EXPECT_EQ(result.Err, QString());
    }
}

TEST(SaveReportDiff, ReportsFieldsThenStrayBytesThenLength) {
    const std::vector<DiffCase> cases = {
        {"same bytes", [](QByteArray&) {}, {}},
        {"one name and one stray byte",
         [](QByteArray& i) {
             // Byte 5 lies near the start of the file, yet its line comes after the name's: all
             // field differences are reported before any stray bytes, whatever their offsets.
             PutName(i, PlatoonField(5, kPlatoonName), QStringLiteral("改名小隊"));
             WriteU8(i, 5, 0x40);
         },
         {NameLine("platoon 5", QStringLiteral("小隊5"), QStringLiteral("改名小隊")),
          "bytes 5..5 differ"}},
        {"header and item counts",
         [](QByteArray& i) {
             WriteS16Le(i, kScore, -1);
             WriteU8(i, kScenarioCode, 40);
             WriteS16Le(i, ItemCountField(4), 30000);
         },
         {"header - ScenarioCode: 1 -> 40", "header - Score: 0 -> -1",
          "items 4 ItemCounts: 0 -> 30000"}},
        {"record fields",
         [](QByteArray& i) {
             // MS 209 and fleet 19 are empty slots in the clean image. Unlike check, diff does not
             // skip such slots and reports their fields like any others.
             WriteS16Le(i, MsField(209, kMsExp), 1999);
             WriteU8(i, BattleshipField(0, kBattleshipShipType), 11);
             WriteU8(i, PlatoonField(69, kPlatoonMs3), 17);
             WriteS16Le(i, FleetField(19, kFleetStatus), 4117);
         },
         {"ms 209 Exp: 0 -> 1999", "battleship 0 ShipType: 0 -> 11", "platoon 69 Ms3: 0 -> 17",
          // Platoon record 69 is fleet record 9: its member bytes are both.
          "fleet 9 Platoon3: 0 -> 17", "fleet 19 Status: 0 -> 4117"}},
        {"a name shared by fleet 3 and platoon 63",
         [](QByteArray& i) { PutName(i, FleetField(3, kFleetName), QStringLiteral("新艦隊")); },
         {NameLine("platoon 63", QStringLiteral("艦隊3"), QStringLiteral("新艦隊")),
          NameLine("fleet 3", QStringLiteral("艦隊3"), QStringLiteral("新艦隊"))}},
        {"quotes and backslashes in a name",
         [](QByteArray& i) { PutName(i, PlatoonField(2, kPlatoonName), QStringLiteral("a\"b\\")); },
         {QStringLiteral("platoon 2 Name: \"%1\" -> \"a\\\"b\\\\%2\"")
              .arg(FitText(QStringLiteral("小隊2"), 18), QString(14, u' '))}},
        {"name bytes that differ but read as the same text",
         [](QByteArray& i) {
             // 85 20 fails to decode just as 82 20 does, so both names read as the same text and a
             // Name line would show no difference. The report gives the bytes in hex instead, and
             // only the first of the 18 differs.
             WriteU8(i, PlatoonField(50, kPlatoonName), 0x85); /* 85 20 */
         },
         {"platoon 50 NameBytes: " + kBadNameHex + " -> 85" + kBadNameHex.mid(2)}},
        {"MS record 0's PlatoonNo inside region A",
         [](QByteArray& i) { WriteU8(i, MsField(0, kMsPlatoonNo), 9); },
         {"ms 0 PlatoonNo: 0 -> 9"}},
        {"region A's last bytes around MS record 0's PlatoonNo",
         [](QByteArray& i) {
             // The loop changes seven bytes in a row, but 18385 is the PlatoonNo of MS record 0.
             // That byte is reported as a field, 0x11 being 17, and it cuts the stray bytes into
             // 18380..18384 and the single 18386.
             for (std::size_t o = 18380; o <= 18386; ++o) {
                 WriteU8(i, o, 0x11);
             }
         },
         {"ms 0 PlatoonNo: 0 -> 17", "bytes 18380..18384 differ", "bytes 18386..18386 differ"}},
        {"battleship record 19's last bytes, the first of region B",
         [](QByteArray& i) {
             // The three bytes adjoin and none belongs to a field, so they form one run even
             // though they cross from the battleship records into the next region.
             WriteU8(i, 22065, 1);
             WriteU8(i, 22066, 1);
             WriteU8(i, 22067, 1);
         },
         {"bytes 22065..22067 differ"}},
        {"a stray run split by an equal field byte",
         [](QByteArray& i) {
             // Bytes 1 and 3 of MS record 3 are 18434 and 18436. The byte between them is equal in
             // both files and ends the first run; runs are not joined across it.
             WriteU8(i, MsField(3, 1), 1);
             WriteU8(i, MsField(3, 3), 1);
         },
         {"bytes 18434..18434 differ", "bytes 18436..18436 differ"}},
        {"longer second file",
         [](QByteArray& i) { i.append(10, '\0'); },
         {"length 26829 -> 26839"}},
        {"longer second file with a differing byte in the common part",
         [](QByteArray& i) {
             // The item counts start at 26819, and five of two bytes each end at 26829, the length
             // of the layout. The byte before them is therefore 26818.
             WriteU8(i, kItemCountsOffset - 1, 1); // the last byte before the item counts
             // Bytes that only the longer file has are covered by the length line alone, 26829 + 3
             // = 26832, and are not listed as differing.
             i.append(3, '\0');
         },
         {"bytes 26818..26818 differ", "length 26829 -> 26832"}},
    };
    ExpectDiffs(CleanImage(), cases);
}

TEST(SaveReportDiff, BytesBeyondTheLayoutCountWhenTheLengthsAreEqual) {
    QByteArray longer = CleanImage();
    longer.append(100, '\0');
    const TempSave a(longer, QStringLiteral("SaveA.fts"));
    // Changed after the first file was written, so the two differ in this byte only. Its offset is
    // 26829 + 50 = 26879, and as both files have 26929 bytes there is no length line.
    longer[static_cast<qsizetype>(kMinFileSize) + 50] = 7;
    const TempSave b(longer, QStringLiteral("SaveB.fts"));
    const Result result = RunDiff(a.Path, b.Path);
    EXPECT_EQ(result.Out, QStringLiteral("bytes 26879..26879 differ\n"));
    EXPECT_EQ(result.Status, 1);
}

// ---------------------------------------------------------------------------
// the executable

TEST(SaveReportExecutable, ExitStatusesAndMessages) {
    const TempSave clean(CleanImage(), QStringLiteral("SaveA.fts"));
    QByteArray other = CleanImage();
    WriteU8(other, kScenarioCode, 34);
    const TempSave odd(other, QStringLiteral("SaveB.fts"));
    const QString missing = clean.Dir.filePath(QStringLiteral("Save99.fts"));

    // OutStart is just the beginning of the output, since whole dumps and the help text are too
    // long to spell out here.
    struct Case {
        QStringList Args;
        int Status;
        QString OutStart;
        QString Err; // exactly, when not empty
    };
    // Every line of a message starts with the program's name, and the last
    // says where the usage is.
    const auto usage = [](const QString& message) {
        return Said(message + QStringLiteral("\n使い方は vormel-save --help で表示されます。"));
    };
    const QString commands =
        QStringLiteral("dump, check, diff, set, apply, backups, restore のどれかです");
    // A single file given to check yields the bare finding, while two files put the file's name in
    // front, even though just one of them has findings. Most of the other cases are wrong command
    // lines: each ends in status 2, writes nothing to standard output and gives its full message.
    const std::vector<Case> cases = {
        {{"dump", clean.Path}, 0, "{", {}},
        {{"dump", clean.Path, "--table", "fleet"}, 0, "{\n    \"Fleet\"", {}},
        {{"check", clean.Path}, 0, {}, {}},
        {{"check", odd.Path}, 1, "header - ScenarioCode 34", {}},
        {{"diff", clean.Path, clean.Path}, 0, {}, {}},
        {{"diff", clean.Path, odd.Path}, 1, "header - ScenarioCode: 1 -> 34", {}},
        {{"check", missing}, 2, {}, Said(EditorMessage(missing))},
        {{"--version"}, 0, "vormel-save " PROJECT_VERSION, {}},
        {{"--help"}, 0, "Usage: ", {}},
        {{"-h"}, 0, "Usage: ", {}},
        {{"--help-all"},
         2,
         {},
         usage("「help-all」というオプションはありません"
               "（「-」で始まる名前のファイルは ./ を付けて指定してください）")},
        {{}, 2, {}, usage("コマンドがありません（" + commands + "）")},
        {{"undo", clean.Path}, 2, {}, usage("コマンド「undo」はありません（" + commands + "）")},
        {{"diff", clean.Path},
         2,
         {},
         usage("diff にはファイルを二つ指定してください（1 個あります）")},
        {{"diff", clean.Path, odd.Path, clean.Path},
         2,
         {},
         usage("diff にはファイルを二つ指定してください（3 個あります）")},
        {{"dump"}, 2, {}, usage("dump にはファイルを一つ以上指定してください")},
        {{"check"}, 2, {}, usage("check にはファイルを一つ以上指定してください")},
        {{"check", clean.Path, odd.Path},
         1,
         ShownPath(odd.Path) + ": header - ScenarioCode 34: no scenario has this code\n",
         {}},
        {{"check", clean.Path, "--table", "ms"},
         2,
         {},
         usage("--table は dump だけのオプションです")},
        {{"dump", clean.Path, "--table", "items"},
         2,
         {},
         usage("--table の表「items」はありません（ms, battleship, platoon, fleet のどれかです）")},
        {{"dump", clean.Path, "--table", "ms", "--table", "fleet"},
         2,
         {},
         usage("--table は一度だけ指定できます（ms、fleet が指定されています）")},
        {{"dump", clean.Path, "--table"}, 2, {}, usage("--table の後に値がありません")},
        {{"dump", clean.Path, "--tabel"},
         2,
         {},
         usage("「tabel」というオプションはありません"
               "（「-」で始まる名前のファイルは ./ を付けて指定してください）")},
        // One unknown option, not one for each of its letters.
        {{"dump", "-x.fts"},
         2,
         {},
         usage("「x.fts」というオプションはありません"
               "（「-」で始まる名前のファイルは ./ を付けて指定してください）")},
        {{"restore"},
         2,
         {},
         usage("restore にはセーブファイルを一つと、バックアップを一つまで指定してください")},
        {{"restore", clean.Path, odd.Path, odd.Path},
         2,
         {},
         usage("restore にはセーブファイルを一つと、バックアップを一つまで指定してください")},
        {{"diff", clean.Path, odd.Path, "--dry-run"},
         2,
         {},
         usage("--dry-run は set, apply, restore だけのオプションです")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Args.join(u' ').toStdString());
        const Result result = RunExecutable(c.Args);
        EXPECT_EQ(result.Status, c.Status);
        EXPECT_TRUE(result.Out.startsWith(c.OutStart)) << result.Out.left(200).toStdString();
        // Every text starts with the empty string, so the test above says nothing when OutStart is
        // empty. Such a case must have no output at all.
        if (c.OutStart.isEmpty()) {
            EXPECT_EQ(result.Out, QString());
        }
        // A failure has to say something, so a status 2 case that leaves Err empty is taken as
        // "message not given here" and is not compared. For status 0 and 1 an empty Err means that
        // standard error must be empty.
        if (!c.Err.isEmpty() || c.Status != 2) {
            EXPECT_EQ(result.Err, c.Err);
        }
    }
}

// ---------------------------------------------------------------------------
// several files

// The documents of a dump, in order: each ends with a line "}".
std::vector<QJsonObject> JsonDocuments(const QString& out) {
    std::vector<QJsonObject> documents;
    QString text;
    for (const QString& line : out.split(u'\n')) {
        text += line + u'\n';
        // Only the outermost object closes in the first column; inner braces are indented. The
        // split therefore depends on the indented layout, and a compact dump would give no
        // documents here.
        if (line == u"}") {
            QJsonParseError error;
            documents.push_back(QJsonDocument::fromJson(text.toUtf8(), &error).object());
            EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
            text.clear();
        }
    }
    // The piece after the last newline is empty but still gets a newline added in the loop, so the
    // rest is trimmed before it is compared. Anything else left over is text that belongs to no
    // complete document.
    EXPECT_EQ(text.trimmed(), QString()) << "after the last document";
    return documents;
}

std::vector<FileName> Names(const QStringList& paths) {
    std::vector<FileName> names;
    for (const QString& path : paths) {
        names.push_back(FileNameOf(path));
    }
    return names;
}

QByteArray CleanImageWith(std::size_t offset, std::uint8_t value) {
    QByteArray image = CleanImage();
    WriteU8(image, offset, value);
    return image;
}

// Three saves: a clean one, one with an unknown scenario, one with an unknown
// unit type, and the name of a file that is not there.
struct ThreeSaves {
    TempSave Clean{CleanImage(), QStringLiteral("SaveA.fts")};
    TempSave Odd{CleanImageWith(kScenarioCode, 34), QStringLiteral("SaveB.fts")};
    TempSave Other{CleanImageWith(MsField(7, kMsUnitType), 52), QStringLiteral("SaveC.fts")};
    // Declared after Clean because its initial value uses the folder of Clean, and members are
    // initialised in the order of their declaration.
    QString Missing = Clean.Dir.filePath(QStringLiteral("Save99.fts"));
};

TEST(SaveReportSeveralFiles, DumpWritesOneDocumentPerFileInTheirOrder) {
    const ThreeSaves s;
    struct Case {
        const char* What;
        QStringList Files;
        std::vector<qint64> ScenarioCodes; // of the documents, in order
        int Status;
        QString Unreadable; // the file that the error names
    };
    const std::vector<Case> cases = {
        {"two files", {s.Clean.Path, s.Odd.Path}, {1, 34}, 0, {}},
        {"in the other order", {s.Odd.Path, s.Clean.Path}, {34, 1}, 0, {}},
        {"the same file twice", {s.Odd.Path, s.Odd.Path}, {34, 34}, 0, {}},
        {"an unreadable file between two",
         {s.Clean.Path, s.Missing, s.Odd.Path},
         {1, 34},
         2,
         s.Missing},
    };
    // The case with the missing file in the middle shows that a failure does not stop the command:
    // the third file is still dumped and status 2 is kept to the end. The error names the missing
    // file only.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const Result result = Capture([&](TextOutput& out, TextOutput& err) {
            return SaveReport::Dump(Names(c.Files), QString(), out, err);
        });
        std::vector<qint64> codes;
        for (const QJsonObject& document : JsonDocuments(result.Out)) {
            codes.push_back(document[QStringLiteral("header")]
                                .toObject()[QStringLiteral("ScenarioCode")]
                                .toInteger());
        }
        EXPECT_EQ(codes, c.ScenarioCodes);
        EXPECT_EQ(result.Status, c.Status);
        EXPECT_EQ(result.Err,
                  c.Unreadable.isEmpty() ? QString() : Said(EditorMessage(c.Unreadable)));
    }

    const Result fleets = Capture([&](TextOutput& out, TextOutput& err) {
        return SaveReport::Dump(Names({s.Clean.Path, s.Odd.Path}), QStringLiteral("fleet"), out,
                                err);
    });
    const std::vector<QJsonObject> documents = JsonDocuments(fleets.Out);
    ASSERT_EQ(documents.size(), 2u);
    // The table choice applies to each file, not just to the first.
    for (const QJsonObject& document : documents) {
        EXPECT_EQ(document.keys(), QStringList{QStringLiteral("Fleet")});
    }
}

TEST(SaveReportSeveralFiles, CheckNamesEachFileAndEndsWithTheWorstStatus) {
    const ThreeSaves s;
    const QString odd =
        ShownPath(s.Odd.Path) + ": header - ScenarioCode 34: no scenario has this code";
    const QString other =
        ShownPath(s.Other.Path) + ": ms 7 UnitType 52: no unit type has this code";
    struct Case {
        const char* What;
        QStringList Files;
        QStringList Lines;
        int Status;
        bool Unreadable;
    };
    // The status is the highest that any file earned: 1 from findings is raised to 2 by an
    // unreadable file, and later clean files do not lower it. Findings of the readable files are
    // still printed, in the order of the arguments.
    const std::vector<Case> cases = {
        {"clean files", {s.Clean.Path, s.Clean.Path}, {}, 0, false},
        {"findings in the first file only", {s.Odd.Path, s.Clean.Path}, {odd}, 1, false},
        {"findings in both, in the order of the files",
         {s.Other.Path, s.Odd.Path},
         {other, odd},
         1,
         false},
        {"an unreadable file after findings", {s.Odd.Path, s.Missing}, {odd}, 2, true},
        {"an unreadable file before clean ones",
         {s.Missing, s.Clean.Path, s.Clean.Path},
         {},
         2,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const Result result = Capture([&](TextOutput& out, TextOutput& err) {
            return SaveReport::Check(Names(c.Files), out, err);
        });
        EXPECT_EQ(result.Out.split(u'\n', Qt::SkipEmptyParts), c.Lines);
        EXPECT_EQ(result.Status, c.Status);
        EXPECT_EQ(result.Err, c.Unreadable ? Said(EditorMessage(s.Missing)) : QString());
    }
}

// ---------------------------------------------------------------------------
// long files

void Flip(QByteArray& image, qint64 first, qint64 last) {
    // Both ends are included. A complement differs from every old value, so the whole range
    // differs without a gap and has to be reported as one run.
    for (qint64 i = first; i <= last; ++i) {
        image[i] = static_cast<char>(~image[i]);
    }
}

TEST(SaveReportDiff, StrayBytesAreFoundAcrossThePiecesOfLongFiles) {
    // These are compile-time constants, so the case lambdas can use them without capturing
    // anything.
    constexpr qint64 P = SaveReport::kDiffPieceSize;
    // Three full pieces and a shorter fourth, so the cases can reach the inner borders as well as
    // a last piece that is not full.
    constexpr qint64 kLength = 3 * P + 100;
    QByteArray base = CleanImage();
    // The clean save is filled up with pattern bytes to exactly kLength. The expected lines count
    // on P - 3 lying beyond the layout, where a difference can only be a stray byte and not a
    // field.
    base.append(PatternImage(kLength - base.size()));
    const QString runs = QStringLiteral("bytes %1..%2 differ");
    // Flipping from kMinFileSize - 1 hits the high byte of the last item count first: 0x0000
    // becomes 0xFF00, which is -256 as a signed 16-bit number. That byte is reported as the field,
    // so the stray run starts at kMinFileSize, not one byte earlier.
    const std::vector<DiffCase> cases = {
        {"equal long files", [](QByteArray&) {}, {}},
        {"a run across the end of a piece",
         [](QByteArray& i) { Flip(i, P - 2, P + 1); },
         {runs.arg(P - 2).arg(P + 1)}},
        {"a run that ends with a piece, and a byte alone at the start of a later one",
         [](QByteArray& i) {
             // The run ends exactly with the first piece, the second piece is equal throughout,
             // and the single byte opens the third. A run that was not closed at the border would
             // swallow the second piece or get lost.
             Flip(i, P - 3, P - 1);
             Flip(i, 2 * P, 2 * P);
         },
         {runs.arg(P - 3).arg(P - 1), runs.arg(2 * P).arg(2 * P)}},
        {"one whole piece",
         [](QByteArray& i) { Flip(i, P, 2 * P - 1); },
         {runs.arg(P).arg(2 * P - 1)}},
        {"a field and the stray bytes after the layout",
         [](QByteArray& i) { Flip(i, kMinFileSize - 1, kMinFileSize + 1); },
         {"items 4 ItemCounts: 0 -> -256", runs.arg(kMinFileSize).arg(kMinFileSize + 1)}},
        {"the last byte",
         [](QByteArray& i) { Flip(i, kLength - 1, kLength - 1); },
         {runs.arg(kLength - 1).arg(kLength - 1)}},
        {"the last common byte of files of different lengths",
         [](QByteArray& i) {
             Flip(i, kLength - 1, kLength - 1);
             // The last byte that both files have must still be compared when the second goes on
             // after it; the five added bytes appear only in the length line.
             i.append(5, '\0');
         },
         {runs.arg(kLength - 1).arg(kLength - 1),
          QStringLiteral("length %1 -> %2").arg(kLength).arg(kLength + 5)}},
    };
    ExpectDiffs(base, cases);
}

// ---------------------------------------------------------------------------
// files that are not regular files

TEST(SaveReportFiles, FoldersFifosAndDevicesAreRefusedAtOnce) {
    const TempSave good(CleanImage());
    const QString folder = good.Dir.filePath(QStringLiteral("Save9.fts"));
    // The folder carries a save's name, so nothing but its kind can be the reason for refusing it.
    ASSERT_TRUE(QDir().mkdir(folder));
    struct Case {
        QStringList Args;
        QString Refused;
    };
    // The commands run as child processes, because a command that waited for the FIFO would hang
    // this process, whereas RunExecutable ends the child after its time limit.
    std::vector<Case> cases = {
        {{"check", folder}, folder},
        {{"dump", folder}, folder},
        {{"diff", folder, good.Path}, folder},
    };
#ifndef Q_OS_WIN
    // A FIFO that no process writes to: opening it for reading the ordinary
    // way would wait for a writer for ever.
    const QString fifo = good.Dir.filePath(QStringLiteral("Save8.fts"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString device = QStringLiteral("/dev/null");
    cases.push_back({{"check", fifo}, fifo});
    cases.push_back({{"dump", fifo}, fifo});
    cases.push_back({{"diff", good.Path, fifo}, fifo});
    // A clean save comes first here: it has no findings to print, and the refusal of the second
    // argument decides the status.
    cases.push_back({{"check", good.Path, fifo}, fifo});
    cases.push_back({{"dump", device}, device});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Args.join(u' ').toStdString());
        const Result result = RunExecutable(c.Args);
        EXPECT_EQ(result.Status, 2);
        EXPECT_EQ(result.Out, QString());
        EXPECT_EQ(result.Err, Said(NotRegularFileMessage(c.Refused)));
    }

#ifndef Q_OS_WIN
    // A link to a save is read as the save.
    const QString link = good.Dir.filePath(QStringLiteral("Save7.fts"));
    // On these systems this makes a symbolic link. The refusal goes by what the link leads to, not
    // by the link itself.
    ASSERT_TRUE(QFile::link(good.Path, link));
    const Result linked = RunExecutable({QStringLiteral("check"), link});
    EXPECT_EQ(linked.Status, 0);
    EXPECT_EQ(linked.Err, QString());
#endif
}

#ifndef Q_OS_WIN

// ---------------------------------------------------------------------------
// file names (POSIX: names are bytes)

TEST(SaveReportFileNames, ArgumentsKeepEveryByteOfTheName) {
    // Mostly byte strings that are not valid UTF-8, each wrong in its own way, with a few valid
    // ones between them. Each must survive the way through ArgumentText and FileNameOf unchanged,
    // including valid text whose UTF-16 form holds the unit DC80.
    const std::vector<QByteArray> names = {
        "Save01.fts",
        "\xe3\x82\xbb\xe3\x83\xbc\xe3\x83\x96.fts", // セーブ.fts
        "Save\xff.fts",
        "Save\xef\xbf\xbd.fts", // U+FFFD itself
        "\x80\xbf",             // trail bytes without a lead
        "Save\xc3",             // a sequence cut off
        "\xc0\x80",             // an overlong NUL
        "\xed\xa0\x80",         // an encoded surrogate
        "\xf4\x90\x80\x80",     // beyond U+10FFFF
        "\xf0\x90\x82\x80",     // U+10080: its low surrogate is DC80
        "a\xff\xfe\xe3\x82\xbb",
    };
    for (const QByteArray& name : names) {
        SCOPED_TRACE(name.toHex().toStdString());
        EXPECT_EQ(FileNameOf(ArgumentText(name)).Native, name);
    }
    // Valid text stays as it is; two names never read as one.
    EXPECT_EQ(ArgumentText(names[1]), QStringLiteral("セーブ.fts"));
    // Decoded in the ordinary way, the byte FF would become U+FFFD and the two names would be the
    // same text, leading to one file. The form for display, checked next, may still show U+FFFD.
    EXPECT_NE(ArgumentText(names[2]), ArgumentText(names[3]));
    EXPECT_EQ(FileNameOf(ArgumentText(names[2])).Shown, QStringLiteral("Save\uFFFD.fts"));
}

bool WriteNamedFile(const QByteArray& path, const QByteArray& bytes) {
    // Uses fopen because it takes the name as bytes; a QString given to QFile could not carry a
    // name that is not UTF-8.
    std::FILE* file = std::fopen(path.constData(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()),
                                     file) == static_cast<std::size_t>(bytes.size());
    // The file is closed first, whatever fwrite gave. Its result counts as well, since buffered
    // bytes may not reach the file until then.
    return std::fclose(file) == 0 && written;
}

TEST(SaveReportFileNames, ANameThatIsNotUtf8NamesItsOwnFile) {
    const QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path());
    QByteArray odd = CleanImage();
    WriteU8(odd, kScenarioCode, 34);
    // This file has the unknown scenario and the one with U+FFFD in its name is clean. The result
    // thus tells which of the two was opened: a finding here, none there.
    ASSERT_TRUE(WriteNamedFile(folder + "/Save\xff.fts", odd));
    // The file that Qt's own decoding of the name would open instead.
    ASSERT_TRUE(WriteNamedFile(folder + "/Save\xef\xbf\xbd.fts", CleanImage()));
    ASSERT_TRUE(WriteNamedFile(folder + "/Save02.fts", CleanImage()));

    const QString shown = QStringLiteral("Save\uFFFD.fts");
    struct Case {
        QString Command; // for the shell, run in the folder
        int Status;
        QString Out;
        QString Err;
    };
    // The shell's printf makes the raw bytes, \377 being FF and \376 being FE. The last case asks
    // for a name with FE that does not exist: it must fail, although a file whose real name looks
    // the same in the message is in the folder.
    const std::vector<Case> cases = {
        {R"sh(check "$(printf 'Save\377.fts')")sh",
         1,
         "header - ScenarioCode 34: no scenario has this code\n",
         {}},
        {R"sh(diff Save02.fts "$(printf 'Save\377.fts')")sh",
         1,
         "header - ScenarioCode: 1 -> 34\n",
         {}},
        {R"sh(check Save02.fts "$(printf 'Save\377.fts')")sh",
         1,
         shown + ": header - ScenarioCode 34: no scenario has this code\n",
         {}},
        {R"sh(dump "$(printf 'Save\376.fts')")sh",
         2,
         {},
         Said(FileErrorMessage(QStringLiteral("Save\uFFFD.fts"), FileAction::Open,
                               SystemErrorReason(ENOENT)))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Command.toStdString());
        // In sh -c the two arguments after the script become $0 and $1, here the program and the
        // folder, so neither needs quoting inside the script. exec replaces the shell, and the
        // status is the program's own.
        const Result result = RunExecutable(
            {QStringLiteral("-c"), QStringLiteral("cd \"$1\" && exec \"$0\" ") + c.Command,
             QStringLiteral(VORMEL_SAVE_PATH), dir.path()},
            nullptr, QStringLiteral("/bin/sh"));
        EXPECT_EQ(result.Status, c.Status);
        EXPECT_EQ(result.Out, c.Out);
        EXPECT_EQ(result.Err, c.Err);
    }
}

// ---------------------------------------------------------------------------
// output that cannot be written

TEST(SaveReportExecutable, OutputThatCannotBeWrittenCompletelyEndsInStatus2) {
    const TempSave clean(CleanImage(), QStringLiteral("SaveA.fts"));
    QByteArray other = CleanImage();
    WriteU8(other, kScenarioCode, 34);
    const TempSave odd(other, QStringLiteral("SaveB.fts"));
    const QString limited = clean.Dir.filePath(QStringLiteral("report.json"));
    // Far less than a dump of all tables takes, so the limit is reached in the middle of the
    // report.
    constexpr rlim_t kLimit = 4096;

    // /dev/full takes an open like any file but fails each write with "no space left", which
    // stands for a full disk.
    const auto fullDisk = [](QProcess& p) { p.setStandardOutputFile(QStringLiteral("/dev/full")); };
    const auto closed = [](QProcess& p) {
        // The modifier runs in the child between fork and exec, so the test's own standard output
        // stays open.
        p.setChildProcessModifier([] { ::close(STDOUT_FILENO); });
    };
    const auto sizeLimit = [&](QProcess& p) {
        p.setStandardOutputFile(limited);
        p.setChildProcessModifier([] {
            ::signal(SIGXFSZ, SIG_IGN); // a write past the limit then fails with EFBIG
            // Both the limit and the ignored signal outlast the exec and apply to vormel-save.
            // Without ignoring SIGXFSZ, the signal would end the child before it could report the
            // failed write.
            const rlimit limit{kLimit, kLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
    };
    struct Case {
        const char* What;
        QStringList Args;
        std::function<void(QProcess&)> SetUp;
        int Status;
    };
    const std::vector<Case> cases = {
        {"dump to a full disk", {"dump", clean.Path}, fullDisk, 2},
        {"dump of several files to a full disk", {"dump", clean.Path, odd.Path}, fullDisk, 2},
        {"findings of check to a full disk", {"check", odd.Path}, fullDisk, 2},
        {"diff to a full disk", {"diff", clean.Path, odd.Path}, fullDisk, 2},
        {"help to a full disk", {"--help"}, fullDisk, 2},
        {"dump with standard output closed", {"dump", clean.Path}, closed, 2},
        {"dump cut off by a file-size limit", {"dump", clean.Path}, sizeLimit, 2},
        // Nothing to write, so nothing is lost: the check's own status.
        {"check without findings, standard output closed", {"check", clean.Path}, closed, 0},
        {"check without findings to a full disk", {"check", clean.Path}, fullDisk, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const Result result = RunExecutable(c.Args, c.SetUp);
        EXPECT_EQ(result.Status, c.Status);
        // The message must be there once, two lines and no more, even when several files were
        // being dumped. Commands with nothing to write end as usual, without a word about the
        // output.
        if (c.Status == 2) {
            EXPECT_TRUE(result.Err.startsWith(QStringLiteral(
                "vormel-save: 出力を最後まで書き込めませんでした。\nvormel-save: 理由：")))
                << result.Err.toStdString();
            EXPECT_EQ(result.Err.count(u'\n'), 2) << result.Err.toStdString(); // the message only
        } else {
            EXPECT_EQ(result.Err, QString());
        }
    }
    // The cut-off report holds what fitted under the limit, and no more.
    EXPECT_EQ(QFileInfo(limited).size(), static_cast<qint64>(kLimit));
}

#endif

} // namespace

TEST(SaveReportCheck, ReportsAPendingRollbackRecordAndLeavesItAndTheFile) {
    const TempSave file(PatternImage());
    // Leaves the save with part of a new image in it and a rollback record beside the write, as
    // after a break in the middle. The returned bytes are the torn content, which must be
    // unchanged later: the reports do not roll back.
    const QByteArray torn = TearWrite(file, PatternImage(), 100, 4, 'x', 2); // cut off half-way
    const QString record = RecordPath(file.Path);

    const Result result = RunCheck(file.Path);
    EXPECT_EQ(result.Status, SaveReport::kFound);
    EXPECT_TRUE(result.Out.contains(QDir::toNativeSeparators(record))) << result.Out.toStdString();
    EXPECT_EQ(file.Read(), torn);
    EXPECT_TRUE(QFile::exists(record));
    // A pending record is a finding for check only; dump reads the torn file and ends normally.
    EXPECT_EQ(RunDump(file.Path).Status, SaveReport::kNothingFound);
    EXPECT_EQ(file.Read(), torn) << "dump wrote";
    // The record is not in the save's temporary folder, so it is removed here; left behind, it
    // would stay after the test.
    QFile::remove(record);
}

TEST(SaveReportCheck, ARecordFolderThatCannotBeReadIsSaidSoAsTheLoadSaysIt) {
    // The record folder's place holds a file: the look for the save's record
    // in it fails (not a folder), which tells nothing of a write cut off.
    const TempSave file(CleanImage());
    // Puts the seams back when the test ends, also after a failed ASSERT, so that the false record
    // folder does not reach other tests.
    const SeamsGuard seamsAsFound;
    const QTemporaryDir own;
    Seams().RecordFolder = own.filePath(QStringLiteral("rollback"));
    ASSERT_TRUE(WriteFile(Seams().RecordFolder, "not a folder"));

    const Result result = RunCheck(file.Path);
    // Not being able to look for a record is a failure and not a finding, so the status is the one
    // for failure although the save itself is clean.
    EXPECT_EQ(result.Status, SaveReport::kFailed);
    EXPECT_EQ(result.Out, QString()) << "no finding, no pending record";
    LoadedSave = OpenSave{};
    LoadedSave.Data.SavePath = file.Path;
    ReadSave(LoadedSave);
    // Needed for the loop below to mean something: an empty notice would split into one empty
    // line, which any text contains.
    ASSERT_TRUE(
        LoadedSave.Known.LoadNotice.contains(QDir::toNativeSeparators(Seams().RecordFolder)));
    // Compared line by line and with contains(), because the command puts its name at the start of
    // each line of a message.
    for (const QString& line : LoadedSave.Known.LoadNotice.split(u'\n')) {
        EXPECT_TRUE(result.Err.contains(line)) << result.Err.toStdString();
    }
}

// ---------------------------------------------------------------------------
// a command prompt on Windows

// A report to a console goes there as the same text that a file receives as
// UTF-8, names in Japanese included, and a console that takes no more text
// fails the report as a full disk does.
TEST(SaveReportConsole, ADumpReachesTheConsoleAsText) {
    const TempSave save(CleanImage(), QStringLiteral("Save01.fts"));
    const Result expected = RunDump(save.Path);
    ASSERT_EQ(expected.Status, 0);
    ASSERT_TRUE(expected.Out.contains(QStringLiteral("\"艦隊3")));

    QString console[3];
    bool accepts = true;
    // Declared after console and accepts, so it is destroyed before them: the seam has its old
    // function back before the variables that the lambda refers to are gone.
    const SeamGuard<std::function<bool(int, QStringView)>> consoleAsFound{Console::OutputSeam()};
    // Takes the place of the real console. The file descriptor picks the string, and accepts is
    // held by reference, so changing it later makes the same function refuse text.
    Console::OutputSeam() = [&](int fd, QStringView text) {
        console[fd].append(text);
        return accepts;
    };
    int status = -1;
    {
        // The outputs live in a block of their own, so that both have ended before the collected
        // text is compared.
        TextOutput out(TextOutput::kStandardOutput);
        TextOutput err(TextOutput::kStandardError);
        status = SaveReport::Dump({FileNameOf(save.Path)}, QString(), out, err);
        EXPECT_TRUE(out.Flush());
    }
    EXPECT_EQ(status, 0);
    EXPECT_EQ(console[TextOutput::kStandardOutput], expected.Out);
    EXPECT_EQ(console[TextOutput::kStandardError], QString());

    // From here on the console takes nothing more. Flush() has to report this, as it is how the
    // caller learns that a report did not arrive complete.
    accepts = false;
    {
        TextOutput out(TextOutput::kStandardOutput);
        SaveReport::Dump({FileNameOf(save.Path)}, QString(), out, out);
        EXPECT_FALSE(out.Flush());
    }
}

// Patterns expand as a Unix shell expands them: sorted, in any letter case,
// in any part of the path, hidden names only for a pattern that starts with
// "."; what matches nothing stays as given.
TEST(SaveReportWildcards, ExpandAsAUnixShellDoes) {
    QTemporaryDir dir;
    const QDir folder(dir.path());
    ASSERT_TRUE(folder.mkdir(QStringLiteral("sub")));
    // The mix of capitals, the hidden name and the second folder are each there for one case. The
    // content does not matter, since only names are matched.
    for (const char* name : {"Save01.fts", "SAVE02.FTS", "save03.fts", "Save04.txt", ".Save05.fts",
                             "sub/Save01.fts", "sub/Save09.fts"}) {
        ASSERT_TRUE(WriteFile(folder.filePath(QString::fromLatin1(name)), QByteArray("x")));
    }
    const QString d = dir.path() + u'/';
    // Sorting ignores letter case: by plain character codes SAVE02.FTS would come before
    // Save01.fts, but the expected order is 01, 02, 03. Each argument is expanded in its own
    // place, so plain.fts stays behind the matches of the pattern before it.
    const struct {
        QStringList Given;
        QStringList Expanded;
    } cases[] = {
        {{"Save*.fts"}, {"Save01.fts", "SAVE02.FTS", "save03.fts"}},
        {{"save0?.FTS", "plain.fts"}, {"Save01.fts", "SAVE02.FTS", "save03.fts", "plain.fts"}},
        {{d + "*4*"}, {d + "Save04.txt"}},
        {{".S*"}, {".Save05.fts"}},
        {{"s*/Save01.fts"}, {"sub/Save01.fts"}},
        {{"s?b/*.fts", "Save01.fts"}, {"sub/Save01.fts", "sub/Save09.fts", "Save01.fts"}},
        {{"Nothing*.fts", "sub/*.bak"}, {"Nothing*.fts", "sub/*.bak"}},
#ifdef Q_OS_WIN
        {{"sub\\Save*.fts"}, {"sub\\Save01.fts", "sub\\Save09.fts"}},
#endif
    };
    const QString before = QDir::currentPath();
    // Most of the patterns are relative, so the folder has to be the current one while they are
    // expanded.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    for (const auto& c : cases) {
        // EXPECT and not ASSERT, so that a failing case does not leave the test before the old
        // current folder is set again.
        EXPECT_EQ(ExpandWildcards(c.Given), c.Expanded) << c.Given.join(u' ').toStdString();
    }
    QDir::setCurrent(before);
}

#ifdef Q_OS_WIN
// From a command prompt, which expands no pattern, "check Save*.fts" checks
// every save of the folder.
TEST(SaveReportWildcards, CheckOfAPatternChecksEverySave) {
    QTemporaryDir dir;
    const char* names[] = {"Save01.fts", "save02.fts", "SAVE03.FTS"};
    for (const char* name : names) {
        // Every save gets the unknown scenario, since a clean one would print nothing and could be
        // left out without being noticed.
        ASSERT_TRUE(WriteFile(QDir(dir.path()).filePath(QString::fromLatin1(name)),
                              CleanImageWith(kScenarioCode, 34)));
    }
    const Result result = RunExecutable({QStringLiteral("check"), QStringLiteral("Save*.fts")},
                                        [&](QProcess& p) { p.setWorkingDirectory(dir.path()); });
    EXPECT_EQ(result.Status, 1) << result.Err.toStdString();
    QStringList expected;
    for (const char* name : names) {
        // The names are expected without a folder, as the pattern had none, and in the same order
        // without regard to case.
        expected << QString::fromLatin1(name) +
                        QStringLiteral(": header - ScenarioCode 34: no scenario has this code");
    }
    // Only the findings of the saves: a rollback record that another test
    // left in the user's data folder may add its own line.
    QStringList findings = result.Out.split(u'\n', Qt::SkipEmptyParts);
    // Keeps the lines about a scenario code, which each of the three saves must give once.
    findings.removeIf([](const QString& line) { return !line.contains(u"ScenarioCode"); });
    EXPECT_EQ(findings, expected);
}
#endif
