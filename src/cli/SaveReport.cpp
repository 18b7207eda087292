#include "cli/SaveReport.h"

#include "catalogues/ScenarioCatalogue.h"
#include "catalogues/ShipTypeCatalogue.h"
#include "catalogues/StatusWords.h"
#include "catalogues/UnitTypeCatalogue.h"
#include "files/BinaryFile.h"
#include "files/RollbackRecord.h"
#include "files/SaveError.h"
#include "format/SaveComparison.h"
#include "format/SaveFields.h"

#include <QJsonValue>
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

using namespace SaveLayout;

namespace SaveReport {

namespace {

// One field of a record as the reports show it, named as in SaveData.
struct Field {
    QString Name;
    QJsonValue Value;
};
using Row = std::vector<Field>;

const QString kName = QStringLiteral("Name");
const QString kNameBytes = QStringLiteral("NameBytes");

QString Hex(const std::array<std::uint8_t, kNameSize>& bytes) {
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(kNameSize))
            .toHex());
}

// The names of the fields as the reports show them, one string each, made
// once.
const QString& ShownName(const SaveField& field) {
    static const std::vector<QString> names = [] {
        std::vector<QString> out;
        for (const SaveField& f : SaveFields()) {
            out.push_back(
                QString::fromLatin1(f.Name.data(), static_cast<qsizetype>(f.Name.size())));
        }
        return out;
    }();
    return names[static_cast<std::size_t>(&field - SaveFields().data())];
}

// Record i of a table: its fields in file order, a name as its text and its
// bytes.
Row RowOf(const SaveData& s, SaveTable table, int i) {
    Row row;
    for (const SaveField& field : SaveFields()) {
        if (field.Table != table) {
            continue;
        }
        if (field.IsName()) {
            const Name18& name = field.GetName(s, i);
            row.push_back({kName, name.Text()});
            row.push_back({kNameBytes, Hex(name.Stored)});
        } else {
            row.push_back({ShownName(field), field.Get(s, i)});
        }
    }
    return row;
}

Row HeaderRow(const SaveData& s) {
    return RowOf(s, SaveTable::Header, 0);
}

// The catalogue names that the dump shows beside a record's codes.
void MsNames(const SaveData& s, int i, Row& record) {
    if (const UnitTypeEntry* type = UnitTypeByCode(s.Ms.UnitType[i])) {
        record.push_back({QStringLiteral("UnitTypeName"), type->Name.toString()});
    }
}

void BattleshipNames(const SaveData& s, int i, Row& record) {
    if (const auto type = ShipTypeByCode(s.Battleship.ShipType[i])) {
        record.push_back({QStringLiteral("ShipTypeName"), type->toString()});
    }
}

void NoNames(const SaveData&, int, Row&) {}

struct TableView {
    const char* Key;  // JSON key of the dump
    const char* Name; // table word of --table, check and diff
    int Count;
    SaveTable Table;
    void (*AddNames)(const SaveData&, int, Row&);
};

const std::array<TableView, 4> kTables = {{
    {"Ms", "ms", kMsCount, SaveTable::Ms, MsNames},
    {"Battleship", "battleship", kBattleshipCount, SaveTable::Battleship, BattleshipNames},
    {"Platoon", "platoon", kPlatoonCount, SaveTable::Platoon, NoNames},
    {"Fleet", "fleet", kFleetCount, SaveTable::Fleet, NoNames},
}};

// The word of a table in the lines of check and diff.
const char* TableWord(SaveTable table) {
    switch (table) {
    case SaveTable::Header:
        return "header";
    case SaveTable::Items:
        return "items";
    default:
        break;
    }
    const auto view = std::find_if(kTables.begin(), kTables.end(),
                                   [table](const TableView& v) { return v.Table == table; });
    return view->Name;
}

// The dump's JSON text is laid out exactly as QJsonDocument::Indented lays
// it out (an object's members sorted by key, one value a line, four spaces a
// level), but written straight from the rows: building a QJsonObject first
// took nine tenths of a dump's time.

void PutIndent(QByteArray& json, int level) {
    static constexpr char kSpaces[] = "            "; // the deepest level, 3
    json.append(kSpaces, 4 * level);
}

