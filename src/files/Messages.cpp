/*
 * Builds the Japanese texts shown to the user when work on a save, its rollback record or its
 * backup fails or needs a notice. The functions keep no state between calls; each turns its
 * arguments into one string. Reasons are clauses without a full stop, so they can be set into a
 * larger message that adds the path and the outcome. A finished message can in turn be the cause
 * that another function extends with what became of the file.
 */
#include "files/Messages.h"

#include "files/FileNames.h"

#include <QDir>
#include <cerrno>

// For display only: a name with bytes that are no text loses them here, so the result must not be
// used to open the file again. On Windows the slashes become backslashes; elsewhere the separators
// stay.
QString ShownPath(const QString& path) {
    return QDir::toNativeSeparators(FileNames::Shown(path));
}

// The action picks only the verb; the sentence around it is the same for all. Each verb is a
// negative past form that follows the object particle in the template, so a new action needs words
// of that form.
QString FileErrorMessage(const QString& path, FileAction what, const QString& reason) {
    QStringView done;
    switch (what) {
    case FileAction::Open:
        done = u"開けませんでした";
        break;
    case FileAction::Create:
        done = u"作れませんでした";
        break;
    case FileAction::Read:
        done = u"読み込めませんでした";
        break;
    case FileAction::Write:
        done = u"書き込めませんでした";
        break;
    case FileAction::Flush:
        done = u"ディスクへ書き出せませんでした";
        break;
    case FileAction::Lock:
        done = u"ロックできませんでした";
        break;
    case FileAction::ReadAsRecordFolder:
        done = u"書き込みを元に戻すための記録のフォルダーとして読めませんでした";
        break;
    }
    // One arg call fills in all three values, so a file name that itself contains a marker such as
    // %2 is shown as it stands. In a chain of calls, the next call would replace it. An empty
    // reason gets general words, so the reason line is never blank.
    return QStringLiteral("ファイル「%1」を%2。\n理由：%3")
        .arg(ShownPath(path), done,
             reason.isEmpty() ? QStringLiteral("不明な入出力エラー") : reason);
}

QString ChangedSinceLoadMessage(const QString& path) {
    return QStringLiteral("ファイル「%1」を書き換えませんでした。\n"
                          "理由：読み込んだ後にファイルが書き換えられました"
                          "（ゲームがセーブした可能性があります）。もう一度実行してください")
        .arg(ShownPath(path));
}

// The first two sentences hold in every case: the change went into the file that was replaced. The
// switch adds only what is known of the file that has the name now.
QString WrittenIntoReplacedNotice(const QString& path, ReplacedSaveNow now) {
    QString notice =
        QStringLiteral("ファイル「%1」に書き込んでいる間に、別のプログラム（ゲームのセーブ"
                       "など）が別のファイルをその名前に置きました。変更は置き換えられた"
                       "前のファイルに入りました。")
            .arg(ShownPath(path));
    switch (now) {
    case ReplacedSaveNow::HoldsTheChange:
        notice += QStringLiteral("いまの「%1」も変更した内容になっています。").arg(ShownPath(path));
        break;
    case ReplacedSaveNow::NotWritten:
        notice += QStringLiteral("いまの「%1」には書き込んでいません。").arg(ShownPath(path));
        break;
    // Nothing is added, because the failure message that follows tells the state of the present
    // file; a sentence here could contradict it.
    case ReplacedSaveNow::AsTheFailureSays:
        break;
    }
    return notice;
}

QString EndsEarlyReason() {
    return QStringLiteral("ファイルが途中で終わっています");
}

QString InjectedFaultReason() {
    return QStringLiteral("入出力エラー（テストによる）");
}

namespace {

// Words points to a literal ended by a zero character, which fromUtf16 relies on to find its
// length.
struct ReasonWords {
    int Code;
    const char16_t* Words;
};

// Codes that not every platform defines stand inside #ifdef, so the table's length varies; the
// range loop over it needs no count. EBUSY and ETXTBSY share the same words on purpose of meaning:
// both say that another program is using the file.
constexpr ReasonWords kReasons[] = {
    {ENOENT, u"ファイルまたはフォルダーがありません"},
    {EACCES, u"アクセスが許可されていません"},
    {EPERM, u"この操作は許可されていません"},
    {EROFS, u"読み取り専用のファイルシステムです"},
    {ENOSPC, u"ディスクの空きがありません"},
#ifdef EDQUOT
    {EDQUOT, u"ディスクの使用量の制限を超えています"},
#endif
    {EIO, u"ディスクの入出力エラーです"},
    {EFBIG, u"ファイルの大きさの上限を超えています"},
    {ENAMETOOLONG, u"ファイル名またはパスが長すぎます"},
    {EISDIR, u"フォルダーです"},
    {ENOTDIR, u"パスの途中にフォルダーでないものがあります"},
    {EBUSY, u"ほかのプログラムが使用中です"},
#ifdef ETXTBSY
    {ETXTBSY, u"ほかのプログラムが使用中です"},
#endif
};

} // namespace

