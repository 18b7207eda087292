#include "NameFitCases.h"
#include "SaveFixture.h"
#include "SeamsGuard.h"
#include "files/BinaryFile.h"
#include "files/RollbackRecord.h"
#include "files/SaveError.h"
#include "save/OpenSave.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

// The save these tests have open, as the editor would have it.
OpenSave LoadedSave;

} // namespace

using namespace Fixture;

namespace {

class LoadedSaveTest : public ::testing::Test {
protected:
    SeamsGuard SeamsAsFound; // the fault seam goes back unset after each test

    void SetUp() override { LoadedSave = OpenSave{}; }
};

// Decodes the 18 bytes that start at offset. The image must reach to offset + 18, since FromBytes
// gets a bare pointer and no length.
QString NameAt(const QByteArray& image, std::size_t offset) {
    return Name18::FromBytes(reinterpret_cast<const std::uint8_t*>(image.constData()) + offset)
        .Text();
}

} // namespace

TEST_F(LoadedSaveTest, ReadsEveryFieldAtItsOffset) {
    // Each row: a field of a first or last record at its offset, written out
    // by hand from the file's layout, the value put there, and where a load
    // must find it. Every other byte is 0x11.
    using S = const SaveData&;
    struct Row {
        std::size_t Offset;
        int Width; // 1: a byte, 2: a signed 16-bit number
        int Value;
        int (*Read)(S s);
    };
    const Row rows[] = {
        // Header.
        {0, 1, 40, [](S s) -> int { return s.ScenarioCode; }},
        {1, 1, 7, [](S s) -> int { return s.TurnsElapsed; }},
        {2, 1, 79, [](S s) -> int { return s.Year; }},
        {3, 1, 5, [](S s) -> int { return s.Month; }},
        {4, 1, 1, [](S s) -> int { return s.Day; }},
        {6, 2, -1234, [](S s) -> int { return s.Score; }},
        // Item counts, first and last.
        {26819, 2, 30000, [](S s) -> int { return s.ItemCounts[0]; }},
        {26827, 2, -2, [](S s) -> int { return s.ItemCounts[4]; }},
        // MS records 0 and 209.
        {18385, 1, 3, [](S s) -> int { return s.Ms.PlatoonNo[0]; }},
        {18387, 1, 44, [](S s) -> int { return s.Ms.RegNo[0]; }},
        {18389, 1, 81, [](S s) -> int { return s.Ms.UnitType[0]; }},
        {18391, 2, 9999, [](S s) -> int { return s.Ms.Ap[0]; }},
        {18393, 2, 1999, [](S s) -> int { return s.Ms.Exp[0]; }},
        {21729, 1, 255, [](S s) -> int { return s.Ms.PlatoonNo[209]; }},
        {21731, 1, 209, [](S s) -> int { return s.Ms.RegNo[209]; }},
        {21733, 1, 90, [](S s) -> int { return s.Ms.UnitType[209]; }},
        {21735, 2, -5, [](S s) -> int { return s.Ms.Ap[209]; }},
        {21737, 2, 300, [](S s) -> int { return s.Ms.Exp[209]; }},
        // Battleship records 0 and 19.
        {21747, 1, 12, [](S s) -> int { return s.Battleship.RegNo[0]; }},
        {21749, 1, 11, [](S s) -> int { return s.Battleship.ShipType[0]; }},
        {21751, 2, 10000, [](S s) -> int { return s.Battleship.Ap[0]; }},
        {21753, 2, 1500, [](S s) -> int { return s.Battleship.Exp[0]; }},
        {22051, 1, 99, [](S s) -> int { return s.Battleship.RegNo[19]; }},
        {22053, 1, 255, [](S s) -> int { return s.Battleship.ShipType[19]; }},
        {22055, 2, -100, [](S s) -> int { return s.Battleship.Ap[19]; }},
        {22057, 2, 7, [](S s) -> int { return s.Battleship.Exp[19]; }},
        // Platoon record 0.
        {9235, 1, 1, [](S s) -> int { return s.Platoon.PlatoonNo[0]; }},
        {9237, 2, -17, [](S s) -> int { return s.Platoon.X[0]; }},
        {9239, 2, 36, [](S s) -> int { return s.Platoon.Y[0]; }},
        {9245, 1, 255, [](S s) -> int { return s.Platoon.BoardedShip[0]; }},
        {9246, 1, 4, [](S s) -> int { return s.Platoon.HomeShip[0]; }},
        {9247, 1, 0, [](S s) -> int { return s.Platoon.Ms1[0]; }},
        {9248, 1, 1, [](S s) -> int { return s.Platoon.Ms2[0]; }},
        {9249, 1, 255, [](S s) -> int { return s.Platoon.Ms3[0]; }},
        {9253, 2, 16, [](S s) -> int { return s.Platoon.Status[0]; }},
        // Fleet record 19.
        {13343, 2, 19, [](S s) -> int { return s.Fleet.ShipNo[19]; }},
        {13345, 2, 50, [](S s) -> int { return s.Fleet.X[19]; }},
        {13347, 2, 51, [](S s) -> int { return s.Fleet.Y[19]; }},
        {13355, 1, 69, [](S s) -> int { return s.Fleet.Platoon1[19]; }},
        {13356, 1, 255, [](S s) -> int { return s.Fleet.Platoon2[19]; }},
        {13357, 1, 2, [](S s) -> int { return s.Fleet.Platoon3[19]; }},
        {13361, 2, 4117, [](S s) -> int { return s.Fleet.Status[19]; }},
        // Fields left at 0x11.
        {26821, 2, 0x1111, [](S s) -> int { return s.ItemCounts[1]; }},
        {9235 + 52 * 69 + 18, 2, 0x1111, [](S s) -> int { return s.Platoon.Status[69]; }},
    };
    QByteArray image = BlankImage(SaveLayout::kMinFileSize, '\x11');
    for (const Row& row : rows) {
        if (row.Width == 1) {
            WriteU8(image, row.Offset, static_cast<std::uint8_t>(row.Value));
        } else {
            WriteS16Le(image, row.Offset, static_cast<std::int16_t>(row.Value));
        }
    }
    PutName(image, 9255, QStringLiteral("ブルー小隊"));
    PutName(image, 13363, QStringLiteral("Last Fleet"));
    const TempSave file(image);
    LoadImage(LoadedSave, file);

    for (const Row& row : rows) {
        EXPECT_EQ(row.Read(LoadedSave.Data), row.Value) << "offset " << row.Offset;
    }
    EXPECT_EQ(LoadedSave.Data.Platoon.Name[0].Text(), QStringLiteral("ブルー小隊             "));
    EXPECT_EQ(LoadedSave.Data.Platoon.Name[0].Text().size(), 18);
    EXPECT_EQ(LoadedSave.Data.Fleet.Name[19].Text(), QStringLiteral("Last Fleet        "));
}