void PutString(QByteArray& json, QStringView text) {
    static constexpr char kHex[] = "0123456789abcdef";
    json += '"';
    qsizetype plain = 0; // first character not yet written
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x20 && c != u'"' && c != u'\\') {
            continue;
        }
        json += text.mid(plain, i - plain).toUtf8();
        plain = i + 1;
        json += '\\';
        switch (c) {
        case u'"':
        case u'\\':
            json += static_cast<char>(c);
            break;
        case u'\b':
            json += 'b';
            break;
        case u'\f':
            json += 'f';
            break;
        case u'\n':
            json += 'n';
            break;
        case u'\r':
            json += 'r';
            break;
        case u'\t':
            json += 't';
            break;
        default:
            json += "u00";
            json += kHex[c >> 4];
            json += kHex[c & 0xF];
        }
    }
    json += text.mid(plain).toUtf8();
    json += '"';
}

// An array of count elements at this level; put writes element i.
template <typename PutElement>
void PutArray(QByteArray& json, int count, int level, const PutElement& put) {
    json += "[\n";
    for (int i = 0; i < count; ++i) {
        PutIndent(json, level + 1);
        put(i);
        json += i + 1 < count ? ",\n" : "\n";
    }
    PutIndent(json, level);
    json += ']';
}

// An object at this level with the row's fields as members.
void PutObject(QByteArray& json, Row row, int level) {
    std::sort(row.begin(), row.end(),
              [](const Field& a, const Field& b) { return a.Name < b.Name; });
    json += "{\n";
    for (std::size_t f = 0; f < row.size(); ++f) {
        PutIndent(json, level + 1);
        PutString(json, row[f].Name);
        json += ": ";
        if (row[f].Value.isString()) {
            PutString(json, row[f].Value.toString());
        } else {
            json += QByteArray::number(row[f].Value.toInteger());
        }
        json += f + 1 < row.size() ? ",\n" : "\n";
    }
    PutIndent(json, level);
    json += '}';
}

// The header as the dump shows it.
Row DumpHeaderRow(const SaveData& s) {
    Row header = HeaderRow(s);
    if (const ScenarioEntry* scenario = ScenarioByCode(s.ScenarioCode)) {
        header.push_back({QStringLiteral("ScenarioTitle"), scenario->Title.toString()});
    }
    return header;
}

// One record of a table as the dump shows it.
Row DumpRow(const SaveData& s, const TableView& table, int i) {
    Row record = RowOf(s, table.Table, i);
    record.push_back({QStringLiteral("Index"), i});
    table.AddNames(s, i, record);
    return record;
}

// A name in double quotes, with quotes, backslashes and control characters
// escaped, so that its trailing spaces show.
QString Quoted(const QString& text) {
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c == u'"' || c == u'\\') {
            out += u'\\';
            out += c;
        } else if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    return out + u'"';
}

// A line of the diff: the table and record (index -1: "-"), the field, its
// values in A and in B.
QString DiffLine(const char* table, int index, const QString& field, const QString& a,
                 const QString& b) {
    const QString where = index < 0 ? QStringLiteral("-") : Decimal(index);
    return QLatin1String(table) + u' ' + where + u' ' + field + QLatin1String(": ") + a +
           QLatin1String(" -> ") + b;
}

// The line of a field that differs: a name whose text differs as its
// quoted texts, one whose texts are equal as its bytes; the header's one
// record shows as "-".
QString DiffLine(const FieldDifference& d, const SaveData& a, const SaveData& b) {
    const SaveField& field = *d.Field;
    const char* word = TableWord(field.Table);
    const int shownIndex = field.Table == SaveTable::Header ? -1 : d.Index;
    if (!field.IsName()) {
        return DiffLine(word, shownIndex, ShownName(field), Decimal(field.Get(a, d.Index)),
                        Decimal(field.Get(b, d.Index)));
    }
    const Name18& nameA = field.GetName(a, d.Index);
    const Name18& nameB = field.GetName(b, d.Index);
    return d.NameBytesOnly
               ? DiffLine(word, shownIndex, kNameBytes, Hex(nameA.Stored), Hex(nameB.Stored))
               : DiffLine(word, shownIndex, kName, Quoted(nameA.Text()), Quoted(nameB.Text()));
}

