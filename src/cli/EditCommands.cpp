#include "cli/EditCommands.h"

#include "cli/FieldEdits.h"
#include "cli/SaveReport.h"
#include "files/SaveError.h"
#include "format/SaveFields.h"
#include "format/SaveImage.h"
#include "save/OpenSave.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <set>
#include <utility>

using namespace SaveLayout;
using FieldEdits::Change;

namespace EditCommands {

namespace {

// What one file is to get: the changes, or the messages that refuse them,
// and the fields of a document that apply passes over.
struct FilePlan {
    std::vector<Change> Changes;
    QStringList Refusals;
    QStringList Skipped;
};
using Planner = std::function<FilePlan(const SaveData& file)>;

int Worse(int a, int b) {
    return std::max(a, b);
}

void Say(TextOutput& out, TextOutput& err, const QString& message) {
    out.Flush(); // what came before it first, on a terminal
    err << "vormel-save: " << message << '\n';
    err.Flush();
}

SaveData Parsed(const QByteArray& image) {
    SaveData data;
    ParseSaveImage(reinterpret_cast<const std::uint8_t*>(image.constData()), data);
    return data;
}

// The path by which the editor's file operations open the file, or none
// when the name does not survive their text (a name that is not UTF-8).
std::optional<QString> SavePathOf(const FileName& name) {
#ifdef Q_OS_WIN
    return name.Native;
#else
    const QString path = QFile::decodeName(name.Native);
    if (QFile::encodeName(path) != name.Native) {
        return std::nullopt;
    }
    return path;
#endif
}

// Loads the file, makes the planned changes, and writes
// them as 「データセーブ」 does (or, dry, prints what would change).
int EditOne(const FileName& name, const QString& prefix, const Options& options,
            const Planner& plan, TextOutput& out, TextOutput& err) {
    const std::optional<QString> path = SavePathOf(name);
    if (!path) {
        Say(out, err, NameNotWritableMessage(name.Shown));
        return SaveReport::kFailed;
    }
    OpenSave save;
    save.Data.SavePath = *path;
    try {
        // A dry run writes nothing: a cut-off write of the editor is left
        // for its next load, as check leaves it.
        ReadSave(save, options.DryRun ? PendingRecord::Leave : PendingRecord::Recover);
    } catch (const SaveFileError& error) {
        Say(out, err, error.Message);
        return SaveReport::kFailed;
    }
    if (!save.Known.LoadNotice.isEmpty()) {
        Say(out, err, name.Shown + QStringLiteral(": ") + save.Known.LoadNotice);
    }

    FilePlan planned = plan(save.Data);
    if (planned.Refusals.isEmpty()) {
        planned.Refusals = FieldEdits::MakeChanges(save.Data, planned.Changes);
    }
    if (!planned.Refusals.isEmpty()) {
        for (const QString& refusal : planned.Refusals) {
            Say(out, err, name.Shown + QStringLiteral(": ") + refusal);
        }
        Say(out, err, name.Shown + QStringLiteral(": 何も書き込んでいません"));
        return kRefused;
    }
    for (const QString& line : planned.Skipped) {
        out << prefix << "skipped " << line << '\n';
    }

    // The file as the save would leave it: its fields put over what was read.
    QByteArray after = save.Known.Layout;
    PutEditableFields(save.Data, reinterpret_cast<std::uint8_t*>(after.data()));
    if (options.DryRun) {
        for (const QString& line :
             SaveReport::FieldDiffLines(Parsed(save.Known.Layout), Parsed(after))) {
            out << prefix << line << '\n';
        }
        return SaveReport::kNothingFound;
    }
    const std::vector<ByteSpan>& spans = EditableFieldSpans();
    const auto changed = std::count_if(spans.begin(), spans.end(), [&](const ByteSpan& span) {
        return !std::equal(after.constData() + span.Begin, after.constData() + span.End,
                           save.Known.Layout.constData() + span.Begin);
    });
    if (changed == 0) {
        out << prefix << "nothing to change\n";
        return SaveReport::kNothingFound;
    }
    bool changedSinceLoad = false;
    try {
        // The game saved between the load and the write: nothing is written,
        // and the next run starts from the game's file.
        const std::optional<QString> warning = WriteSave(save, [&changedSinceLoad] {
            changedSinceLoad = true;
            return false;
        });
        if (warning) {
            Say(out, err, *warning);
        }
    } catch (const SaveFileError& error) {
        Say(out, err, error.Message);
        return SaveReport::kFailed;
    }
    if (changedSinceLoad) {
        Say(out, err, ChangedSinceLoadMessage(*path));
        return SaveReport::kFailed;
    }
    out << prefix << static_cast<qint64>(changed)
        << (changed == 1 ? " field written\n" : " fields written\n");
    return SaveReport::kNothingFound;
}

int EditFiles(const std::vector<FileName>& files, const Options& options, const Planner& plan,
              TextOutput& out, TextOutput& err) {
    int status = SaveReport::kNothingFound;
    for (const FileName& name : files) {
        const QString prefix = files.size() > 1 ? name.Shown + QStringLiteral(": ") : QString();
        status = Worse(status, EditOne(name, prefix, options, plan, out, err));
    }
    out.Flush();
    return status;
}

// ---------------------------------------------------------------------------
// The document of apply

// One field of the document: record Index of Field (a name's bytes when
// Bytes), with its value.
struct DocumentField {
    const SaveField* Field;
    int Index;
    bool Bytes;
    QJsonValue Value;
};

// The names that dump adds beside the codes, and the records' index.
bool IsIgnored(const QString& key) {
    return key == u"ScenarioTitle" || key == u"UnitTypeName" || key == u"ShipTypeName";
}

// The words of dump's keys and of diff's lines for each table.
struct TableKey {
    SaveTable Table;
    const char* Key;
    const char* Word;
};
const TableKey kTableKeys[] = {
    {SaveTable::Header, "header", "header"},
    {SaveTable::Items, "ItemCounts", "items"},
    {SaveTable::Ms, "Ms", "ms"},
    {SaveTable::Battleship, "Battleship", "battleship"},
    {SaveTable::Platoon, "Platoon", "platoon"},
    {SaveTable::Fleet, "Fleet", "fleet"},
};

const TableKey& KeyOf(SaveTable table) {
    return *std::find_if(std::begin(kTableKeys), std::end(kTableKeys),
                         [&](const TableKey& t) { return t.Table == table; });
}

const SaveField* FieldNamed(SaveTable table, const QString& name) {
    for (const SaveField& field : SaveFields()) {
        if (field.Table == table &&
            QLatin1String(field.Name.data(), static_cast<qsizetype>(field.Name.size())) == name) {
            return &field;
        }
    }
    return nullptr;
}

const SaveField* NameField(SaveTable table) {
    return FieldNamed(table, QStringLiteral("Name"));
}

// The 18 bytes of a NameBytes value: 36 hex digits.
std::optional<std::array<std::uint8_t, kNameSize>> NameBytesOf(const QJsonValue& value) {
    const QString text = value.toString();
    if (!value.isString() || text.size() != 2 * static_cast<qsizetype>(kNameSize) ||
        !std::all_of(text.begin(), text.end(),
                     [](QChar c) { return std::isxdigit(c.unicode()); })) {
        return std::nullopt;
    }
    const QByteArray bytes = QByteArray::fromHex(text.toLatin1());
    std::array<std::uint8_t, kNameSize> out{};
    std::copy(bytes.begin(), bytes.end(), out.begin());
    return out;
}

// The fields of one record object of a table.
void ReadRecord(const QJsonObject& record, SaveTable table, int index, const QString& where,
                std::vector<DocumentField>& fields, QStringList& errors) {
    for (auto it = record.begin(); it != record.end(); ++it) {
        const QString key = it.key();
        if (key == u"Index" || IsIgnored(key)) {
            continue;
        }
        if (key == u"NameBytes" && NameField(table) != nullptr) {
            if (!NameBytesOf(it.value())) {
                errors
                    << QStringLiteral("%1.NameBytes: 16 進数 36 桁の文字列が必要です").arg(where);
            } else {
                fields.push_back({NameField(table), index, true, it.value()});
            }
            continue;
        }
        const SaveField* field = FieldNamed(table, key);
        if (field == nullptr) {
            errors << QStringLiteral("%1: %2 という項目はありません").arg(where, key);
            continue;
        }
        fields.push_back({field, index, false, it.value()});
    }
}

// Reads a document of dump's shape, whole or in part, into its fields; or the
// messages that refuse it.
std::vector<DocumentField> ReadDocument(const QByteArray& json, QStringList& errors) {
    std::vector<DocumentField> fields;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        errors << (parseError.error != QJsonParseError::NoError
                       ? QStringLiteral("JSON として読めません（%1 文字目: %2）")
                             .arg(parseError.offset)
                             .arg(parseError.errorString())
                       : QStringLiteral("JSON のオブジェクト（dump の出力の形）が必要です"));
        return fields;
    }
    const QJsonObject top = document.object();
    for (auto it = top.begin(); it != top.end(); ++it) {
        const auto table = std::find_if(std::begin(kTableKeys), std::end(kTableKeys),
                                        [&](const TableKey& t) { return it.key() == t.Key; });
        if (table == std::end(kTableKeys)) {
            errors << QStringLiteral("%1 という表はありません（header, ItemCounts, Ms, "
                                     "Battleship, Platoon, Fleet）")
                          .arg(it.key());
            continue;
        }
        const QString key = it.key();
        if (table->Table == SaveTable::Header) {
            if (!it.value().isObject()) {
                errors << QStringLiteral("header: オブジェクトが必要です");
                continue;
            }
            ReadRecord(it.value().toObject(), SaveTable::Header, 0, key, fields, errors);
            continue;
        }
        const QJsonArray records = it.value().toArray();
        const SaveField& first =
            *std::find_if(SaveFields().begin(), SaveFields().end(),
                          [&](const SaveField& f) { return f.Table == table->Table; });
        if (!it.value().isArray() || records.size() > first.Count) {
            errors << QStringLiteral("%1: %2 個までの配列が必要です").arg(key).arg(first.Count);
            continue;
        }
        for (qsizetype n = 0; n < records.size(); ++n) {
            const QJsonValue value = records[n];
            if (table->Table == SaveTable::Items) {
                if (!value.isNull()) { // null leaves the count as it is
                    fields.push_back({&first, static_cast<int>(n), false, value});
                }
                continue;
            }
            const QJsonObject record = value.toObject();
            const QJsonValue index = record.value(QStringLiteral("Index"));
            const qint64 i = index.toInteger(-1);
            if (!value.isObject() || !index.isDouble() || i < 0 || i >= first.Count ||
                index.toDouble() != static_cast<double>(i)) {
                errors << QStringLiteral(
                              "%1 の %2 番目: 0〜%3 の \"Index\" を持つオブジェクトが必要です")
                              .arg(key)
                              .arg(n + 1)
                              .arg(first.Count - 1);
                continue;
            }
            ReadRecord(record, table->Table, static_cast<int>(i),
                       QStringLiteral("%1[%2]").arg(key).arg(i), fields, errors);
        }
    }
    // In the file's order, as diff reports them.
    std::stable_sort(fields.begin(), fields.end(),
                     [](const DocumentField& a, const DocumentField& b) {
                         return a.Field->At(a.Index) < b.Field->At(b.Index);
                     });
    return fields;
}

// A line of the fields that apply does not write, as diff words it.
QString NotWritten(const SaveField& field, int index, const QString& now, const QString& wanted) {
    const SaveTable table = field.Table;
    return QStringLiteral("%1 %2 %3: %4 -> %5")
        .arg(QLatin1String(KeyOf(table).Word),
             table == SaveTable::Header ? QStringLiteral("-") : QString::number(index),
             QLatin1String(field.Name.data(), static_cast<qsizetype>(field.Name.size())), now,
             wanted);
}

// What the document asks of one file: every editable field that differs
// from the file, and the fields no editor changes that differ.
FilePlan PlanDocument(const std::vector<DocumentField>& fields, const SaveData& file,
                      const Options& options) {
    FilePlan plan;
    QStringList others;
    std::set<std::pair<SaveTable, int>> renamed;
    const auto add = [&plan](const FieldEdits::Checked& checked) {
        if (const auto* refusal = std::get_if<QString>(&checked)) {
            plan.Refusals << *refusal;
        } else {
            plan.Changes.push_back(std::get<Change>(checked));
        }
    };
    for (const DocumentField& f : fields) {
        const SaveField& field = *f.Field;
        const EditableField* editable = EditableFieldOf(field);
        if (f.Bytes) {
            continue; // after the names' texts
        }
        if (field.IsName()) {
            if (!f.Value.isString()) {
                plan.Refusals << FieldEdits::PlaceOf(field, f.Index) +
                                     QStringLiteral(": 文字列が必要です");
            } else if (FitText(f.Value.toString(), static_cast<int>(kNameSize)) !=
                       field.GetName(file, f.Index).Text()) {
                renamed.insert({field.Table, f.Index});
                add(FieldEdits::ChangeTo(*editable, f.Index, f.Value, options.Clamp));
            }
            continue;
        }
        const int now = field.Get(file, f.Index);
        if (f.Value.isDouble() && f.Value.toDouble() == static_cast<double>(now)) {
            continue;
        }
        if (editable != nullptr) {
            add(FieldEdits::ChangeTo(*editable, f.Index, f.Value, options.Clamp));
        } else {
            others << NotWritten(field, f.Index, QString::number(now),
                                 QString::fromUtf8(QJsonDocument(QJsonArray{f.Value})
                                                       .toJson(QJsonDocument::Compact)
                                                       .mid(1)
                                                       .chopped(1)));
        }
    }
    for (const DocumentField& f : fields) {
        const SaveField& field = *f.Field;
        const auto bytes = NameBytesOf(f.Value);
        if (!f.Bytes || renamed.count({field.Table, f.Index}) != 0 ||
            *bytes == field.GetName(file, f.Index).Stored) {
            continue;
        }
        Change change;
        change.Field = EditableFieldOf(field);
        change.Index = f.Index;
        change.Place = FieldEdits::PlaceOf(field, f.Index);
        change.NameBytes = bytes;
        plan.Changes.push_back(change);
    }
    if (options.OnlyEditable) {
        plan.Skipped = others;
    } else if (!others.isEmpty()) {
        plan.Refusals << QStringLiteral("エディターが書き込まない項目が違います"
                                        "（--only-editable で書き込める項目だけを書き込みます）:");
        for (const QString& line : others) {
            plan.Refusals << QStringLiteral("  ") + line;
        }
    }
    return plan;
}

// The bytes of the document: a file, or with "-" the standard input.
std::optional<QByteArray> ReadEdits(const FileName& edits, TextOutput& out, TextOutput& err) {
    constexpr qint64 kLargest = 16 * 1024 * 1024; // far more than the dump of a save
    QByteArray json;
    if (edits.Shown == u"-") {
        // To its end: a pipe gives what its writer has written so far.
        char piece[16 * 1024];
        std::size_t n = 0;
        while (json.size() <= kLargest && (n = std::fread(piece, 1, sizeof piece, stdin)) > 0) {
            json.append(piece, static_cast<qsizetype>(n));
        }
        if (std::ferror(stdin) != 0) {
            Say(out, err, QStringLiteral("標準入力を読み込めませんでした"));
            return std::nullopt;
        }
    } else {
        try {
            InputFile file(edits);
            json.resize(std::min(file.Size(), kLargest + 1));
            file.Read(0, json.data(), json.size());
        } catch (const SaveFileError& error) {
            Say(out, err, error.Message);
            return std::nullopt;
        }
    }
    if (json.size() > kLargest) {
        Say(out, err, QStringLiteral("%1: 16 MiB を超える文書は読みません").arg(edits.Shown));
        return std::nullopt;
    }
    return json;
}

} // namespace

