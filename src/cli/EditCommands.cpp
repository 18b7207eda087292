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
#include <QStringDecoder>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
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

// ParseSaveImage gets a pointer and no length, so image must be a whole layout such as
// LoadedFile.Layout, not a part of one.
SaveData Parsed(const QByteArray& image) {
    SaveData data;
    ParseSaveImage(reinterpret_cast<const std::uint8_t*>(image.constData()), data);
    return data;
}

// Loads the file, makes the planned changes, and writes
// them as 「データセーブ」 does (or, dry, prints what would change).
int EditOne(const FileName& name, const QString& prefix, const Options& options,
            const Planner& plan, TextOutput& out, TextOutput& err) {
    const QString path = EditorPath(name);
    OpenSave save;
    save.Data.SavePath = path;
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
    for (const Change& change : planned.Changes) {
        if (!change.Notice.isEmpty()) {
            Say(out, err, prefix + change.Notice);
        }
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
        const std::optional<QString> warning = WriteSave(
            save,
            [&changedSinceLoad] {
                changedSinceLoad = true;
                return false;
            },
            kCommandWriteWords);
        if (warning) {
            Say(out, err, *warning);
        }
    } catch (const SaveFileError& error) {
        Say(out, err, error.Message);
        return SaveReport::kFailed;
    }
    if (changedSinceLoad) {
        Say(out, err, ChangedSinceLoadMessage(path));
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
    // When set, Field is the table's Name field, so one record can have two entries for the same
    // field.
    bool Bytes;
    QJsonValue Value;
};

// The names that dump adds beside the codes, and the records' index.
bool IsIgnored(const QString& key) {
    // These keys are passed over without a check, so editing UnitTypeName in a dump changes
    // nothing.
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
    // The search result is used without a test for the end, so a table passed here needs its row
    // in kTableKeys.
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
    // Null for a table without names; ReadRecord then reports NameBytes there like any unknown
    // key.
    return FieldNamed(table, QStringLiteral("Name"));
}

// The 18 bytes of a NameBytes value: 36 hex digits.
std::optional<std::array<std::uint8_t, kNameSize>> NameBytesOf(const QJsonValue& value) {
    const QString text = value.toString();
    // fromHex skips characters that are not hex digits, so length and digits are checked first.
    // Exactly 36 digits give 18 bytes, and the copy fills the array without running past it.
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

// The document's text as UTF-8: UTF-8 with or without a byte order mark, or
// UTF-16 with one (what Windows PowerShell 5.1 writes for "dump > s.json").
// None, with the message, for any other encoding.
std::optional<QByteArray> Utf8Document(const QByteArray& raw, QString& error) {
    struct Mark {
        QByteArrayView Bytes;
        std::optional<QStringConverter::Encoding> Encoding; // none: not read
        const char* Name;
    };
    // UTF-32's marks first: they start with UTF-16's.
    const Mark marks[] = {
        {QByteArrayView("\xFF\xFE\x00\x00", 4), std::nullopt, "UTF-32 LE"},
        {QByteArrayView("\x00\x00\xFE\xFF", 4), std::nullopt, "UTF-32 BE"},
        {QByteArrayView("\xEF\xBB\xBF"), QStringConverter::Utf8, "UTF-8"},
        {QByteArrayView("\xFF\xFE"), QStringConverter::Utf16LE, "UTF-16 LE"},
        {QByteArrayView("\xFE\xFF"), QStringConverter::Utf16BE, "UTF-16 BE"},
    };
    const Mark* mark = std::find_if(std::begin(marks), std::end(marks),
                                    [&](const Mark& m) { return raw.startsWith(m.Bytes); });
    if (mark != std::end(marks) && !mark->Encoding) {
        error = QStringLiteral(
                    "%1 の文書は読めません（UTF-8 か、BOM 付きの UTF-16 で保存してください）")
                    .arg(QLatin1String(mark->Name));
        return std::nullopt;
    }
    if (mark == std::end(marks) && raw.contains('\0')) {
        error = QStringLiteral("BOM のない UTF-16 か UTF-32 の文書のようです。読めません"
                               "（UTF-8 か、BOM 付きの UTF-16 で保存してください）");
        return std::nullopt;
    }
    const QStringConverter::Encoding encoding =
        mark != std::end(marks) ? *mark->Encoding : QStringConverter::Utf8;
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(raw.mid(mark != std::end(marks) ? mark->Bytes.size() : 0));
    if (decoder.hasError()) {
        error = QStringLiteral("%1 として読めない文書です（Shift-JIS などで保存された文書は、"
                               "UTF-8 で保存し直してください）")
                    .arg(QLatin1String(mark != std::end(marks) ? mark->Name : "UTF-8"));
        return std::nullopt;
    }
    return encoding == QStringConverter::Utf8 ? raw.mid(mark != std::end(marks) ? 3 : 0)
                                              : text.toUtf8();
}

// Reads a document of dump's shape, whole or in part, into its fields; or the
// messages that refuse it.
std::vector<DocumentField> ReadDocument(const QByteArray& raw, QStringList& errors) {
    std::vector<DocumentField> fields;
    QString encodingError;
    const std::optional<QByteArray> utf8 = Utf8Document(raw, encodingError);
    if (!utf8) {
        errors << encodingError;
        return fields;
    }
    const QByteArray& json = *utf8;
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

// A record's name as the document gives it: "Name", "NameBytes" or both.
struct DocumentName {
    const SaveField* Field = nullptr;
    int Index = 0;
    const QJsonValue* Text = nullptr;
    std::optional<std::array<std::uint8_t, kNameSize>> Bytes;
};

// Whether the document's name is as dump wrote it: a "Name" that is the text
// of its "NameBytes".
bool AsDumped(const DocumentName& name) {
    return name.Bytes && name.Text != nullptr && name.Text->isString() &&
           Name18::FromBytes(name.Bytes->data()).Text() ==
               FitText(name.Text->toString(), static_cast<int>(kNameSize));
}

// The change a document's name asks of the file, or the message that refuses
// it; none when the file holds that name already. target takes the bytes the
// name is to have. Where "Name" and "NameBytes" disagree (the bytes do not
// read as the text), "Name" is the edit; "NameBytes" alone, or with a "Name"
// that is its text, sets the bytes. So a document means the same each time
// it is applied.
std::optional<FieldEdits::Checked> NameChange(const DocumentName& name, const SaveData& file,
                                              const Options& options,
                                              std::array<std::uint8_t, kNameSize>& target) {
    const SaveField& field = *name.Field;
    const Name18& now = field.GetName(file, name.Index);
    const QString text = name.Text != nullptr
                             ? FitText(name.Text->toString(), static_cast<int>(kNameSize))
                             : QString();
    if (name.Bytes && (name.Text == nullptr || AsDumped(name))) {
        target = *name.Bytes;
        if (target == now.Stored) {
            return std::nullopt;
        }
        Change change;
        change.Field = EditableFieldOf(field);
        change.Index = name.Index;
        change.Place = FieldEdits::PlaceOf(field, name.Index);
        change.NameBytes = name.Bytes;
        return change;
    }
    if (!name.Text->isString()) {
        return FieldEdits::PlaceOf(field, name.Index) + QStringLiteral(": 文字列が必要です");
    }
    // The bytes the editor's rename would store: a text that reads from the
    // file's bytes keeps them.
    Name18 renamed = now;
    renamed.SetText(text);
    target = renamed.Bytes();
    if (text == now.Text() || target == now.Stored) {
        return std::nullopt;
    }
    return FieldEdits::ChangeTo(*EditableFieldOf(field), name.Index, *name.Text, options.Clamp);
}

// What the document asks of one file: every editable field that differs
// from the file, and the fields no editor changes that differ.
FilePlan PlanDocument(const std::vector<DocumentField>& fields, const SaveData& file,
                      const Options& options) {
    FilePlan plan;
    QStringList others;
    const auto add = [&plan](const FieldEdits::Checked& checked) {
        if (const auto* refusal = std::get_if<QString>(&checked)) {
            plan.Refusals << *refusal;
        } else {
            plan.Changes.push_back(std::get<Change>(checked));
        }
    };
    std::vector<DocumentName> names; // in the document's order of the records
    for (const DocumentField& f : fields) {
        const SaveField& field = *f.Field;
        if (field.IsName()) {
            auto it = std::find_if(names.begin(), names.end(), [&](const DocumentName& n) {
                return n.Field == f.Field && n.Index == f.Index;
            });
            if (it == names.end()) {
                it = names.insert(names.end(), DocumentName{f.Field, f.Index, nullptr, {}});
            }
            if (f.Bytes) {
                it->Bytes = NameBytesOf(f.Value);
            } else {
                it->Text = &f.Value;
            }
            continue;
        }
        const int now = field.Get(file, f.Index);
        if (f.Value.isDouble() && f.Value.toDouble() == static_cast<double>(now)) {
            continue;
        }
        if (const EditableField* editable = EditableFieldOf(field)) {
            add(FieldEdits::ChangeTo(*editable, f.Index, f.Value, options.Clamp));
        } else {
            others << NotWritten(field, f.Index, QString::number(now),
                                 QString::fromUtf8(QJsonDocument(QJsonArray{f.Value})
                                                       .toJson(QJsonDocument::Compact)
                                                       .mid(1)
                                                       .chopped(1)));
        }
    }
    // Platoons 60..69 and fleets 0..9 are one name in the file. Of the two
    // views a document gives, an edited one (not as dump wrote it) is the
    // name; two edited ones, or two as dumped, must agree.
    struct View {
        std::optional<FieldEdits::Checked> Change;
        std::array<std::uint8_t, kNameSize> Target;
        bool AsDumped;
    };
    std::map<int, std::vector<View>> shared;
    for (const DocumentName& name : names) {
        View view{std::nullopt, {}, AsDumped(name)};
        view.Change = NameChange(name, file, options, view.Target);
        const std::optional<int> k = FieldEdits::SharedRecord(name.Field->Table, name.Index);
        if (k && !(view.Change && std::holds_alternative<QString>(*view.Change))) {
            shared[*k].push_back(view);
        } else if (view.Change) {
            add(*view.Change);
        }
    }
    for (auto& [k, views] : shared) {
        if (views.size() == 2 && views[0].AsDumped != views[1].AsDumped) {
            views.erase(views[0].AsDumped ? views.begin() : views.begin() + 1);
        }
        if (views.size() == 2 && views[0].Target != views[1].Target) {
            plan.Refusals << FieldEdits::SharedNamesDifferMessage(k) +
                                 QStringLiteral("（文書の二つの名前が違います。"
                                                "同じ名前にするか、片方を除いてください）");
        } else if (views[0].Change) {
            add(*views[0].Change);
        }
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
        // Stops at most one piece past kLargest, so an endless pipe does not fill the memory; the
        // size check after both branches refuses what was read.
        while (json.size() <= kLargest && (n = std::fread(piece, 1, sizeof piece, stdin)) > 0) {
            json.append(piece, static_cast<qsizetype>(n));
        }
        // fread returns 0 at the end and on an error alike, and ferror tells them apart. Without
        // it a broken input could pass for a shorter document.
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
    // The assignments are all parsed before the first save is opened, so a mistake in the last one
    // leaves every file as it was.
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
    // Read once for all files, since a piped standard input cannot be read a second time.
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
    // Plans anew for each file: the same document may ask for two changes in one save and for none
    // in another that already holds its values.
    return EditFiles(
        files, options, [&](const SaveData& file) { return PlanDocument(fields, file, options); },
        out, err);
}

} // namespace EditCommands