QString Finding(const char* table, const QString& index, const QString& field, const QString& value,
                const QString& reason) {
    return QStringLiteral("%1 %2 %3 %4: %5").arg(QLatin1String(table), index, field, value, reason);
}

QString Finding(const char* table, int index, const QString& field, int value,
                const QString& reason) {
    return Finding(table, QString::number(index), field, QString::number(value), reason);
}

// Checks an index field that either names a record of a table of count
// entries or holds the empty marker 255.
void CheckIndex(const char* table, int index, const QString& field, std::uint8_t value, int count,
                const QString& reason, QStringList& findings) {
    if (value != kEmptySlot && value >= count) {
        findings << Finding(table, index, field, value, reason);
    }
}

void CheckName(const char* table, int index, const Name18& name, QStringList& findings) {
    if (!name.DecodesCleanly()) {
        findings << Finding(table, QString::number(index), kName, Hex(name.Stored),
                            QStringLiteral("bytes that are not code page 932 text"));
    }
}

int Failed(TextOutput& out, TextOutput& err, const QString& message) {
    Say(out, err, message);
    return kFailed;
}

// Refuses a file too short to hold every field of the save, in the editor's
// words.
void CheckLength(const InputFile& file) {
    if (file.Size() < static_cast<qint64>(kMinFileSize)) {
        throw SaveFileError(TooShortForSaveMessage(file.Shown(), file.Size()));
    }
}

// Reads the fields of a save the way the editor does: the layout's bytes, in
// one read, into image (kMinFileSize bytes or more).
SaveData ReadFields(InputFile& file, std::vector<char>& image) {
    CheckLength(file);
    file.Read(0, image.data(), static_cast<qint64>(kMinFileSize));
    SaveData save;
    ParseSaveImage(reinterpret_cast<const std::uint8_t*>(image.data()), save);
    return save;
}

SaveData ReadFields(InputFile& file) {
    std::vector<char> image(kMinFileSize);
    return ReadFields(file, image);
}

// The editor's rollback record of a write into the save that was cut off:
// the editor's next load of the save puts the file back. Left as it is.
QStringList PendingRecordFindings(const RecordFinding& record) {
    if (record.Pending) {
        return {QStringLiteral("rollback record pending: %1 (a write by the editor was cut off; "
                               "the editor puts the file back when it next loads it)")
                    .arg(ShownPath(*record.Pending))};
    }
    return {};
}

} // namespace

QString UnknownTableMessage(const QString& table) {
    return QStringLiteral("--table の表「%1」はありません（%2 のどれかです）")
        .arg(table, TableNames().join(QStringLiteral(", ")));
}

QStringList TableNames() {
    QStringList names;
    for (const TableView& table : kTables) {
        names << QLatin1String(table.Name);
    }
    return names;
}

QByteArray DumpJson(const SaveData& save, const QString& table) {
    // The top-level members, each with the writer of its value.
    struct Member {
        QString Key;
        std::function<void(QByteArray&)> Put;
    };
    std::vector<Member> members;
    if (table.isEmpty()) {
        members.push_back({QStringLiteral("header"),
                           [&save](QByteArray& json) { PutObject(json, DumpHeaderRow(save), 1); }});
        members.push_back({QStringLiteral("ItemCounts"), [&save](QByteArray& json) {
                               PutArray(json, kItemCountCount, 1, [&](int i) {
                                   json += QByteArray::number(save.ItemCounts[i]);
                               });
                           }});
    }
    for (const TableView& view : kTables) {
        if (table.isEmpty() || table == QLatin1String(view.Name)) {
            members.push_back({QLatin1String(view.Key), [&save, &view](QByteArray& json) {
                                   PutArray(json, view.Count, 1, [&](int i) {
                                       PutObject(json, DumpRow(save, view, i), 2);
                                   });
                               }});
        }
    }
    std::sort(members.begin(), members.end(),
              [](const Member& a, const Member& b) { return a.Key < b.Key; });
    QByteArray json;
    json.reserve(128 * 1024); // more than a whole dump of the demo save
    json += "{\n";
    for (std::size_t m = 0; m < members.size(); ++m) {
        PutIndent(json, 1);
        PutString(json, members[m].Key);
        json += ": ";
        members[m].Put(json);
        json += m + 1 < members.size() ? ",\n" : "\n";
    }
    json += "}\n";
    return json;
}

