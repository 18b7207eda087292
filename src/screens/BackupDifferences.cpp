/*
 * Turns a BackupComparison into the Japanese lines a player reads before restoring a backup.
 * ShownDifferences takes the differences in a fixed order: the notice that fields could not be
 * compared, the fields, the stray bytes, then the file length. It stops at kShownDifferences and
 * puts what is left into one closing line. That closing number comes from DifferenceCount, so the
 * two functions must go on counting the same kinds of difference, one line for one difference. The
 * helpers above them word a single line from the field's table, its name and the values on both
 * sides.
 */
#include "screens/BackupDifferences.h"

#include "catalogues/ScenarioCatalogue.h"
#include "catalogues/ShipTypeCatalogue.h"
#include "catalogues/UnitTypeCatalogue.h"
#include "format/SaveFields.h"
#include "format/SaveLayout.h"
#include "save/BackupRestore.h"

#include <array>
#include <string_view>

namespace Screens {

namespace {

// The word of each field as the screens call it.
struct FieldWord {
    // Table and Name together are the key: "X", "Status" and "PlatoonNo" each stand in more than
    // one table, so the name alone would not find the right row.
    SaveTable Table;
    std::string_view Name;
    // Read by QString::fromUtf16 without a length, so it must end in a null character, as a
    // literal does.
    const char16_t* Word;
};

constexpr std::array kFieldWords = {
    FieldWord{SaveTable::Header, "ScenarioCode", u"シナリオ"},
    FieldWord{SaveTable::Header, "TurnsElapsed", u"経過ターン"},
    FieldWord{SaveTable::Header, "Year", u"年"},
    FieldWord{SaveTable::Header, "Month", u"月"},
    FieldWord{SaveTable::Header, "Day", u"日"},
    FieldWord{SaveTable::Header, "Score", u"獲得点数"},
    FieldWord{SaveTable::Platoon, "PlatoonNo", u"小隊番号"},
    FieldWord{SaveTable::Platoon, "X", u"X座標"},
    FieldWord{SaveTable::Platoon, "Y", u"Y座標"},
    FieldWord{SaveTable::Platoon, "BoardedShip", u"搭乗中の戦艦"},
    FieldWord{SaveTable::Platoon, "HomeShip", u"母艦"},
    FieldWord{SaveTable::Platoon, "Ms1", u"MS1"},
    FieldWord{SaveTable::Platoon, "Ms2", u"MS2"},
    FieldWord{SaveTable::Platoon, "Ms3", u"MS3"},
    FieldWord{SaveTable::Platoon, "Status", u"状態"},
    FieldWord{SaveTable::Platoon, "Name", u"名前"},
    FieldWord{SaveTable::Fleet, "ShipNo", u"戦艦番号"},
    FieldWord{SaveTable::Fleet, "X", u"X座標"},
    FieldWord{SaveTable::Fleet, "Y", u"Y座標"},
    FieldWord{SaveTable::Fleet, "Platoon1", u"小隊1"},
    FieldWord{SaveTable::Fleet, "Platoon2", u"小隊2"},
    FieldWord{SaveTable::Fleet, "Platoon3", u"小隊3"},
    FieldWord{SaveTable::Fleet, "Status", u"状態"},
    FieldWord{SaveTable::Fleet, "Name", u"名前"},
    FieldWord{SaveTable::Ms, "PlatoonNo", u"小隊番号"},
    FieldWord{SaveTable::Ms, "RegNo", u"登録番号"},
    FieldWord{SaveTable::Ms, "UnitType", u"機種"},
    FieldWord{SaveTable::Ms, "Ap", u"AP"},
    FieldWord{SaveTable::Ms, "Exp", u"EXP"},
    FieldWord{SaveTable::Battleship, "RegNo", u"登録番号"},
    FieldWord{SaveTable::Battleship, "ShipType", u"艦種"},
    FieldWord{SaveTable::Battleship, "Ap", u"AP"},
    FieldWord{SaveTable::Battleship, "Exp", u"EXP"},
};

// The item counts, as the item-count screen names them.
constexpr std::array<const char16_t*, SaveLayout::kItemCountCount> kItemWords = {
    u"追加装甲", u"カートリッジ", u"煙幕", u"発光弾", u"ダミー（ＷＳ、ＭＳ）"};

// A field without a row in kFieldWords is shown by its own name, so a missing row costs the
// translation but not the line.
QString FieldWordOf(const SaveField& field) {
    for (const FieldWord& word : kFieldWords) {
        if (word.Table == field.Table && word.Name == field.Name) {
            return QString::fromUtf16(word.Word);
        }
    }
    // The size is passed along because a string_view need not end in a null character.
    return QString::fromLatin1(field.Name.data(), static_cast<qsizetype>(field.Name.size()));
}

// What a record is called before its number.
QString RecordWord(SaveTable table) {
    // There is no default label, so a compiler that checks switches over enums can point out a
    // table added later.
    switch (table) {
    case SaveTable::Ms:
        return QStringLiteral("MS");
    case SaveTable::Battleship:
        return QStringLiteral("戦艦");
    case SaveTable::Platoon:
        return QStringLiteral("小隊");
    case SaveTable::Fleet:
        return QStringLiteral("艦隊");
    // FieldLine words these two tables without a record number and does not ask for their word.
    case SaveTable::Header:
    case SaveTable::Items:
        break;
    }
    return QString();
}

// A stored code as the screens show it: the catalogue's name where it
// knows the code, else the number.
QString ValueWord(const SaveField& field, int value) {
    // Only the catalogue lookups use the byte. A code the catalogue does not know falls through to
    // the end, where the whole value is printed.
    const auto code = static_cast<std::uint8_t>(value);
    if (field.Table == SaveTable::Header && field.Name == "ScenarioCode") {
        if (const ScenarioEntry* scenario = ScenarioByCode(code)) {
            return scenario->Title.toString();
        }
    } else if (field.Table == SaveTable::Ms && field.Name == "UnitType") {
        if (const UnitTypeEntry* type = UnitTypeByCode(code)) {
            return type->Name.toString();
        }
    } else if (field.Table == SaveTable::Battleship && field.Name == "ShipType") {
        if (const auto type = ShipTypeByCode(code)) {
            return type->toString();
        }
    }
    return QString::number(value);
}

// A name's text without the spaces that fill it to 18 characters.
QString NameWord(const QString& text) {
    // Spaces inside or before the name stay. A name of nothing but spaces becomes empty and is
    // shown as 「」.
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == u' ') {
        --end;
    }
    return text.left(end);
}

// Two lower-case digits for each byte with a space between: the bytes 0x82 0xA0 give "82 a0".
QString Hex(const std::array<std::uint8_t, SaveLayout::kNameSize>& bytes) {
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                          static_cast<qsizetype>(bytes.size()))
                                   .toHex(' '));
}

