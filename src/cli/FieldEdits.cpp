/*
 * Turns the assignments of set and the JSON values of apply into checked changes, then writes
 * those into a save's data. ParseAssignment and ChangeTo each find the field and the place, then
 * pass the value on as text to ValueOf, which picks the check by the field's rule and gives back a
 * filled Change or a refusal message. This half needs no save. What depends on the save, such as
 * an empty slot or two names for one shared record, is found in MakeChanges, which goes on after a
 * refusal and so can leave the data partly changed.
 */
#include "cli/FieldEdits.h"

#include "catalogues/ShipTypeCatalogue.h"
#include "catalogues/UnitTypeCatalogue.h"
#include "format/SaveImage.h"
#include "format/ShiftJis.h"
#include "input/NumericInput.h"
#include "save/OpenSave.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <map>
#include <utility>

using namespace SaveLayout;

namespace FieldEdits {

namespace {

// The tables as dump names them. The header has no field that an editor
// changes.
struct TableWord {
    SaveTable Table;
    QLatin1String Word;
};
// Read both ways: WordOf goes from table to word for messages, ParseAssignment from word to table.
// The comparison is case-sensitive, so ms[5].Ap is refused as a place that cannot be set.
const TableWord kTableWords[] = {
    {SaveTable::Items, QLatin1String("ItemCounts")},
    {SaveTable::Ms, QLatin1String("Ms")},
    {SaveTable::Battleship, QLatin1String("Battleship")},
    {SaveTable::Platoon, QLatin1String("Platoon")},
    {SaveTable::Fleet, QLatin1String("Fleet")},
};

QLatin1String WordOf(SaveTable table) {
    for (const TableWord& t : kTableWords) {
        if (t.Table == table) {
            return t.Word;
        }
    }
    return QLatin1String("header");
}

QString NameOf(const SaveField& field) {
    return QString::fromLatin1(field.Name.data(), static_cast<qsizetype>(field.Name.size()));
}

// The place of a field with its index written as given.
QString Place(const SaveField& field, const QString& index) {
    // An item count has no field part, since ItemCounts is both the table's word and its one
    // field's name: "ItemCounts[2]", but "Ms[5].Ap".
    const QString table = WordOf(field.Table) + u'[' + index + u']';
    return field.Table == SaveTable::Items ? table : table + u'.' + NameOf(field);
}

const QRegularExpression& AssignmentPattern() {
    // The value is everything after the "=" that ends the place, so it may be empty or hold
    // further "=". The dot matches line breaks too: a name with one in it still parses and reaches
    // NameValue, which names the bad character instead of calling the whole assignment malformed.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^([A-Za-z]+)\[([0-9]+|\*)\](?:\.([A-Za-z0-9]+))?=(.*)$)"),
        QRegularExpression::DotMatchesEverythingOption);
    return pattern;
}

// Text that reads as a number, though perhaps not one of 16 bits.
bool LooksNumeric(const QString& text) {
    // Chooses between two messages in NumberValue and accepts nothing by itself: 70000 is told it
    // is out of range, abc that it is not a number.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?\s*$)"));
    return pattern.match(text).hasMatch();
}

QString Quoted(const QString& text) {
    return u'"' + text + u'"';
}

// A character's code point as a message names it: "U+0009".
QString CodePoint(char32_t c) {
    // Padded to at least four digits, never cut: a tab gives "9" and then "0009", while a
    // five-digit code point stays whole.
    return QStringLiteral("U+") +
           QString::number(static_cast<quint32>(c), 16).toUpper().rightJustified(4, u'0');
}

// A character as a message names it: itself and its code point.
QString CharacterText(char32_t c) {
    return QStringLiteral("「%1」(%2)").arg(QString::fromUcs4(&c, 1), CodePoint(c));
}

// A number box's value: kept within the rule's range, else refused or, with
// clamp, clamped.
Checked NumberValue(Change change, const Input::NumberRule& rule, const QString& text, bool clamp) {
    const QString range = QStringLiteral("%1〜%2").arg(rule.Min).arg(rule.Max);
    // Clamping starts from a value that already fits 16 bits. 70000 gives none here and is refused
    // even with clamp, while 12000 against a range of 0 to 9999 is refused without clamp and goes
    // to the rule's Clamp with it.
    const std::optional<std::int16_t> value = Input::TextToInt16(text);
    if (!value) {
        return LooksNumeric(text) ? QStringLiteral("%1: %2 は %3 の範囲外です")
                                        .arg(change.Place, text.trimmed(), range)
                                  : QStringLiteral("%1: %2 は数値ではありません（%3）")
                                        .arg(change.Place, Quoted(text), range);
    }
    if (!rule.Keeps(*value) && !clamp) {
        return QStringLiteral("%1: %2 は %3 の範囲外です").arg(change.Place).arg(*value).arg(range);
    }
    change.Number = rule.Clamp(*value);
    return change;
}

// A code written as a plain decimal number, or none.
std::optional<int> CodeText(const QString& text) {
    // Decides whether a type's text is taken as a code or as a name. Blanks around the digits are
    // allowed; anything else, such as the "1.500000" that ChangeTo makes of 1.5, gives none and is
    // looked up as a name.
    bool ok = false;
    const int code = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(code) : std::nullopt;
}

Checked UnitTypeValue(Change change, const QString& text) {
    const std::optional<int> code = CodeText(text);
    const UnitTypeEntry* entry = nullptr;
    if (code) {
        // The range is checked before the cast to 8 bits; otherwise 256 would wrap to 0 and pick
        // the type of another code.
        entry =
            *code >= 0 && *code <= 255 ? UnitTypeByCode(static_cast<std::uint8_t>(*code)) : nullptr;
    } else {
        entry = UnitTypeByName(text);
    }
    if (entry == nullptr) {
        return QStringLiteral("%1: %2 はユニットの種類のコードでも名前でもありません")
            .arg(change.Place, code ? QString::number(*code) : Quoted(text));
    }
    // The lookup by code can return an entry whose own code differs from the one asked for. Such a
    // code is refused with the entry's code and name, so that the number stored is always the
    // number given.
    if (code && entry->Code != *code) {
        // The editor shows an alias code as its entry and stores the entry's
        // own code.
        return QStringLiteral("%1: %2 は %3（%4）の別コードです。%3 を指定してください")
            .arg(change.Place)
            .arg(*code)
            .arg(entry->Code)
            .arg(entry->Name.toString());
    }
    change.Number = entry->Code;
    return change;
}

Checked ShipTypeValue(Change change, const QString& text) {
    const std::optional<int> code = CodeText(text);
    std::optional<std::uint8_t> type;
    if (code) {
        // As with unit types, the range check must come before the cast. The code is then kept as
        // given, and the lookup by code just has to succeed.
        if (*code >= 0 && *code <= 255 && ShipTypeByCode(static_cast<std::uint8_t>(*code))) {
            type = static_cast<std::uint8_t>(*code);
        }
    } else {
        type = ShipTypeByName(text);
    }
    if (!type) {
        return QStringLiteral("%1: %2 は戦艦の種類のコード（0〜%3）でも名前でもありません")
            .arg(change.Place, code ? QString::number(*code) : Quoted(text))
            .arg(kShipTypeCount - 1);
    }
    change.Number = *type;
    return change;
}

// The message that refuses a name for the characters code page 932 lacks.
QString UnencodableMessage(const QString& place, const std::vector<char32_t>& bad) {
    QStringList characters;
    for (const char32_t c : bad) {
        characters << CharacterText(c);
    }
    return QStringLiteral("%1: %2 はセーブファイルの名前に書けない文字です"
                          "（コード ページ 932 にありません）")
        .arg(place, characters.join(QStringLiteral("、")));
}

// The control characters of a text (C0 and DEL), each once, in order.
std::vector<char32_t> ControlCharacters(const QString& text) {
    // Going through UTF-16 units is enough, because the characters sought are each one unit and no
    // half of a surrogate pair falls in their ranges.
    std::vector<char32_t> found;
    for (const QChar c : text) {
        const char32_t u = c.unicode();
        if ((u < 0x20 || u == 0x7F) && std::find(found.begin(), found.end(), u) == found.end()) {
            found.push_back(u);
        }
    }
    return found;
}

// The characters that code page 932 stores as another one (〜 as ～, as
// Windows does), each once: the pairs of what is given and what is stored.
QStringList StoredAsAnother(const QString& text) {
    QStringList pairs;
    for (const QChar c : text) {
        const std::optional<QByteArray> bytes = ShiftJis::EncodeChar(c);
        // A unit that cannot be encoded counts as unchanged, so it makes no pair here. NameValue
        // has refused such text before it calls this.
        const QString stored = bytes ? ShiftJis::Decode(*bytes) : QString(c);
        const QString pair = QStringLiteral("「%1」を「%2」").arg(c).arg(stored);
        if (stored != QString(c) && !pairs.contains(pair)) {
            pairs << pair;
        }
    }
    return pairs;
}

Checked NameValue(Change change, const QString& text) {
    // Control characters are looked for first, because the message for unencodable ones prints the
    // character itself. A character stored as another is no refusal: it just fills Notice. The
    // length is not checked either, as the fitting happens when PutName renames the record.
    const std::vector<char32_t> controls = ControlCharacters(text);
    if (!controls.empty()) {
        QStringList codes;
        for (const char32_t c : controls) {
            codes << CodePoint(c); // the character itself would act on a terminal
        }
        return QStringLiteral("%1: 制御文字 %2 は名前に書けません（名前は文字だけです）")
            .arg(change.Place, codes.join(QStringLiteral("、")));
    }
    const std::vector<char32_t> bad = ShiftJis::Unencodable(text);
    if (!bad.empty()) {
        return UnencodableMessage(change.Place, bad);
    }
    if (const QStringList pairs = StoredAsAnother(text); !pairs.isEmpty()) {
        change.Notice =
            QStringLiteral("%1: %2として書き込みます（コード ページ 932 では同じ文字です。"
                           "Windows でも同じになります）")
                .arg(change.Place, pairs.join(QStringLiteral("、")));
    }
    change.Name = text;
    return change;
}

Checked ValueOf(Change change, const QString& text, bool clamp) {
    // The reference leads to the field's entry outside the Change, so it stays valid when change
    // is moved from below. A field with the Number rule must have Numbers set, as it is
    // dereferenced without a test; clamp has no effect under the other rules.
    const EditableField& field = *change.Field;
    switch (field.Rule) {
    case EditRule::Number:
        return NumberValue(std::move(change), *field.Numbers, text, clamp);
    case EditRule::UnitType:
        return UnitTypeValue(std::move(change), text);
    case EditRule::ShipType:
        return ShipTypeValue(std::move(change), text);
    case EditRule::Name:
        return NameValue(std::move(change), text);
    }
    return change;
}

QString NotSettable(const QString& place) {
    return QStringLiteral("%1 は変更できません。変更できる項目: %2").arg(place, SettableFields());
}

// A name of one view of a record: renamed through the editor's own rename,
// which fits the text and gives the other view of a shared record the same
// name; or given its bytes exactly, in both views.
std::optional<QString> PutName(SaveData& data, const Change& change, int i) {
    const SaveField& field = *change.Field->Field;
    // Exact bytes bypass the rename, so the copy to the other view has to be made here. For
    // platoon 63, k is 3 and both Platoon.Name[63] and Fleet.Name[3] get the name; a record in one
    // view alone is covered by the first assignment.
    if (change.NameBytes) {
        const Name18 name = Name18::FromBytes(change.NameBytes->data());
        field.NameAt(data, i) = name;
        if (const std::optional<int> k = SharedRecord(field.Table, i)) {
            data.Platoon.Name[static_cast<std::size_t>(kFirstSharedPlatoon + *k)] = name;
            data.Fleet.Name[static_cast<std::size_t>(*k)] = name;
        }
        return std::nullopt;
    }
    // A name field outside the platoon table is taken to be a fleet's, so a further table with
    // names would need its own branch.
    const std::vector<char32_t> bad = field.Table == SaveTable::Platoon
                                          ? RenamePlatoon(data, i, change.Name)
                                          : RenameFleet(data, i, change.Name);
    if (!bad.empty()) {
        return UnencodableMessage(PlaceOf(field, i), bad);
    }
    return std::nullopt;
}

} // namespace