TEST_F(LoadedSaveTest, SharedPlatoonAndFleetRecordsFillBothViews) {
    QByteArray image = BlankImage();
    // Fleet record 3 is platoon record 63: offset 12355 + 52*3 = 12511.
    WriteU8(image, 12511, 0x05);
    WriteU8(image, 12512, 0x01); // ShipNo 0x0105; platoon view: PlatoonNo 5
    WriteS16Le(image, 12513, 120);
    WriteS16Le(image, 12515, -3);
    WriteU8(image, 12521, 255); // platoon BoardedShip
    WriteU8(image, 12522, 7);   // platoon HomeShip
    WriteU8(image, 12523, 33);
    WriteS16Le(image, 12529, 257);
    PutName(image, 12531, QStringLiteral("第三遊撃艦隊"));
    const TempSave file(image);
    LoadImage(LoadedSave, file);

    const SaveData& s = LoadedSave.Data;
    EXPECT_EQ(s.Fleet.ShipNo[3], 0x0105);
    EXPECT_EQ(s.Platoon.PlatoonNo[63], 5);
    EXPECT_EQ(s.Fleet.X[3], 120);
    EXPECT_EQ(s.Platoon.X[63], 120);
    EXPECT_EQ(s.Fleet.Y[3], -3);
    EXPECT_EQ(s.Platoon.Y[63], -3);
    EXPECT_EQ(s.Platoon.BoardedShip[63], 255);
    EXPECT_EQ(s.Platoon.HomeShip[63], 7);
    EXPECT_EQ(s.Fleet.Platoon1[3], 33);
    EXPECT_EQ(s.Platoon.Ms1[63], 33);
    EXPECT_EQ(s.Fleet.Status[3], 257);
    EXPECT_EQ(s.Platoon.Status[63], 257);
    EXPECT_EQ(s.Fleet.Name[3].Text(), s.Platoon.Name[63].Text());
    EXPECT_TRUE(s.Fleet.Name[3].Text().startsWith(QStringLiteral("第三遊撃艦隊")));
}

TEST_F(LoadedSaveTest, AllFfBytesReadAs255AndMinusOne) {
    const TempSave file(BlankImage(SaveLayout::kMinFileSize, '\xFF'));
    LoadImage(LoadedSave, file);
    const SaveData& s = LoadedSave.Data;
    EXPECT_EQ(s.ScenarioCode, 255);
    EXPECT_EQ(s.Score, -1);
    EXPECT_EQ(s.ItemCounts[2], -1);
    EXPECT_EQ(s.Ms.UnitType[100], 255);
    EXPECT_EQ(s.Ms.Ap[100], -1);
    EXPECT_EQ(s.Battleship.ShipType[5], 255);
    EXPECT_EQ(s.Platoon.HomeShip[10], 255);
    EXPECT_EQ(s.Fleet.ShipNo[12], -1);
    EXPECT_EQ(s.Fleet.Status[12], -1);
}

TEST_F(LoadedSaveTest, SaveWritesExactlyTheEditableFields) {
    for (const qsizetype size : {qsizetype(SaveLayout::kMinFileSize), qsizetype(30000)}) {
        const QByteArray original = PatternImage(size);
        const TempSave file(original);
        LoadImage(LoadedSave, file);

        // Edit every field a save writes...
        for (int i = 0; i < 5; ++i) {
            LoadedSave.Data.ItemCounts[i] = static_cast<std::int16_t>(100 + i);
        }
        for (int i = 0; i < 20; ++i) {
            LoadedSave.Data.Battleship.RegNo[i] = static_cast<std::uint8_t>(i);
            LoadedSave.Data.Battleship.ShipType[i] = 3;
            LoadedSave.Data.Battleship.Ap[i] = 500;
            LoadedSave.Data.Battleship.Exp[i] = -7;
        }
        for (int i = 0; i < 210; ++i) {
            LoadedSave.Data.Ms.PlatoonNo[i] = 1;
            LoadedSave.Data.Ms.RegNo[i] = 2;
            LoadedSave.Data.Ms.UnitType[i] = 6;
            LoadedSave.Data.Ms.Ap[i] = 0x1234;
            LoadedSave.Data.Ms.Exp[i] = 0x0567;
        }
        for (int i = 0; i < 70; ++i) {
            RenamePlatoon(LoadedSave.Data, i, QStringLiteral("P%1").arg(i));
        }
        for (int k = 10; k < 20; ++k) {
            RenameFleet(LoadedSave.Data, k, QStringLiteral("F%1").arg(k));
        }
        // ...and fields it must not write.
        LoadedSave.Data.ScenarioCode = 1;
        LoadedSave.Data.TurnsElapsed = 0;
        LoadedSave.Data.Score = 0;
        LoadedSave.Data.Platoon.X[0] = 1;
        LoadedSave.Data.Platoon.HomeShip[0] = 1;
        LoadedSave.Data.Platoon.Status[0] = 1;
        LoadedSave.Data.Fleet.ShipNo[15] = 1;
        LoadedSave.Data.Fleet.Status[15] = 1;
        WriteSave(LoadedSave);

        QByteArray expected = original;
        for (int i = 0; i < 5; ++i) {
            WriteS16Le(expected, 26819 + 2 * i, static_cast<std::int16_t>(100 + i));
        }
        for (int i = 0; i < 20; ++i) {
            const std::size_t r = 21747 + 16 * i;
            WriteU8(expected, r, static_cast<std::uint8_t>(i));
            WriteU8(expected, r + 2, 3);
            WriteS16Le(expected, r + 4, 500);
            WriteS16Le(expected, r + 6, -7);
        }
        for (int i = 0; i < 210; ++i) {
            const std::size_t r = 18385 + 16 * i;
            WriteU8(expected, r, 1);
            WriteU8(expected, r + 2, 2);
            WriteU8(expected, r + 4, 6);
            WriteS16Le(expected, r + 6, 0x1234);
            WriteS16Le(expected, r + 8, 0x0567);
        }
        for (int i = 0; i < 70; ++i) {
            PutName(expected, 9235 + 52 * i + 20, QStringLiteral("P%1").arg(i));
        }
        for (int k = 10; k < 20; ++k) {
            PutName(expected, 12355 + 52 * k + 20, QStringLiteral("F%1").arg(k));
        }
        EXPECT_EQ(file.Read(), expected) << "file size " << size;
    }
}

