#include "SaveReport.h"

#include "BinaryFile.h"
#include "RollbackRecord.h"
#include "SaveError.h"
#include "ScenarioCatalogue.h"
#include "ShipTypeCatalogue.h"
#include "UnitTypeCatalogue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <algorithm>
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

Row HeaderRow(const SaveData& s) {
    return {{QStringLiteral("ScenarioCode"), s.ScenarioCode},
            {QStringLiteral("TurnsElapsed"), s.TurnsElapsed},
            {QStringLiteral("Year"), s.Year},
            {QStringLiteral("Month"), s.Month},
            {QStringLiteral("Day"), s.Day},
            {QStringLiteral("Score"), s.Score}};
}

Row MsRow(const SaveData& s, int i) {
    return {{QStringLiteral("PlatoonNo"), s.Ms.PlatoonNo[i]},
            {QStringLiteral("RegNo"), s.Ms.RegNo[i]},
            {QStringLiteral("UnitType"), s.Ms.UnitType[i]},
            {QStringLiteral("Ap"), s.Ms.Ap[i]},
            {QStringLiteral("Exp"), s.Ms.Exp[i]}};
}

Row BattleshipRow(const SaveData& s, int i) {
    return {{QStringLiteral("RegNo"), s.Battleship.RegNo[i]},
            {QStringLiteral("ShipType"), s.Battleship.ShipType[i]},
            {QStringLiteral("Ap"), s.Battleship.Ap[i]},
            {QStringLiteral("Exp"), s.Battleship.Exp[i]}};
}

Row PlatoonRow(const SaveData& s, int i) {
    const auto& p = s.Platoon;
    return {{QStringLiteral("PlatoonNo"), p.PlatoonNo[i]},
            {QStringLiteral("X"), p.X[i]},
            {QStringLiteral("Y"), p.Y[i]},
            {QStringLiteral("BoardedShip"), p.BoardedShip[i]},
            {QStringLiteral("HomeShip"), p.HomeShip[i]},
            {QStringLiteral("Ms1"), p.Ms1[i]},
            {QStringLiteral("Ms2"), p.Ms2[i]},
            {QStringLiteral("Ms3"), p.Ms3[i]},
            {QStringLiteral("Status"), p.Status[i]},
            {kName, p.Name[i].Text},
            {kNameBytes, Hex(p.Name[i].Stored)}};
}

Row FleetRow(const SaveData& s, int k) {
    const auto& f = s.Fleet;
    return {{QStringLiteral("ShipNo"), f.ShipNo[k]},
            {QStringLiteral("X"), f.X[k]},
            {QStringLiteral("Y"), f.Y[k]},
            {QStringLiteral("Platoon1"), f.Platoon1[k]},
            {QStringLiteral("Platoon2"), f.Platoon2[k]},
            {QStringLiteral("Platoon3"), f.Platoon3[k]},
            {QStringLiteral("Status"), f.Status[k]},
            {kName, f.Name[k].Text},
            {kNameBytes, Hex(f.Name[k].Stored)}};
}

// The catalogue names that the dump shows beside a record's codes.
void MsNames(const SaveData& s, int i, QJsonObject& record) {
    if (const UnitTypeEntry* type = UnitTypeByCode(s.Ms.UnitType[i])) {
        record[QStringLiteral("UnitTypeName")] = type->Name.toString();
    }
}

void BattleshipNames(const SaveData& s, int i, QJsonObject& record) {
    if (const auto type = ShipTypeByCode(s.Battleship.ShipType[i])) {
        record[QStringLiteral("ShipTypeName")] = type->toString();
    }
}

void NoNames(const SaveData&, int, QJsonObject&) {}

struct TableView {
    const char* Key;  // JSON key of the dump
    const char* Name; // table word of --table, check and diff
    int Count;
    Row (*RowAt)(const SaveData&, int);
    void (*AddNames)(const SaveData&, int, QJsonObject&);
};

const std::array<TableView, 4> kTables = {{
    {"Ms", "ms", kMsCount, MsRow, MsNames},
    {"Battleship", "battleship", kBattleshipCount, BattleshipRow, BattleshipNames},
    {"Platoon", "platoon", kPlatoonCount, PlatoonRow, NoNames},
    {"Fleet", "fleet", kFleetCount, FleetRow, NoNames},
}};