// The index must not be negative: the fleet branch tests the upper bound alone. Platoon 63 and
// fleet 3 both give 3, which lets callers use the result as one key for the record.
std::optional<int> SharedRecord(SaveTable table, int i) {
    if (table == SaveTable::Platoon && i >= kFirstSharedPlatoon &&
        i < kFirstSharedPlatoon + kSharedRecordCount) {
        return i - kFirstSharedPlatoon;
    }
    if (table == SaveTable::Fleet && i < kSharedRecordCount) {
        return i;
    }
    return std::nullopt;
}

QString SharedNamesDifferMessage(int fleet) {
    return QStringLiteral("Platoon[%1].Name と Fleet[%2].Name はファイルの同じ名前です。"
                          "違う名前は付けられません")
        .arg(kFirstSharedPlatoon + fleet)
        .arg(fleet);
}

bool LooksLikeAssignment(const QString& text) {
    const qsizetype equals = text.indexOf(u'=');
    if (equals < 0) {
        return false;
    }
    // Looking no further than the first "=" keeps Ms[5].Ap=a/b an assignment, whatever its value
    // holds, while ./a=b is a file.
    const QStringView before = QStringView(text).left(equals);
#ifdef Q_OS_WIN
    if (before.contains(u'\\')) {
        return false;
    }
#endif
    return !before.contains(u'/');
}