TEST_F(LoadedSaveTest, SaveWithoutEditsWritesNothingAndTwiceGivesTheSameFile) {
    const QByteArray original = PatternImage();
    const TempSave file(original);
    LoadImage(LoadedSave, file);
    int writes = 0;
    int calls = 0; // of any kind, on any file
    Seams().FileFault = [&](FileIo::Operation op, const QString& path) {
        writes += op == FileIo::Operation::Write && path == file.Path; // not the backup's
        ++calls;
        return false;
    };
    WriteSave(LoadedSave);
    EXPECT_EQ(calls, 0) << "nothing edited: no file is opened";
    EXPECT_EQ(file.Read(), original);

    RenameFleet(LoadedSave.Data, 15, QStringLiteral("改名艦隊"));
    WriteSave(LoadedSave);
    EXPECT_EQ(writes, 1); // one name: one run of bytes
    const QByteArray once = file.Read();
    calls = 0;
    WriteSave(LoadedSave);
    EXPECT_EQ(calls, 0) << "nothing new since the save: no file is opened";
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(file.Read(), once);
    EXPECT_EQ(once.size(), original.size());
}

TEST_F(LoadedSaveTest, FleetNamesAreWrittenAfterPlatoonNames) {
    QByteArray image = PatternImage();
    PutName(image, 12355 + 52 * 3 + 20, QStringLiteral("旗艦"));
    const TempSave file(image);
    LoadImage(LoadedSave, file);
    // A platoon view changed on its own (as an older screen would): the
    // fleet view of the same record is written last and wins.
    LoadedSave.Data.Platoon.Name[63].SetText(FitText(QStringLiteral("無視"), 18));
    WriteSave(LoadedSave);
    EXPECT_EQ(NameAt(file.Read(), 9235 + 52 * 63 + 20).trimmed(), QStringLiteral("旗艦"));

    // A rename through either view renames the record.
    ASSERT_TRUE(RenamePlatoon(LoadedSave.Data, 63, QStringLiteral("新小隊")).empty());
    EXPECT_EQ(LoadedSave.Data.Fleet.Name[3].Text().trimmed(), QStringLiteral("新小隊"));
    WriteSave(LoadedSave);
    EXPECT_EQ(NameAt(file.Read(), 12355 + 52 * 3 + 20).trimmed(), QStringLiteral("新小隊"));
    ASSERT_TRUE(RenameFleet(LoadedSave.Data, 3, QStringLiteral("再改名")).empty());
    EXPECT_EQ(LoadedSave.Data.Platoon.Name[63].Text().trimmed(), QStringLiteral("再改名"));
}

TEST(Name18, EncodesNamesToTheirEighteenBytes) {
    struct Case {
        QString Text;
        QByteArray Bytes;
    };
    // The field is counted in bytes. In the row that starts with A, one byte and eight pairs make
    // 17, and the ninth pair would need bytes 18 and 19. Half-width katakana take a single byte,
    // so three of them leave 15 spaces.
    const Case cases[] = {
        // Nine double-byte characters fill the field exactly.
        {QStringLiteral("あいうえおかきくけ"),
         QByteArray("\x82\xA0\x82\xA2\x82\xA4\x82\xA6\x82\xA8\x82\xA9\x82\xAB\x82\xAD\x82\xAF")},
        // Two double-byte characters: 4 bytes and 14 spaces.
        {FitText(QStringLiteral("小隊"), 18), QByteArray("\x8F\xAC\x91\xE0              ")},
        // The cut falls inside a double-byte character: a space instead.
        {QStringLiteral("Aあいうえおかきくけ"),
         QByteArray("A\x82\xA0\x82\xA2\x82\xA4\x82\xA6\x82\xA8\x82\xA9\x82\xAB\x82\xAD ")},
        {QStringLiteral("Alpha Team"), QByteArray("Alpha Team        ")},
        {QString(), QByteArray("                  ")},
        {QStringLiteral("ｱｲｳ"), QByteArray("\xB1\xB2\xB3               ")},
    };
    for (const auto& c : cases) {
        const auto bytes = EncodeName18(c.Text);
        // The length is given because the encoded array has no closing zero; a bare pointer would
        // be read past its end.
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(bytes.data()), 18), c.Bytes)
            << c.Text.toStdString();
    }
}