// Searches the table from the top. A code without an entry, 0 included, gives nullopt rather than
// general words, so the caller can tell that there are none and choose its own.
std::optional<QString> SystemErrorWords(int code) {
    for (const ReasonWords& r : kReasons) {
        if (r.Code == code) {
            return QString::fromUtf16(r.Words);
        }
    }
    return std::nullopt;
}

// The reason names the places where a folder was looked for, which differ by platform, so the text
// is chosen when the program is built.
QString NoDataFolderReason() {
#ifdef Q_OS_WIN
    return QStringLiteral("利用者のデータフォルダー（%LOCALAPPDATA%）が見つかりません");
#else
    return QStringLiteral("利用者のデータフォルダーが分かりません（XDG_DATA_HOME と HOME "
                          "が絶対パスでなく、利用者データベースにもホームフォルダーがありません）");
#endif
}

QString KeptReplacedReason() {
    return QStringLiteral("書き込もうとするたびに、別のプログラムがファイルを置き換えたり"
                          "書き換えたりしていました");
}

QString RecordPlaceSetAsideNotice(const QString& aside) {
    return QStringLiteral("書き込みを元に戻すための記録のファイルの場所に通常のファイルでないもの"
                          "（リンク、フォルダーなど）があったので、それには書き込まずに「%1」へ"
                          "移し、新しい記録を作りました。")
        .arg(ShownPath(aside));
}

QString NotRegularFileMessage(const QString& path) {
    return QStringLiteral(
               "ファイル「%1」はセーブファイルではありません（通常のファイルではありません）。")
        .arg(ShownPath(path));
}

namespace {

// Any role other than Save gets the scenario file's words, so a third role would need its own
// branch. The view points to a literal and stays valid after the return.
QStringView RoleName(FileRole role) {
    return role == FileRole::Save ? u"セーブファイル" : u"シナリオファイル";
}

} // namespace

QString TooShortMessage(FileRole role, const QString& path, qint64 size, std::size_t needed) {
    return QStringLiteral("%1「%2」が短すぎます。\n大きさ：%3 バイト（%4 バイト以上必要です）")
        .arg(RoleName(role), ShownPath(path))
        .arg(size)
        .arg(needed);
}

QString MissingFileMessage(FileRole role, const QString& path) {
    return QStringLiteral("%1「%2」が見つかりません。").arg(RoleName(role), ShownPath(path));
}

// The parts come in a fixed order: why the write was refused (NoBackup only), the cause, the state
// of the file, then the backup's warning. Blank lines divide the last three.
QString WriteFailedMessage(WriteFailure failure, const QString& cause, const OperationWords& words,
                           const std::optional<QString>& backupWarning) {
    // Four failures share two endings. Untouched, NoBackup and PutBack all leave the file as it
    // was, so only MaybeChanged takes the other words.
    const QStringView end =
        failure == WriteFailure::MaybeChanged ? words.MaybeChanged : words.Untouched;
    QString refused;
    if (failure == WriteFailure::NoBackup) {
        refused =
            QStringLiteral("書き込む前のファイルのバックアップを作れず、書き込むと元に戻せなく"
                           "なるため、書き込みは始めませんでした。\n");
    }
    return refused + cause + QStringLiteral("\n\n") + end.toString() +
           (backupWarning ? QStringLiteral("\n\n") + *backupWarning : QString());
}

QString ReasonLine(const QString& reason) {
    return QStringLiteral("理由：%1").arg(reason);
}

// A negative size means that the length is not known, and the text then gives the limit alone.
QString BackupTooLongReason(qint64 size, qint64 longest) {
    // The division drops any remainder: a limit of 67108864 bytes shows as 64 MiB, and one of 1.5
    // MiB would show as 1.
    const qint64 mib = longest / (1024 * 1024);
    return size < 0
               ? QStringLiteral("ファイルがバックアップする上限の %1 MiB を超えています").arg(mib)
               : QStringLiteral(
                     "ファイルが %1 バイトあり、バックアップする上限の %2 MiB を超えています")
                     .arg(size)
                     .arg(mib);
}

// The cause goes in brackets, and the brackets are left out with an empty one.
QString FolderNotMadeReason(const QString& folder, const QString& why) {
    return QStringLiteral("フォルダー「%1」を作れません").arg(ShownPath(folder)) +
           (why.isEmpty() ? QString() : QStringLiteral("（%1）").arg(why));
}

QString BackupNotMadeWarning(const QString& savePath, const QString& cause,
                             const QString& backupFolder) {
    return QStringLiteral("ファイル「%1」のバックアップを作れませんでした。"
                          "書き込みはバックアップなしで行いました。\n%2\n"
                          "バックアップの保存先：%3")
        .arg(ShownPath(savePath), cause, ShownPath(backupFolder));
}

QString RestoreRefusedMessage(const QString& savePath, const QString& reason) {
    return QStringLiteral("ファイル「%1」をバックアップから戻せませんでした。\n理由：%2")
        .arg(ShownPath(savePath), reason);
}