QString PlaceOf(const SaveField& field, int index) {
    return Place(field, QString::number(index));
}

QString SettableFields() {
    // Built from the same list that ParseAssignment searches, so a field added there shows up in
    // the refusal messages as well, with a literal i as index.
    QStringList places;
    for (const EditableField& field : EditableFields()) {
        places << Place(*field.Field, QStringLiteral("i"));
    }
    return places.join(QStringLiteral(", "));
}

Checked ParseAssignment(const QString& text, bool clamp) {
    const QRegularExpressionMatch match = AssignmentPattern().match(text);
    if (!match.hasMatch()) {
        return QStringLiteral("%1 は代入の形（TABLE[INDEX].FIELD=VALUE、ItemCounts[INDEX]=VALUE。"
                              "例: Ms[5].Ap=9999、Ms[*].Exp=1999）ではありません。"
                              "名前に「=」のあるファイルは ./ を付けて指定してください")
            .arg(Quoted(text));
    }
    const QString word = match.captured(1);
    const QString index = match.captured(2);
    const QString fieldName = match.captured(3);
    // The place exactly as typed, for messages. In Ms[5].Ap=9999 the value starts at 9 and the "="
    // is at 8, so the first 8 characters are kept.
    const QString given = text.left(match.capturedStart(4) - 1);
    const auto table = std::find_if(std::begin(kTableWords), std::end(kTableWords),
                                    [&](const TableWord& t) { return t.Word == word; });
    // The field part must be absent for ItemCounts and present for the other tables:
    // ItemCounts[2].Ap=1 and Ms[5]=1 both end here.
    if (table == std::end(kTableWords) ||
        (table->Table == SaveTable::Items) != fieldName.isEmpty()) {
        return NotSettable(given);
    }
    const QString name = table->Table == SaveTable::Items ? QString(table->Word) : fieldName;
    const EditableField* editable = nullptr;
    // The address of an entry is kept in the Change, so the entries of EditableFields must live as
    // long as the changes do.
    for (const EditableField& field : EditableFields()) {
        if (field.Field->Table == table->Table && NameOf(*field.Field) == name) {
            editable = &field;
        }
    }
    if (editable == nullptr) {
        return NotSettable(given);
    }
    Change change;
    change.Field = editable;
    change.Place = given;
    change.EveryRecord = index == u"*";
    if (!change.EveryRecord) {
        bool ok = false;
        change.Index = index.toInt(&ok);
        // Digits too many for an int make toInt fail and get the same message as an index past the
        // last record. The pattern lets no sign through, so a lower bound needs no test.
        if (!ok || change.Index >= editable->Field->Count) {
            return QStringLiteral("%1: 番号 %2 はありません（0〜%3）")
                .arg(given, index)
                .arg(editable->Field->Count - 1);
        }
    }
    return ValueOf(std::move(change), match.captured(4), clamp);
}

