/*
 * Builds the Japanese sentences, list entries and captions that need values filled in; the
 * functions return text and show nothing themselves. Names and paths are turned into their shown
 * form here, so callers pass them raw. The simple ones fill one template. BothChangedLines does
 * more: it traces changed byte ranges back to fields of the save through the SaveFields table, and
 * FieldWords words each one as the editors do.
 */
#include "screens/ScreenTexts.h"

#include "files/FileNames.h"
#include "files/SaveError.h"
#include "format/SaveFields.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <array>

namespace Screens {

// Makes up to two parts: a sentence listing the characters a name cannot hold, and advice about
// U+FFFD, which stands for a byte that could not be read. An empty list of characters gives an
// empty string.
QString UnusableNameCharactersMessage(const std::vector<char32_t>& characters) {
    constexpr char32_t kUnreadByte = 0xFFFD;
    QStringList named;
    for (const char32_t c : characters) {
        if (c != kUnreadByte) {
            // The code point is padded to at least four hex digits: 0xE9 becomes "E9", then
            // "00E9", while 0x1F600 keeps its five.
            named << QStringLiteral("「%1」(U+%2)")
                         .arg(QString::fromUcs4(&c, 1), QString::number(static_cast<quint32>(c), 16)
                                                            .toUpper()
                                                            .rightJustified(4, QLatin1Char('0')));
        }
    }
    QStringList parts;
    if (!named.isEmpty()) {
        parts << named.join(QStringLiteral("、")) +
                     QStringLiteral(" は、セーブファイルの名前に使えない文字です。");
    }
    // Added once, however many such characters the name holds.
    if (std::find(characters.begin(), characters.end(), kUnreadByte) != characters.end()) {
        parts << QStringLiteral("名前に、セーブファイルの読み取れないバイトを表す文字「\uFFFD」が"
                                "残っています。\nその文字を消すか別の文字に書き換えてから、"
                                "もう一度「名称変更」を押してください。");
    }
    return parts.join(QLatin1Char('\n'));
}

QString RestoreQuestion(const QString& path, const QString& when) {
    // Both values go in with one arg() call, which replaces in a single pass. With chained calls,
    // a "%2" inside the path would be taken for the place of the time.
    return QStringLiteral("「%1」を %2 のバックアップの内容に戻しますか？\n"
                          "戻す前のファイルもバックアップするので、あとで元に戻せます。")
        .arg(ShownPath(path), when);
}

QString RestoredMessage(const QString& path, const QString& when, const QString& undo) {
    return QStringLiteral("「%1」を %2 のバックアップの内容に戻しました。\n"
                          "戻す前のファイルはバックアップ「%3」にあります。")
        .arg(ShownPath(path), when, ShownPath(undo));
}

QString AlreadyRestoredMessage(const QString& path, const QString& when) {
    return QStringLiteral("「%1」はすでに %2 のバックアップと同じです。何も書き込みませんでした。")
        .arg(ShownPath(path), when);
}

QString MadeAnewMessage(const QString& path, const QString& when) {
    return QStringLiteral("「%1」を %2 のバックアップから新しく作りました。")
        .arg(ShownPath(path), when);
}

QString GoneSaveMenuEntry(const QString& fileName) {
    return QStringLiteral("「%1」をバックアップから作り直す…").arg(FileNames::Shown(fileName));
}

namespace {

QString HomeOpens(const QString& home) {
    return QStringLiteral("ホームフォルダー「%1」を開きます。").arg(ShownPath(home));
}

} // namespace

QString MissingWorkingFolderMessage(const QString& folder, const QString& home) {
    // An empty folder gets a sentence without a name, so that no empty 「」 is shown.
    const QString gone =
        folder.isEmpty()
            ? QStringLiteral("作業フォルダーはもうありません。")
            : QStringLiteral("作業フォルダー「%1」はもうありません。").arg(ShownPath(folder));
    return gone + QLatin1Char('\n') + HomeOpens(home);
}

QString UnreadableWorkingFolderMessage(const QString& folder, const QString& reason,
                                       const QString& home) {
    // The home sentence is joined on after arg() has run, so a "%1" in the home path stays as it
    // is.
    return QStringLiteral("作業フォルダー「%1」を開けません。\n理由：%2\n")
               .arg(ShownPath(folder), reason) +
           HomeOpens(home);
}

QString OnlyFirstArgumentOpenedMessage(const QString& opened, const QStringList& others) {
    QStringList shown;
    for (const QString& other : others) {
        shown << QStringLiteral("「%1」").arg(ShownPath(other));
    }
    return QStringLiteral("一度に開けるのは一つのファイルだけです。「%1」を開きました。\n"
                          "次のファイルは開いていません：\n%2")
        .arg(ShownPath(opened), shown.join(QLatin1Char('\n')));
}

QString UnreadableDriveMessage(const QString& root, QStringView reason) {
    // On Windows the separators become backslashes, "D:/" to "D:\"; elsewhere the text is
    // unchanged.
    return QStringLiteral("ドライブ「%1」を読み込めません。\n理由：%2")
        .arg(QDir::toNativeSeparators(root), reason);
}

QString UnopenableFolderMessage(const QString& folder, QStringView reason) {
    return QStringLiteral("フォルダ「%1」を開けません。\n理由：%2")
        .arg(QDir::toNativeSeparators(folder), reason);
}

QString PathNotFoundMessage(const QString& path) {
    return QStringLiteral("「%1」が見つかりません。").arg(ShownPath(path));
}

QString BackupListHeading(const QString& fileName) {
    return QStringLiteral("「%1」のバックアップ（新しい順）：").arg(FileNames::Shown(fileName));
}

QString BackupSizeText(qint64 size) {
    // Plain digits without grouping: 65536 gives "65536 バイト".
    return QStringLiteral("%1 バイト").arg(size);
}

QString UnsavedEditsQuestion(const QString& savePath) {
    return QStringLiteral("%1\n%2").arg(kUnsavedEditsQuestion, ShownPath(savePath));
}

QString RecentSaveEntry(int number, const QString& path) {
    const QFileInfo file(path);
    QString folder = ShownPath(file.path());
#ifndef Q_OS_WIN
    const QString home = QDir::homePath();
    // The added slash keeps a folder that merely begins alike from matching: with home "/home/a",
    // "/home/ab/x" stays whole, while "/home/a/saves" loses its first 7 characters and becomes
    // "~/saves".
    if (file.path().startsWith(home + QLatin1Char('/'))) {
        folder = QStringLiteral("~") + ShownPath(file.path().mid(home.size()));
    }
#endif
    // The number goes in first, then name and folder together, so a "%3" in the file name is not
    // replaced by the folder.
    return QStringLiteral("%1 %2 (%3)").arg(number).arg(FileNames::Shown(file.fileName()), folder);
}

QString BackupTimeText(const QString& when, int number) {
    // A number of 0 means that no other backup shares the time, and the text stays bare; 2 adds "
    // (2)".
    return number > 0 ? QStringLiteral("%1 (%2)").arg(when).arg(number) : when;
}

QString DifferingFieldsText(qint64 count) {
    return QStringLiteral("%1 項目").arg(count);
}

QString BackupFolderLine(const QString& folder) {
    return QStringLiteral("バックアップの保存先：%1").arg(ShownPath(folder));
}

QString WorkFailedMessage(QStringView what, const QString& reason) {
    // The work's name must be a noun that ができませんでした can follow, such as "データセーブ". The reason
    // starts a line of its own.
    return QStringLiteral("%1ができませんでした。\n理由：%2").arg(what, reason);
}

QString UnexpectedErrorReason(const QString& detail) {
    return QStringLiteral("%1（%2）").arg(kUnexpectedErrorReason, detail);
}

namespace {

// A field of the editors as their captions name it, in record i.
QString FieldWords(const SaveData& data, const SaveField& field, int i) {
    // Tells apart the fields of one table. The number in the caption is the one stored in the
    // record, not i: record 0 with RegNo 12 reads "登録ＭＳＮｏ 12 の…".
    const std::string_view name = field.Name;
    const auto of = [&](QStringView record, int number, QStringView what) {
        return QStringLiteral("%1 %2 の%3").arg(record).arg(number).arg(what);
    };
    switch (field.Table) {
    case SaveTable::Items: {
        // One caption for each item, so i must be 0 to 4.
        static constexpr std::array<QStringView, 5> kItems = {u"追加装甲", u"カートリッジ", u"煙幕",
                                                              u"発光弾", u"ダミー（ＷＳ、ＭＳ）"};
        return QStringLiteral("アイテム数の%1").arg(kItems[static_cast<std::size_t>(i)]);
    }
    case SaveTable::Ms:
        // A field named neither "UnitType" nor "Ap" gets the ＥＸＰ caption; a new field in this
        // table needs a case of its own. The battleship table works the same way.
        return of(u"登録ＭＳＮｏ", data.Ms.RegNo[static_cast<std::size_t>(i)],
                  name == "UnitType" ? u"ＭＳ"
                  : name == "Ap"     ? u"ＭＳ・Ａ．Ｐ"
                                     : u"ＭＳ・ＥＸＰ");
    case SaveTable::Battleship:
        return of(u"戦艦登録Ｎｏ", data.Battleship.RegNo[static_cast<std::size_t>(i)],
                  name == "ShipType" ? u"戦艦"
                  : name == "Ap"     ? u"戦艦ＡＰ"
                                     : u"戦艦ＥＸＰ");
    case SaveTable::Platoon:
        return of(u"小隊Ｎｏ", data.Platoon.PlatoonNo[static_cast<std::size_t>(i)], u"小隊名");
    case SaveTable::Fleet:
        return of(u"戦艦Ｎｏ", data.Fleet.ShipNo[static_cast<std::size_t>(i)], u"戦艦名");
    case SaveTable::Header:
        break;
    }
    // Header fields have no caption and show their name from the table.
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

} // namespace

QString BothChangedLines(const SaveData& data, const std::vector<ByteSpan>& spans) {
    // The text below opens with a blank line and a heading, to follow another message; with no
    // spans nothing must be added.
    if (spans.empty()) {
        return QString();
    }
    // Each span once, by the first field the table lists for it (a platoon's
    // name before the fleet that shares its record).
    QStringList lines;
    constexpr qsizetype kShown = 10;
    for (const ByteSpan& span : spans) {
        if (lines.size() == kShown) {
            break;
        }
        for (const SaveField& field : SaveFields()) {
            const auto first = static_cast<qint64>(field.At(0));
            // The span must begin where a record of the field begins. A span before the field is
            // turned away first, since a difference of -20 with stride 20 also leaves remainder 0
            // and would give index -1. Stride 0 means a single record, and is tested before the
            // division.
            if (!field.Owned || span.Begin < first ||
                (field.Stride == 0
                     ? span.Begin != first
                     : (span.Begin - first) % static_cast<qint64>(field.Stride) != 0)) {
                continue;
            }
            // For a field starting at 100 with stride 20, a span beginning at 140 is record 2.
            const int i =
                field.Stride == 0
                    ? 0
                    : static_cast<int>((span.Begin - first) / static_cast<qint64>(field.Stride));
            // The index is checked before FieldSpan uses it, and the ends must agree too, so a
            // span covering only part of a record does not match.
            if (i < field.Count && FieldSpan(field, i).End == span.End) {
                lines << QStringLiteral("　") + FieldWords(data, field, i);
                break;
            }
        }
    }
    QString text =
        QStringLiteral("\n\nゲームも書き換えた項目（書き込むと、あなたの値になります）：\n") +
        lines.join(u'\n');
    // Counts the spans past the ten shown and also those that matched no field: 13 spans with ten
    // lines give "ほか 3 項目".
    if (static_cast<qsizetype>(spans.size()) > lines.size()) {
        text += QStringLiteral("\n　ほか %1 項目")
                    .arg(static_cast<qsizetype>(spans.size()) - lines.size());
    }
    return text;
}

} // namespace Screens