// A name that came from a file must go back as the same bytes even when decoding and encoding it
// would change them, or saving would alter names that nobody edited. Once the text differs, the
// kept bytes no longer count.
TEST(Name18, UnchangedNamesKeepTheirBytesWhateverTheyAre) {
    const QByteArray cases[] = {
        // NEC-selected IBM extensions, which re-encode as FA 5C, FA 5D ...
        QByteArray::fromHex("ED40ED41204E45432D49424D202020202020"),
        // Bytes that are no character.
        QByteArray::fromHex("80A0FDFEFF8540696E76616C696420202020"),
        // A lead byte at the end.
        QByteArray::fromHex("4142434445464748494A4B4C4D4E4F505182"),
        QByteArray::fromHex("0001021F7F000000000000000000000000FF"),
        QByteArray::fromHex("82A082A282A482A682A882A982AB82AD82AF"),
    };
    for (const auto& bytes : cases) {
        const Name18 name =
            Name18::FromBytes(reinterpret_cast<const std::uint8_t*>(bytes.constData()));
        // The text has 18 characters even where the bytes hold fewer, as in the last case, where
        // nine pairs fill the field.
        EXPECT_EQ(name.Text().size(), 18);
        const auto out = name.Bytes();
        ASSERT_EQ(bytes.size(), 18);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(out.data()), 18), bytes)
            << bytes.toHex().constData();
    }
    // A text that the stored bytes decode to only in part is encoded anew.
    struct Changed {
        // Stored and Bytes are hex text. Bytes may give just the start of the expected field.
        const char* Stored;
        QString Text;
        const char* Bytes;
    };
    // In the last row the stored pair and its 16 spaces decode to 17 characters. The 18th would be
    // a fill space, but the new text has Y there, so the stored bytes no longer stand for it.
    // Encoded, the pair and the 16 spaces use up the 18 bytes, and Y is cut.
    const Changed changed[] = {
        {"41422020202020202020202020202020202020", QStringLiteral("ABC"), "414243"},
        {"41422020202020202020202020202020202020", QStringLiteral("A"), "412020"},
        {"82A020202020202020202020202020202020", QStringLiteral("あい"), "82A082A2"},
        {"82A082A282A482A682A882A982AB82AD82AF", QStringLiteral("あいうえおかきく"),
         "82A082A282A482A682A882A982AB82AD2020"},
        // All 18 bytes decode to the text's start, one character after it
        // is not the fill: the text is encoded (its pair as Windows writes
        // it; the last character is cut).
        {"ED4020202020202020202020202020202020", QStringLiteral("纊                Y"),
         "FA5C20202020202020202020202020202020"},
    };
    for (const Changed& c : changed) {
        // FromBytes takes its 18 bytes from the pointer without a length; left(18) drops whatever
        // a row spells out beyond the field.
        const QByteArray stored = QByteArray::fromHex(c.Stored).left(18);
        Name18 name = Name18::FromBytes(reinterpret_cast<const std::uint8_t*>(stored.constData()));
        name.SetText(FitText(c.Text, 18));
        const QByteArray expected = QByteArray::fromHex(c.Bytes);
        const auto out = name.Bytes();
        // Compares as many bytes as the row gives: for 414243 the first three, with the rest of
        // the field unchecked.
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(out.data()), expected.size()), expected)
            << c.Stored;
    }
    const QByteArray nec = QByteArray::fromHex("ED40") + QByteArray(16, ' ');
    Name18 name = Name18::FromBytes(reinterpret_cast<const std::uint8_t*>(nec.constData()));
    // ED 40 is a character although it would be encoded as another pair, so decoding cleanly does
    // not mean that encoding gives the same bytes back.
    EXPECT_TRUE(name.DecodesCleanly());
    name.SetText(FitText(QStringLiteral("X"), 18));
    // The new text shares nothing with the stored pair, so neither of its bytes may be left over.
    EXPECT_EQ(name.Bytes()[0], 'X');
    // The spaces at the end, however many, are the text's.
    for (int spaces = 0; spaces <= 18; ++spaces) {
        // Runs from a field full of letters (0 spaces) to a blank one (18). The one name object is
        // assigned again each time, so nothing of the longer text before it may remain.
        const QByteArray bytes = QByteArray(18 - spaces, 'A') + QByteArray(spaces, ' ');
        name = Name18::FromBytes(reinterpret_cast<const std::uint8_t*>(bytes.constData()));
        EXPECT_EQ(name.Text(), QString::fromLatin1(bytes)) << spaces;
    }
    // A lead byte before the spaces at the end is no character; the spaces
    // are the text's.
    const QByteArray lead = QByteArray::fromHex("418220") + QByteArray(15, ' ');
    name = Name18::FromBytes(reinterpret_cast<const std::uint8_t*>(lead.constData()));
    // The 0x82 cannot pair with the space after it. It becomes one replacement character and the
    // space stays a space: A, U+FFFD and 16 spaces make 18 characters.
    EXPECT_EQ(name.Text(), QStringLiteral("A\uFFFD") + QString(16, u' '));
    EXPECT_FALSE(name.DecodesCleanly());
    const QByteArray bad = QByteArray::fromHex("80") + QByteArray(17, ' ');
    EXPECT_FALSE(
        Name18::FromBytes(reinterpret_cast<const std::uint8_t*>(bad.constData())).DecodesCleanly());
}

// Platoon 63 and fleet 3 are one record: each rename reaches both views, and
// a refused one neither.
TEST_F(LoadedSaveTest, RenameFitsTextAndRefusesEveryCharacterWithoutACodePage932Form) {
    const TempSave file(PatternImage());
    using Rename = std::vector<char32_t> (*)(SaveData&, int, const QString&);
    const struct {
        const char* What;
        Rename Apply;
        int Index;
    } renames[] = {{"platoon 63", RenamePlatoon, 63}, {"fleet 3", RenameFleet, 3}};
    for (const auto& rename : renames) {
        SCOPED_TRACE(rename.What);
        for (const NameFit::Fitted& c : NameFit::kFitted) {
            SCOPED_TRACE(c.Typed);
            LoadImage(LoadedSave, file);
            EXPECT_TRUE(
                rename.Apply(LoadedSave.Data, rename.Index, QString::fromUtf8(c.Typed)).empty());
            EXPECT_EQ(LoadedSave.Data.Platoon.Name[63].Text(), QString::fromUtf8(c.Held));
            EXPECT_EQ(LoadedSave.Data.Fleet.Name[3].Text(), QString::fromUtf8(c.Held));
        }
        for (const NameFit::Refused& c : NameFit::kRefused) {
            SCOPED_TRACE(c.Typed);
            LoadImage(LoadedSave, file);
            const SaveData before = LoadedSave.Data;
            EXPECT_EQ(rename.Apply(LoadedSave.Data, rename.Index, QString::fromUtf8(c.Typed)),
                      c.Characters);
            EXPECT_TRUE(LoadedSave.Data == before);
        }
    }
}