// The index is not checked against the field's count here, so the caller must pass one that
// exists. A type may come as a string, holding its name or its code in digits; a number field
// takes no string and a name takes no number.
Checked ChangeTo(const EditableField& field, int index, const QJsonValue& value, bool clamp) {
    Change change;
    change.Field = &field;
    change.Index = index;
    change.Place = PlaceOf(*field.Field, index);
    QString text;
    if (value.isString() && field.Rule != EditRule::Number) {
        text = value.toString();
    } else if (value.isDouble() && field.Rule != EditRule::Name) {
        // A number far outside every range is named as JSON writes it
        // (1e+308), not in its hundreds of digits.
        const double number = value.toDouble();
        // Whole numbers must become plain digits, or CodeText would not read them as codes: 12.0
        // gives "12". The comparison fails for 1.5, which goes on as "1.500000" to the checks that
        // set's text passes through.
        text = number == static_cast<double>(value.toInteger()) ? QString::number(value.toInteger())
               : std::abs(number) < 1e6
                   ? QString::number(number, 'f', 6)
                   : QString::number(number, 'e', QLocale::FloatingPointShortest);
    } else {
        return QStringLiteral("%1: %2が必要です")
            .arg(change.Place,
                 field.Rule == EditRule::Name ? QStringLiteral("文字列") : QStringLiteral("数値"));
    }
    return ValueOf(std::move(change), text, clamp);
}