QString NotASaveBackupReason(const QString& backupPath, qint64 size) {
    return QStringLiteral("バックアップ「%1」は %2 バイトで、セーブファイルではありません")
        .arg(ShownPath(backupPath))
        .arg(size);
}

// The arg call belongs to the literal alone and runs before the cause is joined on, so a percent
// sign in the cause is not taken for a marker.
QString SnapshotNotWrittenMessage(const QString& cause, const QString& snapshotPath) {
    return cause + QStringLiteral("\n\nシナリオファイル「%1」は書き込んでいません。")
                       .arg(ShownPath(snapshotPath));
}

QString SnapshotKeptMessage(const QString& cause) {
    return cause + QStringLiteral("\n\nシナリオファイルは書き込み前のままです。");
}

QString AnotherEditorWritingMessage(const QString& path) {
    return FileErrorMessage(path, FileAction::Write, kAnotherEditorWriting.toString());
}

// The shared constant has no full stop, which lets it serve as a reason in
// AnotherEditorWritingMessage and as a sentence here, where the stop is added.
QString AnotherEditorKeepsRecordNotice() {
    return kAnotherEditorWriting.toString() +
           QStringLiteral("。書き込みを元に戻すための記録はそのままにしました。");
}

QString RecordNotMadeMessage(const QString& cause) {
    return QStringLiteral("書き込みを元に戻すための記録を作れなかったので、"
                          "書き込みは始めませんでした。\n") +
           cause;
}

QString RecordSetAsideNotice(SetAsideReason why, const QString& recordPath,
                             const QString& recordedSave) {
    // Each reason is a clause in the plain form, because the template runs straight on from it
    // with the word for "because". A polite ending or a full stop would break the sentence.
    QString reason;
    switch (why) {
    case SetAsideReason::TooLong:
        reason = QStringLiteral("その記録が長すぎて壊れている");
        break;
    case SetAsideReason::Unreadable:
        reason = QStringLiteral("その記録が壊れていて読めない");
        break;
    // The only case that reads recordedSave; the other callers can leave it at its empty default.
    case SetAsideReason::SaveNotThere:
        reason = QStringLiteral("記録のセーブファイル「%1」が今は別のファイルであるか、もうない")
                     .arg(ShownPath(recordedSave));
        break;
    case SetAsideReason::SizeDiffers:
        reason = QStringLiteral("セーブファイルの大きさが記録と違う");
        break;
    case SetAsideReason::RewrittenSince:
        reason = QStringLiteral("セーブファイルがその後に書き換えられている");
        break;
    case SetAsideReason::NotAFile:
        reason = QStringLiteral("記録のファイルの場所に通常のファイルでないもの"
                                "（リンク、フォルダーなど）があった");
        break;
    }
    return QStringLiteral(
               "前回のセーブ（またはシナリオ変更）が途中で止まった記録が残っていましたが、"
               "%1ため、セーブファイルはそのままにしました。\n記録：%2")
        .arg(reason, ShownPath(recordPath));
}

namespace {

// The write a record tells of, as the user knows it.
QStringView WriteName(RecordedWrite what) {
    // Without a default case, a compiler can warn when a new kind of write has no name here. Save
    // leaves the switch for the final return, which also gives every path a value.
    switch (what) {
    case RecordedWrite::ScenarioChange:
        return u"シナリオ変更";
    case RecordedWrite::Restore:
        return u"バックアップから戻す操作";
    case RecordedWrite::Save:
        break;
    }
    return u"セーブ";
}

} // namespace

QString RolledBackNotice(RecordedWrite what) {
    return QStringLiteral(
               "前回の%1は途中で止まっていました。セーブファイルをその前の状態に戻しました。")
        .arg(WriteName(what));
}

// Promises another try at the next load, so it fits only where the record is still in place.
QString RecordNotPutBackMessage(const QString& cause, const QString& recordPath,
                                RecordedWrite what) {
    return cause + QStringLiteral("\n\n前回の%1は途中で止まっていましたが、"
                                  "セーブファイルを元に戻せませんでした。記録「%2」は残してあり、"
                                  "次に読み込むときにもう一度戻します。")
                       .arg(WriteName(what), ShownPath(recordPath));
}

QString RecordNotClearedNotice(const QString& recordPath) {
    return QStringLiteral("書き込みを元に戻すための記録「%1」を消せませんでした"
                          "（セーブファイルはもう記録の通りです）。")
        .arg(ShownPath(recordPath));
}

// A given notice takes the place of the general first sentence; the refusal follows on its own
// line either way.
QString EarlierWriteChangedSaveMessage(const std::optional<QString>& notice) {
    return notice.value_or(QStringLiteral("前回のセーブ（またはシナリオ変更）が"
                                          "途中で止まった記録がありました。")) +
           QStringLiteral("\nセーブファイルがその間に変わっていたので、今回の書き込みは"
                          "始めませんでした。");
}