QStringList CheckFindings(const SaveData& save) {
    QStringList findings;
    if (ScenarioByCode(save.ScenarioCode) == nullptr) {
        findings << Finding("header", QStringLiteral("-"), QStringLiteral("ScenarioCode"),
                            QString::number(save.ScenarioCode),
                            QStringLiteral("no scenario has this code"));
    }
    for (int i = 0; i < kMsCount; ++i) {
        const std::uint8_t type = save.Ms.UnitType[i];
        if (type != kEmptySlot && UnitTypeByCode(type) == nullptr) {
            findings << Finding("ms", i, QStringLiteral("UnitType"), type,
                                QStringLiteral("no unit type has this code"));
        }
    }
    for (int i = 0; i < kBattleshipCount; ++i) {
        const std::uint8_t type = save.Battleship.ShipType[i];
        if (type != kEmptySlot && !ShipTypeByCode(type)) {
            findings << Finding("battleship", i, QStringLiteral("ShipType"), type,
                                QStringLiteral("no ship type has this code"));
        }
    }
    const QString notShip =
        QStringLiteral("not a battleship index (0..%1) nor 255").arg(kBattleshipCount - 1);
    const QString notMs = QStringLiteral("not an MS index (0..%1) nor 255").arg(kMsCount - 1);
    const QString notPlatoon =
        QStringLiteral("not a platoon index (0..%1) nor 255").arg(kPlatoonCount - 1);
    const auto& p = save.Platoon;
    for (int i = 0; i < kPlatoonCount; ++i) {
        if (p.HomeShip[i] == kEmptySlot) {
            continue; // an empty platoon slot: the game does not look at the rest
        }
        CheckIndex("platoon", i, QStringLiteral("HomeShip"), p.HomeShip[i], kBattleshipCount,
                   notShip, findings);
        CheckIndex("platoon", i, QStringLiteral("BoardedShip"), p.BoardedShip[i], kBattleshipCount,
                   notShip, findings);
        CheckIndex("platoon", i, QStringLiteral("Ms1"), p.Ms1[i], kMsCount, notMs, findings);
        CheckIndex("platoon", i, QStringLiteral("Ms2"), p.Ms2[i], kMsCount, notMs, findings);
        CheckIndex("platoon", i, QStringLiteral("Ms3"), p.Ms3[i], kMsCount, notMs, findings);
        CheckName("platoon", i, p.Name[i], findings);
    }
    const auto& f = save.Fleet;
    for (int k = 0; k < kFleetCount; ++k) {
        if (f.ShipNo[k] == kNoFleet) {
            continue; // an empty fleet slot
        }
        CheckIndex("fleet", k, QStringLiteral("Platoon1"), f.Platoon1[k], kPlatoonCount, notPlatoon,
                   findings);
        CheckIndex("fleet", k, QStringLiteral("Platoon2"), f.Platoon2[k], kPlatoonCount, notPlatoon,
                   findings);
        CheckIndex("fleet", k, QStringLiteral("Platoon3"), f.Platoon3[k], kPlatoonCount, notPlatoon,
                   findings);
        CheckName("fleet", k, f.Name[k], findings);
    }
    return findings;
}

QStringList FieldDiffLines(const SaveData& a, const SaveData& b) {
    QStringList lines;
    for (const FieldDifference& d : FieldDifferences(a, b)) {
        lines << DiffLine(d, a, b);
    }
    return lines;
}