QStringList MakeChanges(SaveData& data, const std::vector<Change>& changes) {
    QStringList refusals;
    // The name each view last gave to a shared record, by the fleet's index.
    std::map<int, std::pair<SaveTable, Name18>> sharedNames;
    for (const Change& change : changes) {
        const SaveField& field = *change.Field->Field;
        // The other tables are not refused here, so a record of theirs named by its index is
        // written even when it holds nothing.
        if (!change.EveryRecord && !HoldsRecord(field.Table, data, change.Index) &&
            (field.Table == SaveTable::Ms || field.Table == SaveTable::Battleship)) {
            refusals << QStringLiteral(
                            "%1: 空きの%2には書き込めません（エディターも書き込みません）")
                            .arg(change.Place, field.Table == SaveTable::Ms
                                                   ? QStringLiteral("ＭＳ")
                                                   : QStringLiteral("戦艦"));
            continue;
        }
        // One loop serves both forms: a single index runs once, [*] runs over the field's whole
        // count. If all records are empty, [*] changes nothing and is not refused.
        for (int i = change.EveryRecord ? 0 : change.Index;
             i < (change.EveryRecord ? field.Count : change.Index + 1); ++i) {
            if (change.EveryRecord && !HoldsRecord(field.Table, data, i)) {
                continue; // an empty slot, as the editors pass it over
            }
            if (!field.IsName()) {
                field.Set(data, i, change.Number);
                continue;
            }
            if (const std::optional<QString> refused = PutName(data, change, i)) {
                refusals << *refused;
                continue;
            }
            const std::optional<int> k = SharedRecord(field.Table, i);
            if (!k) {
                continue;
            }
            // Read back after the write, so the names compared are the stored ones. Two texts that
            // end up as the same stored name do not clash.
            const Name18& now = field.GetName(data, i);
            const auto [entry, first] = sharedNames.try_emplace(*k, field.Table, now);
            // A clash needs two views and two names: Platoon[63].Name=A followed by
            // Fleet[3].Name=B is refused, but a second name through the same view just replaces
            // the first. The map holds copies, since the earlier name is already overwritten in
            // data by now.
            if (!first && entry->second.first != field.Table && !(entry->second.second == now)) {
                refusals << SharedNamesDifferMessage(*k);
            }
            // Updated after a clash too, so the next change is compared with what the record holds
            // at that point.
            entry->second = {field.Table, now};
        }
    }
    // One shared record can clash several times, and one empty slot can be named repeatedly; each
    // message is reported once.
    refusals.removeDuplicates();
    return refusals;
}

} // namespace FieldEdits