// The length counts characters, not bytes. A name of two double-byte characters filled to 18 would
// need 4 + 16 = 20 bytes, and it is EncodeName18 that then cuts it to 18.
TEST(FitText, CutsOrFillsToTheLength) {
    EXPECT_EQ(FitText(QStringLiteral("abc"), 5), QStringLiteral("abc  "));
    EXPECT_EQ(FitText(QStringLiteral("abcdef"), 5), QStringLiteral("abcde"));
    EXPECT_EQ(FitText(QStringLiteral("abcde"), 5), QStringLiteral("abcde"));
    EXPECT_EQ(FitText(QString(), 3), QStringLiteral("   "));
}

TEST_F(LoadedSaveTest, ALongPathIsKeptWhole) {
    QTemporaryDir dir;
    const QString folder =
        dir.filePath(QStringLiteral("a-folder-with-a-rather-long-name-beyond-forty"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/Save01.fts");
    QByteArray image = BlankImage();
    WriteU8(image, 0, 9);
    ASSERT_TRUE(WriteFile(path, image));
    ASSERT_GT(path.size(), 40);
    LoadedSave.Data.SavePath = path;
    ReadSave(LoadedSave);
    EXPECT_EQ(LoadedSave.Data.ScenarioCode, 9);
    EXPECT_EQ(LoadedSave.Data.SavePath, path);
}

TEST_F(LoadedSaveTest, LoadFailuresNameTheFileAndKeepTheLoadedSave) {
    const TempSave shortFile(BlankImage(SaveLayout::kMinFileSize - 1));
    const TempSave good(PatternImage(27000));
    QDir(good.FolderPath()).mkdir(QStringLiteral("Save02.fts"));
    // A load of good with an edit, a backup made and a notice, its path then
    // set to the one to load: a failed load leaves all of it as it was.
    const auto loadedAndEdited = [&](const QString& path) {
        LoadImage(LoadedSave, good);
        EXPECT_TRUE(RenamePlatoon(LoadedSave.Data, 3, QStringLiteral("改名小隊")).empty());
        LoadedSave.Data.ItemCounts[0] = 77;
        LoadedSave.Known.BackupMade = true;
        LoadedSave.Known.LoadNotice = QStringLiteral("notice");
        LoadedSave.Data.RecordCursor = 5;
        LoadedSave.Data.SavePath = path;
        return LoadedSave.Data;
    };
    const QString cases[] = {
        good.FolderPath() + QStringLiteral("/missing.fts"),
        good.FolderPath() + QStringLiteral("/Save02.fts"), // a folder
        shortFile.Path,
    };
    for (const QString& path : cases) {
        const SaveData before = loadedAndEdited(path);
        const KnownFile known = LoadedSave.Known;
        try {
            ReadSave(LoadedSave);
            ADD_FAILURE() << "no error for " << path.toStdString();
        } catch (const SaveFileError& e) {
            EXPECT_TRUE(e.Message.contains(QDir::toNativeSeparators(path))) << e.what();
        }
        EXPECT_TRUE(LoadedSave.Data == before) << path.toStdString();
        EXPECT_TRUE(LoadedSave.Known == known) << path.toStdString();
    }
    LoadedSave.Data.SavePath = shortFile.Path;
    try {
        ReadSave(LoadedSave);
    } catch (const SaveFileError& e) {
        EXPECT_TRUE(e.Message.contains(QStringLiteral("26828"))) << e.what();
    }

    // The file cut short between the check of its size and the read.
    for (const qint64 length : {qint64(0), qint64(SaveLayout::kMinFileSize - 1)}) {
        const SaveData before = loadedAndEdited(good.Path);
        const KnownFile known = LoadedSave.Known;
        Seams().ShortRead = [&](const QString&) { return std::optional<qint64>(length); };
        try {
            ReadSave(LoadedSave);
            ADD_FAILURE() << "no error for a read cut to " << length;
        } catch (const SaveFileError& e) {
            EXPECT_EQ(e.Message, TooShortForSaveMessage(good.Path, length));
        }
        Seams().ShortRead = nullptr;
        EXPECT_TRUE(LoadedSave.Data == before) << length;
        EXPECT_TRUE(LoadedSave.Known == known) << length;
    }

    // The open or the read failing as the system would.
    for (const FileIo::Operation op : {FileIo::Operation::Open, FileIo::Operation::Read}) {
        const SaveData before = loadedAndEdited(good.Path);
        Seams().FileFault = [&](FileIo::Operation now, const QString&) { return now == op; };
        EXPECT_THROW(ReadSave(LoadedSave), SaveFileError);
        Seams().FileFault = nullptr;
        EXPECT_TRUE(LoadedSave.Data == before) << static_cast<int>(op);
    }
}

// A load over an earlier one, whose names are in the texts' own buffers,
// gives what a first load of the file gives, but for the path and the cursor.
TEST_F(LoadedSaveTest, ALoadOverAnotherTakesEveryMemberFromItsFile) {
    using namespace SaveLayout;
    QByteArray first = PatternImage(27000);
    QByteArray second = BlankImage(26900, '\x11');
    PutName(first, PlatoonField(0, kPlatoonName), QStringLiteral("第一小隊"));
    PutName(second, PlatoonField(0, kPlatoonName), QStringLiteral("Alpha Team"));
    PutName(first, FleetField(4, kFleetName), QStringLiteral("Short"));
    PutName(second, FleetField(4, kFleetName), QStringLiteral("南天星系哨戒艦隊群"));
    second.replace(static_cast<qsizetype>(PlatoonField(1, kPlatoonName)), 4,
                   QByteArray::fromHex("80A0FDFE")); // no characters
    const TempSave a(first);
    const TempSave b(second, QStringLiteral("Save02.fts"));
    LoadImage(LoadedSave, b);
    SaveData expected = LoadedSave.Data;

    LoadImage(LoadedSave, a);
    ASSERT_TRUE(RenamePlatoon(LoadedSave.Data, 2, QStringLiteral("改名小隊")).empty());
    LoadedSave.Known.BackupMade = true;
    LoadedSave.Known.LoadNotice = QStringLiteral("notice");
    LoadedSave.Data.RecordCursor = 7;
    const QString held = LoadedSave.Data.Platoon.Name[0].Text(); // as a screen may keep it
    LoadedSave.Data.SavePath = b.Path;
    ReadSave(LoadedSave);

    expected.RecordCursor = 7;
    EXPECT_TRUE(LoadedSave.Data == expected);
    EXPECT_EQ(LoadedSave.Data.Platoon.Name[0].Text(), FitText(QStringLiteral("Alpha Team"), 18));
    EXPECT_EQ(LoadedSave.Known.Length, 26900);
    EXPECT_FALSE(LoadedSave.Known.BackupMade);
    EXPECT_TRUE(LoadedSave.Known.LoadNotice.isEmpty());
    EXPECT_EQ(held, FitText(QStringLiteral("第一小隊"), 18));
}

TEST_F(LoadedSaveTest, SaveRefusesAFileThatChangedUnderIt) {
    const QByteArray original = PatternImage();
    const TempSave file(original);
    LoadImage(LoadedSave, file);
    LoadedSave.Data.ItemCounts[0] = 1;

    const QByteArray shortImage = original.left(26000);
    file.Write(shortImage);
    EXPECT_THROW(WriteSave(LoadedSave), SaveFileError);
    EXPECT_EQ(file.Read(), shortImage);

    file.Write(original);
    QFile::setPermissions(file.Path, QFile::ReadOwner);
    if (!QFile(file.Path).open(QIODevice::ReadWrite)) { // root may write anyway
        EXPECT_THROW(WriteSave(LoadedSave), SaveFileError);
        EXPECT_EQ(file.Read(), original);
    }
    QFile::setPermissions(file.Path, QFile::ReadOwner | QFile::WriteOwner);

    QFile::remove(file.Path);
    EXPECT_THROW(WriteSave(LoadedSave), SaveFileError);
    EXPECT_FALSE(QFile::exists(file.Path)); // never created
    EXPECT_EQ(LoadedSave.Data.ItemCounts[0], 1);
}

TEST_F(LoadedSaveTest, AFailedSavePutsBackWhatItHadWritten) {
    const QByteArray original = PatternImage();
    const TempSave file(original);
    LoadImage(LoadedSave, file);
    LoadedSave.Data.ItemCounts[0] = 1;
    LoadedSave.Data.Ms.Ap[5] = 2;
    RenamePlatoon(LoadedSave.Data, 3, QStringLiteral("新しい名前"));
    LoadedSave.Data.Battleship.Exp[19] = 3;
    const EditorState edited{LoadedSave};

    // Fail each write of the save in turn, and the flush.
    for (int failAt = 1;; ++failAt) {
        int writes = 0;
        bool failed = false;
        Seams().FileFault = [&](FileIo::Operation op, const QString& path) {
            if (op == FileIo::Operation::Write && path == file.Path && ++writes == failAt) {
                failed = true;
                return true;
            }
            return false;
        };
        try {
            WriteSave(LoadedSave);
        } catch (const SaveFileError& e) {
            EXPECT_TRUE(e.Message.contains(QDir::toNativeSeparators(file.Path)));
        }
        if (!failed) {
            break;
        }
        EXPECT_EQ(file.Read(), original) << "write " << failAt << " failed";
        EXPECT_EQ(LoadedSave.Data.Ms.Ap[5], 2);
        file.Write(original);
    }
    // The last round saved: put the file and the edits back as before it.
    file.Write(original);
    edited.PutBack();
    Seams().FileFault = [&](FileIo::Operation op, const QString& path) {
        return op == FileIo::Operation::Flush && path == file.Path;
    };
    EXPECT_THROW(WriteSave(LoadedSave), SaveFileError);
    Seams().FileFault = nullptr;
    WriteSave(LoadedSave); // the retry succeeds
    const QByteArray saved = file.Read();
    EXPECT_EQ(ReadS16Le(saved, 26819), 1);
    EXPECT_EQ(ReadS16Le(saved, 18385 + 16 * 5 + 6), 2);
    EXPECT_EQ(ReadS16Le(saved, 21747 + 16 * 19 + 6), 3);
}

namespace {

// A save that counts the questions and answers them with answer.
struct AnsweredSave {
    bool Answer = true;
    int Asked = 0;
    std::optional<QString> operator()() {
        return WriteSave(LoadedSave, [this] {
            ++Asked;
            return Answer;
        });
    }
};

} // namespace

TEST_F(LoadedSaveTest, ASaveWritesOnlyTheChangedFieldsAndAsksWhenTheFileChanged) {
    using namespace SaveLayout;
    // What another program does to the file between the load and the save.
    // The user changed item count 1 only.
    struct Case {
        const char* What;
        void (*Change)(QByteArray& file);
        bool Asks;
    };
    const Case cases[] = {
        {"nothing", [](QByteArray&) {}, false},
        {"fields the save owns",
         [](QByteArray& f) {
             WriteS16Le(f, MsField(5, kMsAp), 999);
             WriteS16Le(f, BattleshipField(2, kBattleshipExp), 777);
             PutName(f, FleetField(0, kFleetName), QStringLiteral("他艦隊"));
         },
         true},
        {"the header", [](QByteArray& f) { WriteU8(f, kTurnsElapsed, 99); }, true},
        {"the length", [](QByteArray& f) { f.append('\x5A'); }, true},
        {"a field the save does not own",
         [](QByteArray& f) { WriteS16Le(f, PlatoonField(7, kPlatoonX), 12); }, false},
    };
    for (const Case& c : cases) {
        for (const bool answer : {true, false}) {
            const std::string where = std::string(c.What) + (answer ? ", write" : ", stop");
            const QByteArray original = PatternImage();
            const TempSave file(original);
            LoadImage(LoadedSave, file);
            LoadedSave.Data.ItemCounts[1] = 4321;
            QByteArray changed = original;
            c.Change(changed);
            file.Write(changed);

            AnsweredSave save{answer};
            save();
            EXPECT_EQ(save.Asked, c.Asks ? 1 : 0) << where;
            QByteArray expected = changed;
            if (answer || !c.Asks) {
                WriteS16Le(expected, ItemCountField(1), 4321);
            }
            EXPECT_EQ(file.Read(), expected) << where;
            EXPECT_EQ(LoadedSave.Data.ItemCounts[1], 4321) << where << ": the edit";

            // After the save LoadedSave shows what the file holds; after
            // 「やめる」 it still holds the load's values, and the edit.
            SaveData fromFile;
            QByteArray now = file.Read();
            ParseSaveImage(Bytes(now), fromFile);
            SaveData loaded;
            QByteArray old = original;
            ParseSaveImage(Bytes(old), loaded);
            const SaveData& shown = answer || !c.Asks ? fromFile : loaded;
            EXPECT_EQ(LoadedSave.Data.Ms.Ap[5], shown.Ms.Ap[5]) << where;
            EXPECT_EQ(LoadedSave.Data.Battleship.Exp[2], shown.Battleship.Exp[2]) << where;
            EXPECT_EQ(LoadedSave.Data.Fleet.Name[0].Text(), shown.Fleet.Name[0].Text()) << where;
            EXPECT_EQ(LoadedSave.Data.Platoon.Name[60].Text(), shown.Fleet.Name[0].Text()) << where;

            // The next save has nothing new to write: it asks nothing and
            // writes nothing (after 「やめる」 the same question comes again).
            AnsweredSave again{answer};
            again();
            EXPECT_EQ(again.Asked, c.Asks && !answer ? 1 : 0) << where << ": the next save";
            EXPECT_EQ(file.Read(), now) << where << ": the next save";
        }
    }
}

TEST_F(LoadedSaveTest, TwoEditorsOnOneSaveKeepEachOthersChanges) {
    const QByteArray original = PatternImage();
    const TempSave file(original);
    LoadImage(LoadedSave, file);
    const EditorState second{LoadedSave};

    EditEveryField(LoadedSave.Data); // the first editor changes every field and saves
    const QByteArray firstEdits = EditableImage(LoadedSave.Data);
    AnsweredSave first;
    first();
    EXPECT_EQ(first.Asked, 0);
    const QByteArray afterFirst = file.Read();

    second.PutBack(); // the second editor, loaded before that save
    LoadedSave.Data.ItemCounts[3] = 12;
    AnsweredSave later;
    later();
    EXPECT_EQ(later.Asked, 1);
    QByteArray expected = afterFirst;
    WriteS16Le(expected, SaveLayout::ItemCountField(3), 12);
    EXPECT_EQ(file.Read(), expected);
    QByteArray expectedEdits = firstEdits;
    WriteS16Le(expectedEdits, SaveLayout::ItemCountField(3), 12);
    EXPECT_EQ(EditableImage(LoadedSave.Data), expectedEdits)
        << "the second editor shows the first's";
}

TEST_F(LoadedSaveTest, EachWriteCoversOnlyChangedFieldsAndKeepsWhatTheGameWroteBetween) {
    using namespace SaveLayout;
    // The user changes neighbouring fields; the game (which takes no lock)
    // writes bytes near them after the save read the file and before its
    // first byte. Fields that touch may share a write; no other byte is
    // written, so the game's bytes stay.
    struct Case {
        const char* What;
        void (*Edit)(SaveData& data);
        void (*Game)(QByteArray& file);
        int Writes;
    };
    const Case cases[] = {
        {"names of platoons 5 and 6, the game moves platoon 6",
         [](SaveData& d) {
             RenamePlatoon(d, 5, QStringLiteral("第五小隊"));
             RenamePlatoon(d, 6, QStringLiteral("第六小隊"));
         },
         [](QByteArray& f) {
             WriteS16Le(f, PlatoonField(6, kPlatoonX), 1234);
             WriteU8(f, PlatoonField(5, kPlatoonName) + kNameSize, 0x77); // platoon 5's tail
         },
         2},
        {"AP of MS 0 and MS 1, the game moves MS 1 to another platoon",
         [](SaveData& d) {
             d.Ms.Ap[0] = 1111;
             d.Ms.Ap[1] = 2222;
         },
         [](QByteArray& f) {
             WriteU8(f, MsField(1, kMsPlatoonNo), 7); // a field the save owns, unchanged
             WriteU8(f, MsField(0, kMsExp) + 2, 0x66);
         },
         2},
        {"AP of MS 0 and MS 4, 62 bytes apart",
         [](SaveData& d) {
             d.Ms.Ap[0] = 1;
             d.Ms.Ap[4] = 2;
         },
         [](QByteArray& f) { WriteS16Le(f, MsField(2, kMsAp), 3333); }, 2},
        {"item counts 0 and 4, the game changes count 2",
         [](SaveData& d) {
             d.ItemCounts[0] = 10;
             d.ItemCounts[4] = 40;
         },
         [](QByteArray& f) { WriteS16Le(f, ItemCountField(2), 222); }, 2},
        {"item counts 0 to 2, which touch, the game changes count 3",
         [](SaveData& d) {
             d.ItemCounts[0] = 10;
             d.ItemCounts[1] = 11;
             d.ItemCounts[2] = 12;
         },
         [](QByteArray& f) { WriteS16Le(f, ItemCountField(3), 333); }, 1},
        {"AP and EXP of one MS, which touch",
         [](SaveData& d) {
             d.Ms.Ap[3] = 1;
             d.Ms.Exp[3] = 2;
         },
         [](QByteArray& f) {
             WriteU8(f, MsField(3, kMsAp) - 1, 0x55);
             WriteU8(f, MsField(3, kMsExp) + 2, 0x56);
         },
         1},
    };
    for (const Case& c : cases) {
        const QByteArray original = PatternImage(27000);
        const TempSave file(original);
        LoadImage(LoadedSave, file);
        c.Edit(LoadedSave.Data);
        QByteArray edited = original;
        PutEditableFields(LoadedSave.Data, Bytes(edited));
        QByteArray game = original;
        c.Game(game);
        QByteArray expected = game; // the game's bytes, and the user's changes
        for (qsizetype i = 0; i < edited.size(); ++i) {
            if (edited[i] != original[i]) {
                ASSERT_EQ(game[i], original[i]) << c.What << ": the game writes a changed field";
                expected[i] = edited[i];
            }
        }
        int writes = 0;
        bool gameSaved = false;
        Seams().FileFault = [&](FileIo::Operation op, const QString& path) {
            if (op == FileIo::Operation::Write && path.startsWith(RecordFolder()) && !gameSaved) {
                gameSaved = true; // read under the lock, nothing written yet
                QFile save(file.Path);
                EXPECT_TRUE(save.open(QIODevice::ReadWrite) && save.write(game) == game.size());
            }
            writes += op == FileIo::Operation::Write && path == file.Path;
            return false;
        };
        WriteSave(LoadedSave);
        Seams().FileFault = nullptr;
        EXPECT_TRUE(gameSaved) << c.What;
        EXPECT_EQ(writes, c.Writes) << c.What;
        EXPECT_EQ(file.Read(), expected) << c.What;
    }
}

// Unsaved means a field a save writes differs from what the editor last knew
// of the file: an edit, until it is saved or put back by hand.
TEST_F(LoadedSaveTest, UnsavedEditsAreTheFieldsASaveWouldWrite) {
    EXPECT_FALSE(HasUnsavedEdits(LoadedSave)) << "nothing loaded";
    const TempSave file(PatternImage());
    const struct {
        const char* What;
        std::function<void()> Edit;
        bool Unsaved;
    } cases[] = {
        {"an item count", [] { LoadedSave.Data.ItemCounts[4] ^= 1; }, true},
        {"an MS's unit type", [] { LoadedSave.Data.Ms.UnitType[209] ^= 1; }, true},
        {"a battleship's AP", [] { LoadedSave.Data.Battleship.Ap[0] ^= 1; }, true},
        {"a platoon's name",
         [] { (void)RenamePlatoon(LoadedSave.Data, 0, QStringLiteral("改名")); }, true},
        {"the shared record's name",
         [] { (void)RenameFleet(LoadedSave.Data, 9, QStringLiteral("改名")); }, true},
        {"a name given its own text",
         [] { (void)RenameFleet(LoadedSave.Data, 12, LoadedSave.Data.Fleet.Name[12].Text()); },
         false},
        {"a field a save never writes", [] { LoadedSave.Data.Platoon.X[3] ^= 1; }, false},
        {"the cursor", [] { LoadedSave.Data.RecordCursor = 7; }, false},
        {"an edit put back",
         [] {
             const auto before = LoadedSave.Data.Ms.Exp[5];
             LoadedSave.Data.Ms.Exp[5] = static_cast<std::int16_t>(before + 1);
             LoadedSave.Data.Ms.Exp[5] = before;
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        LoadImage(LoadedSave, file);
        EXPECT_FALSE(HasUnsavedEdits(LoadedSave));
        c.Edit();
        EXPECT_EQ(HasUnsavedEdits(LoadedSave), c.Unsaved);
    }

    // A save that fails leaves the edit unsaved; one that holds, none.
    LoadImage(LoadedSave, file);
    LoadedSave.Data.ItemCounts[0] = 77;
    Seams().FileFault = [](FileIo::Operation op, const QString&) {
        return op == FileIo::Operation::Write;
    };
    EXPECT_THROW(WriteSave(LoadedSave), SaveFileError);
    Seams().FileFault = nullptr;
    EXPECT_TRUE(HasUnsavedEdits(LoadedSave));
    WriteSave(LoadedSave);
    EXPECT_FALSE(HasUnsavedEdits(LoadedSave));
}

// The game saves while the save is open: what the user has not changed takes
// the game's values, the user's edits stay unsaved, a field both changed
// keeps the user's value and makes the save ask, and a file being written
// (shorter than the layout) or gone changes nothing.
TEST_F(LoadedSaveTest, FollowingTheFileKeepsTheUsersEditsAndTakesTheRest) {
    using namespace SaveLayout;
    const QByteArray original = PatternImage();
    const TempSave file(original);
    LoadImage(LoadedSave, file);
    LoadedSave.Data.ItemCounts[0] = 11; // the game changes it too, to 44
    LoadedSave.Data.Ms.Ap[1] = 22;      // the game changes it to the same value
    RenamePlatoon(LoadedSave.Data, 3, QStringLiteral("改名"));

    QByteArray game = original;
    WriteU8(game, kTurnsElapsed, 9);
    WriteS16Le(game, kScore, 4321);
    WriteS16Le(game, ItemCountField(0), 44);
    WriteS16Le(game, ItemCountField(1), 33);
    WriteS16Le(game, MsField(1, kMsAp), 22);
    WriteS16Le(game, PlatoonField(7, kPlatoonX), 5);

    // Half written, then gone: nothing changes.
    const SaveData edited = LoadedSave.Data;
    const KnownFile known = LoadedSave.Known;
    file.Write(game.left(1000));
    EXPECT_FALSE(FollowFile(LoadedSave).Taken);
    QFile::remove(file.Path);
    EXPECT_FALSE(FollowFile(LoadedSave).Taken);
    EXPECT_TRUE(LoadedSave.Data == edited);
    EXPECT_TRUE(LoadedSave.Known == known);

    file.Write(game);
    const FollowResult followed = FollowFile(LoadedSave);
    ASSERT_TRUE(followed.Taken);
    ASSERT_EQ(followed.BothChanged.size(), 1u);
    EXPECT_EQ(followed.BothChanged[0].Begin, static_cast<qint64>(ItemCountField(0)));
    const SaveData& now = LoadedSave.Data;
    EXPECT_EQ(now.TurnsElapsed, 9);
    EXPECT_EQ(now.Score, 4321);
    EXPECT_EQ(now.ItemCounts[1], 33);
    EXPECT_EQ(now.Platoon.X[7], 5);
    EXPECT_EQ(now.ItemCounts[0], 11);
    EXPECT_EQ(now.Ms.Ap[1], 22);
    EXPECT_EQ(now.Platoon.Name[3].Text().trimmed(), QStringLiteral("改名"));
    EXPECT_TRUE(HasUnsavedEdits(LoadedSave));

    // The save asks (the game and the user both changed item 0); the user's
    // two edits go in, the game's values stay beside them.
    int asked = 0;
    WriteSave(LoadedSave, [&] {
        ++asked;
        return true;
    });
    EXPECT_EQ(asked, 1);
    QByteArray expected = game;
    WriteS16Le(expected, ItemCountField(0), 11);
    PutName(expected, PlatoonField(3, kPlatoonName), QStringLiteral("改名"));
    EXPECT_EQ(file.Read(), expected);
    EXPECT_FALSE(HasUnsavedEdits(LoadedSave));
}