// Builds "place：now → backup", so the arrow points the way a restore would change the save. The
// field pointer of the difference is followed unchecked and must not be null.
QString FieldLine(const FieldDifference& d, const SaveData& now, const SaveData& backup) {
    const SaveField& field = *d.Field;
    QString where;
    // The index of an item count picks its word directly. It must lie below kItemCountCount, since
    // the array access checks nothing.
    if (field.Table == SaveTable::Items) {
        where = QString::fromUtf16(kItemWords[static_cast<std::size_t>(d.Index)]) +
                QStringLiteral("の数");
    } else if (field.Table == SaveTable::Header) {
        where = FieldWordOf(field);
    } else {
        // A word in Latin letters stands apart: 「MS 5 の AP」, 「艦隊 3 の名前」.
        const QString word = FieldWordOf(field);
        // Looks at the first character only: "AP" starts below 0x80 and gets a space before it, 名前
        // does not. The word must not be empty here.
        const bool latin = word.front().unicode() < 0x80;
        where = QStringLiteral("%1 %2 の%3%4")
                    .arg(RecordWord(field.Table))
                    .arg(d.Index)
                    .arg(latin ? QStringLiteral(" ") : QString(), word);
    }
    // Numbers are read through Get and names through GetName, so this test has to come before
    // either call.
    if (!field.IsName()) {
        return QStringLiteral("%1：%2 → %3")
            .arg(where, ValueWord(field, field.Get(now, d.Index)),
                 ValueWord(field, field.Get(backup, d.Index)));
    }
    const Name18& a = field.GetName(now, d.Index);
    const Name18& b = field.GetName(backup, d.Index);
    // Here the stored bytes stand in for the text, so that the difference can be seen in the line.
    if (d.NameBytesOnly) {
        return QStringLiteral("%1（バイト）：%2 → %3").arg(where, Hex(a.Stored), Hex(b.Stored));
    }
    // One arg call with all three texts fills the places in a single pass. With chained calls, a
    // name that itself contains "%2" would be taken for a place to fill.
    return QStringLiteral("%1：「%2」→「%3」").arg(where, NameWord(a.Text()), NameWord(b.Text()));
}