int Set(const std::vector<FileName>& files, const QStringList& assignments, const Options& options,
        TextOutput& out, TextOutput& err) {
    std::vector<Change> changes;
    QStringList refusals;
    for (const QString& assignment : assignments) {
        const FieldEdits::Checked checked = FieldEdits::ParseAssignment(assignment, options.Clamp);
        if (const auto* refusal = std::get_if<QString>(&checked)) {
            refusals << *refusal;
        } else {
            changes.push_back(std::get<Change>(checked));
        }
    }
    if (!refusals.isEmpty()) {
        for (const QString& refusal : refusals) {
            Say(out, err, refusal);
        }
        Say(out, err, QStringLiteral("どのファイルにも何も書き込んでいません"));
        return kRefused;
    }
    return EditFiles(
        files, options,
        [&changes](const SaveData&) {
            return FilePlan{changes, {}, {}};
        },
        out, err);
}

int Apply(const std::vector<FileName>& files, const FileName& edits, const Options& options,
          TextOutput& out, TextOutput& err) {
    const std::optional<QByteArray> json = ReadEdits(edits, out, err);
    if (!json) {
        return SaveReport::kFailed;
    }
    QStringList errors;
    const std::vector<DocumentField> fields = ReadDocument(*json, errors);
    if (!errors.isEmpty()) {
        for (const QString& error : errors) {
            Say(out, err, edits.Shown + QStringLiteral(": ") + error);
        }
        Say(out, err, QStringLiteral("どのファイルにも何も書き込んでいません"));
        return kRefused;
    }
    return EditFiles(
        files, options, [&](const SaveData& file) { return PlanDocument(fields, file, options); },
        out, err);
}

} // namespace EditCommands