namespace {

// Writes the runs of bytes outside the fields that differ in the part the two
// files have in common, reading them piece by piece into pieceA and pieceB.
// Returns whether there was one.
bool WriteStrayRuns(InputFile& a, InputFile& b, std::vector<char>& pieceA,
                    std::vector<char>& pieceB, TextOutput& out) {
    bool any = false;
    ForEachStrayRun(
        std::min(a.Size(), b.Size()), pieceA, pieceB,
        [&](qint64 offset, qint64 count) {
            a.Read(offset, pieceA.data(), count);
            b.Read(offset, pieceB.data(), count);
        },
        [&](const ByteSpan& run) {
            any = true;
            out << "bytes " << run.Begin << ".." << run.End - 1 << " differ\n";
        });
    return any;
}

// The worse of two exit statuses.
int Worse(int a, int b) {
    return std::max(a, b);
}

// Ends an unreadable file's report: its message on err, after what out holds
// so far, so that both read in order on a terminal.
int Failed(TextOutput& out, TextOutput& err, const SaveFileError& error) {
    return Failed(out, err, error.Message);
}

int DumpOne(const FileName& name, const QString& table, TextOutput& out, TextOutput& err) {
    try {
        InputFile file(name);
        out << DumpJson(ReadFields(file), table);
        return kNothingFound;
    } catch (const SaveFileError& error) {
        return Failed(out, err, error);
    }
}

int CheckOne(const FileName& name, const QString& prefix, TextOutput& out, TextOutput& err) {
    try {
        InputFile file(name);
        const RecordFinding record = FindRollbackRecord(name.Shown);
        const QStringList findings =
            PendingRecordFindings(record) + CheckFindings(ReadFields(file));
        for (const QString& line : findings) {
            out << prefix << line << '\n';
        }
        if (record.FolderUnreadable) {
            // Whether a write was cut off is not known: the fields' findings
            // stand, and the folder's error fails the check.
            return Failed(out, err, SaveFileError(*record.FolderUnreadable));
        }
        return findings.isEmpty() ? kNothingFound : kFound;
    } catch (const SaveFileError& error) {
        return Failed(out, err, error);
    }
}

// Whether writing the report has failed already, so that the files left are
// not read for nothing.
bool OutputFailed(const TextOutput& out) {
    return !out.Ok();
}

} // namespace

int Dump(const std::vector<FileName>& files, const QString& table, TextOutput& out,
         TextOutput& err) {
    if (!table.isEmpty() && !TableNames().contains(table)) {
        return Failed(out, err, UnknownTableMessage(table));
    }
    int status = kNothingFound;
    for (const FileName& name : files) {
        status = Worse(status, DumpOne(name, table, out, err));
        if (OutputFailed(out)) {
            break;
        }
    }
    out.Flush();
    return status;
}

int Check(const std::vector<FileName>& files, TextOutput& out, TextOutput& err) {
    int status = kNothingFound;
    for (const FileName& name : files) {
        const QString prefix = files.size() > 1 ? name.Shown + QStringLiteral(": ") : QString();
        status = Worse(status, CheckOne(name, prefix, out, err));
        if (OutputFailed(out)) {
            break;
        }
    }
    out.Flush();
    return status;
}

int Diff(const FileName& nameA, const FileName& nameB, TextOutput& out, TextOutput& err) {
    try {
        // The layout of each file is read into the buffer of its pieces.
        static_assert(kDiffPieceSize >= static_cast<qint64>(kMinFileSize));
        std::vector<char> pieceA(static_cast<std::size_t>(kDiffPieceSize));
        std::vector<char> pieceB(pieceA.size());
        InputFile a(nameA);
        const SaveData fieldsA = ReadFields(a, pieceA);
        InputFile b(nameB);
        const SaveData fieldsB = ReadFields(b, pieceB);
        const QStringList lines = FieldDiffLines(fieldsA, fieldsB);
        for (const QString& line : lines) {
            out << line << '\n';
        }
        const bool strayBytes = WriteStrayRuns(a, b, pieceA, pieceB, out);
        const bool lengths = a.Size() != b.Size();
        if (lengths) {
            out << "length " << a.Size() << " -> " << b.Size() << '\n';
        }
        out.Flush();
        return lines.isEmpty() && !strayBytes && !lengths ? kNothingFound : kFound;
    } catch (const SaveFileError& error) {
        return Failed(out, err, error);
    }
}

} // namespace SaveReport