QString StrayRunLine(const ByteSpan& run) {
    // End is one past the run: Begin 10 and End 13 give "10～12", while Begin 10 and End 11 give
    // just "10".
    const qint64 last = run.End - 1;
    const QString bytes = run.Begin == last ? QString::number(run.Begin)
                                            : QStringLiteral("%1～%2").arg(run.Begin).arg(last);
    return QStringLiteral("項目の外のバイト %1 が違います").arg(bytes);
}

} // namespace

qint64 DifferenceCount(const BackupComparison& c) {
    // Stray runs are counted by StrayRunCount, not by the size of FirstStrayRuns, which
    // ShownDifferences lists from. With fields not compared, two stray runs and unequal lengths
    // the sum is 1 + 0 + 2 + 1 = 4.
    return (c.FieldsCompared ? 0 : 1) + static_cast<qint64>(c.Fields.size()) + c.StrayRunCount +
           (c.SaveLength != c.BackupLength ? 1 : 0);
}

QStringList ShownDifferences(const BackupComparison& c) {
    QStringList lines;
    // Holds the list by reference, so each call sees the lines added so far.
    const auto room = [&lines] { return lines.size() < kShownDifferences; };
    if (!c.FieldsCompared) {
        // When both files are too short, the save is the one named. Either way this is one line,
        // matching the 1 that DifferenceCount adds.
        lines << (c.SaveLength < static_cast<qint64>(SaveLayout::kMinFileSize)
                      ? QStringLiteral("項目は比べられません（今のファイルが短すぎます）")
                      : QStringLiteral("項目は比べられません（バックアップが短すぎます）"));
    }
    for (std::size_t i = 0; i < c.Fields.size() && room(); ++i) {
        lines << FieldLine(c.Fields[i], c.Save, c.Backup);
    }
    for (std::size_t i = 0; i < c.FirstStrayRuns.size() && room(); ++i) {
        lines << StrayRunLine(c.FirstStrayRuns[i]);
    }
    if (c.SaveLength != c.BackupLength && room()) {
        lines << QStringLiteral("ファイルの長さ：%1 → %2 バイト")
                     .arg(c.SaveLength)
                     .arg(c.BackupLength);
    }
    // Correct only while each line so far stands for one difference. With 25 differences, 10 are
    // listed and the rest is 15, so the result has 11 lines. Stray runs that FirstStrayRuns does
    // not hold are part of the rest too.
    const qint64 rest = DifferenceCount(c) - lines.size();
    if (rest > 0) {
        lines << QStringLiteral("ほか %1 項目").arg(rest);
    }
    return lines;
}

} // namespace Screens