QJsonArray TableJson(const SaveData& s, const TableView& table) {
    QJsonArray records;
    for (int i = 0; i < table.Count; ++i) {
        QJsonObject record;
        record[QStringLiteral("Index")] = i;
        for (const Field& field : table.RowAt(s, i)) {
            record[field.Name] = field.Value;
        }
        table.AddNames(s, i, record);
        records.append(record);
    }
    return records;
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

QString Shown(const Field& field) {
    if (field.Name == kName) {
        return Quoted(field.Value.toString());
    }
    if (field.Value.isString()) {
        return field.Value.toString();
    }
    return QString::number(field.Value.toInteger());
}

// Lines for the fields of one record that differ. A name whose text differs
// is shown as text; its bytes are shown only when the texts are equal.
void DiffRows(const QString& where, const Row& a, const Row& b, QStringList& lines) {
    bool nameDiffers = false;
    for (std::size_t f = 0; f < a.size(); ++f) {
        if (a[f].Value == b[f].Value) {
            continue;
        }
        if (a[f].Name == kName) {
            nameDiffers = true;
        } else if (a[f].Name == kNameBytes && nameDiffers) {
            continue;
        }
        lines << QStringLiteral("%1 %2: %3 -> %4").arg(where, a[f].Name, Shown(a[f]), Shown(b[f]));
    }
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

int Failed(QTextStream& err, const QString& message) {
    err << "vormel-save: " << message << Qt::endl;
    return kFailed;
}

// Reads the save at path the way the editor does, but leaves a pending
// rollback record and the file as they are: this tool never writes.
SaveData ReadFields(const QString& path) {
    LoadedSave = SaveData{};
    LoadedSave.SavePath = path;
    ReadSave(PendingRecord::Leave);
    return LoadedSave;
}

// The editor's rollback record of a write into the save that was cut off:
// the editor's next load of the save puts the file back. Left as it is.
QStringList PendingRecordFindings(const QString& path) {
    if (const std::optional<QString> record = PendingRollbackRecord(path)) {
        return {QStringLiteral("rollback record pending: %1 (a write by the editor was cut off; "
                               "the editor puts the file back when it next loads it)")
                    .arg(ShownPath(*record))};
    }
    return {};
}

QByteArray ReadBytes(const QString& path) {
    BinaryFile file(path, BinaryFile::Mode::Read);
    return file.Read(0, file.Size());
}

// Marks every byte that a field of the layout covers.
std::vector<bool> FieldBytes() {
    std::vector<bool> mask(kMinFileSize, false);
    const auto mark = [&mask](std::size_t offset, std::size_t size) {
        std::fill_n(mask.begin() + static_cast<std::ptrdiff_t>(offset), size, true);
    };
    mark(kScenarioCode, 1);
    mark(kTurnsElapsed, 1);
    mark(kYear, 1);
    mark(kMonth, 1);
    mark(kDay, 1);
    mark(kScore, 2);
    mark(kItemCountsOffset, 2 * kItemCountCount);
    for (int i = 0; i < kMsCount; ++i) {
        mark(MsField(i, kMsPlatoonNo), 1);
        mark(MsField(i, kMsRegNo), 1);
        mark(MsField(i, kMsUnitType), 1);
        mark(MsField(i, kMsAp), 2);
        mark(MsField(i, kMsExp), 2);
    }
    for (int i = 0; i < kBattleshipCount; ++i) {
        mark(BattleshipField(i, kBattleshipRegNo), 1);
        mark(BattleshipField(i, kBattleshipShipType), 1);
        mark(BattleshipField(i, kBattleshipAp), 2);
        mark(BattleshipField(i, kBattleshipExp), 2);
    }
    for (int i = 0; i < kPlatoonCount; ++i) {
        mark(PlatoonField(i, kPlatoonPlatoonNo), 1);
        mark(PlatoonField(i, kPlatoonX), 2);
        mark(PlatoonField(i, kPlatoonY), 2);
        mark(PlatoonField(i, kPlatoonBoardedShip), 1);
        mark(PlatoonField(i, kPlatoonHomeShip), 1);
        mark(PlatoonField(i, kPlatoonMs1), 3); // Ms1, Ms2, Ms3
        mark(PlatoonField(i, kPlatoonStatus), 2);
        mark(PlatoonField(i, kPlatoonName), kNameSize);
    }
    for (int k = 0; k < kFleetCount; ++k) {
        mark(FleetField(k, kFleetShipNo), 2);
        mark(FleetField(k, kFleetX), 2);
        mark(FleetField(k, kFleetY), 2);
        mark(FleetField(k, kFleetPlatoon1), 3); // Platoon1, Platoon2, Platoon3
        mark(FleetField(k, kFleetStatus), 2);
        mark(FleetField(k, kFleetName), kNameSize);
    }
    return mask;
}

} // namespace

QStringList TableNames() {
    QStringList names;
    for (const TableView& table : kTables) {
        names << QLatin1String(table.Name);
    }
    return names;
}

QJsonObject DumpJson(const SaveData& save, const QString& table) {
    QJsonObject dump;
    if (table.isEmpty()) {
        QJsonObject header;
        for (const Field& field : HeaderRow(save)) {
            header[field.Name] = field.Value;
        }
        if (const ScenarioEntry* scenario = ScenarioByCode(save.ScenarioCode)) {
            header[QStringLiteral("ScenarioTitle")] = scenario->Title.toString();
        }
        dump[QStringLiteral("header")] = header;
        QJsonArray items;
        for (const std::int16_t count : save.ItemCounts) {
            items.append(count);
        }
        dump[QStringLiteral("ItemCounts")] = items;
    }
    for (const TableView& view : kTables) {
        if (table.isEmpty() || table == QLatin1String(view.Name)) {
            dump[QLatin1String(view.Key)] = TableJson(save, view);
        }
    }
    return dump;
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

bool IsFieldByte(std::size_t offset) {
    static const std::vector<bool> mask = FieldBytes();
    return offset < mask.size() && mask[offset];
}

QStringList DiffLines(const SaveData& a, const QByteArray& bytesA, const SaveData& b,
                      const QByteArray& bytesB) {
    QStringList lines;
    DiffRows(QStringLiteral("header -"), HeaderRow(a), HeaderRow(b), lines);
    for (int i = 0; i < kItemCountCount; ++i) {
        if (a.ItemCounts[i] != b.ItemCounts[i]) {
            lines << QStringLiteral("items %1 ItemCounts: %2 -> %3")
                         .arg(i)
                         .arg(a.ItemCounts[i])
                         .arg(b.ItemCounts[i]);
        }
    }
    for (const TableView& table : kTables) {
        for (int i = 0; i < table.Count; ++i) {
            DiffRows(QStringLiteral("%1 %2").arg(QLatin1String(table.Name)).arg(i),
                     table.RowAt(a, i), table.RowAt(b, i), lines);
        }
    }
    const qsizetype common = std::min(bytesA.size(), bytesB.size());
    const auto strayDifference = [&](qsizetype i) {
        return bytesA[i] != bytesB[i] && !IsFieldByte(static_cast<std::size_t>(i));
    };
    for (qsizetype i = 0; i < common; ++i) {
        if (!strayDifference(i)) {
            continue;
        }
        qsizetype last = i;
        while (last + 1 < common && strayDifference(last + 1)) {
            ++last;
        }
        lines << QStringLiteral("bytes %1..%2 differ").arg(i).arg(last);
        i = last;
    }
    if (bytesA.size() != bytesB.size()) {
        lines << QStringLiteral("length %1 -> %2").arg(bytesA.size()).arg(bytesB.size());
    }
    return lines;
}

int Dump(const QString& path, const QString& table, QTextStream& out, QTextStream& err) {
    if (!table.isEmpty() && !TableNames().contains(table)) {
        return Failed(err, QStringLiteral("unknown table '%1' (one of: %2)")
                               .arg(table, TableNames().join(QStringLiteral(", "))));
    }
    try {
        const SaveData save = ReadFields(path);
        out << QString::fromUtf8(QJsonDocument(DumpJson(save, table)).toJson());
        out.flush();
        return kNothingFound;
    } catch (const SaveFileError& error) {
        return Failed(err, error.Message);
    }
}

int Check(const QString& path, QTextStream& out, QTextStream& err) {
    try {
        const QStringList findings = PendingRecordFindings(path) + CheckFindings(ReadFields(path));
        for (const QString& line : findings) {
            out << line << '\n';
        }
        out.flush();
        return findings.isEmpty() ? kNothingFound : kFound;
    } catch (const SaveFileError& error) {
        return Failed(err, error.Message);
    }
}

int Diff(const QString& pathA, const QString& pathB, QTextStream& out, QTextStream& err) {
    try {
        const SaveData a = ReadFields(pathA);
        const QByteArray bytesA = ReadBytes(pathA);
        const SaveData b = ReadFields(pathB);
        const QByteArray bytesB = ReadBytes(pathB);
        const QStringList lines = DiffLines(a, bytesA, b, bytesB);
        for (const QString& line : lines) {
            out << line << '\n';
        }
        out.flush();
        return lines.isEmpty() ? kNothingFound : kFound;
    } catch (const SaveFileError& error) {
        return Failed(err, error.Message);
    }
}

} // namespace SaveReport
