// The screens' own texts that no .ui file holds: the title of their message
// boxes, the questions they ask with their answers, and the messages they
// build. Each text is one constant or one function, and the tests compare
// against these.
#pragma once

#include "bytes/ByteSpan.h"
#include "format/SaveData.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

namespace Screens {

// The title of every message and question box.
inline constexpr QStringView kMessageTitle = u"ＶＯＲＭＥＬデータエディタ";

// Asked before a write into a save file that changed on disk since the editor
// last knew it, with kWriteAnswer and kStopAnswer.
inline constexpr QStringView kChangedFileQuestion =
    u"このセーブファイルは読み込んだ後に書き換えられています（ゲームがセーブした可能性があります）"
    u"。"
    u"変更した項目だけを書き込みますか？";
// Asked before a scenario change into a save file that changed on disk since
// the editor last knew it, with kWriteAnswer and kStopAnswer: the change is
// built over the file as it is then.
inline constexpr QStringView kChangedFileScenarioQuestion =
    u"このセーブファイルは読み込んだ後に書き換えられています（ゲームがセーブした可能性があります）"
    u"。"
    u"今のファイルにシナリオ変更を書き込みますか？";
// The lines that follow kChangedFileQuestion when the game changed fields
// that the user changed too (one span each, in file order): each field named
// as its editor shows it, for example 「登録ＭＳＮｏ 12 のＭＳ・Ａ．Ｐ」; a save
// writes the user's values there. Empty for none.
QString BothChangedLines(const SaveData& data, const std::vector<ByteSpan>& spans);
inline constexpr QStringView kWriteAnswer = u"書き込む";
inline constexpr QStringView kStopAnswer = u"やめる";

// Asked before edits not yet saved would be left behind: on the main menu's
// Escape or close (kSaveAndGoBackAnswer, kGoBackWithoutSavingAnswer,
// kCancelAnswer), and on the chooser's or when the desktop session ends
// (kSaveAndQuitAnswer, kQuitWithoutSavingAnswer, kCancelAnswer).
// The question names the save that 「保存して…」 would write (the one loaded,
// whichever file the chooser shows).
inline constexpr QStringView kUnsavedEditsQuestion = u"保存していない変更があります。";
QString UnsavedEditsQuestion(const QString& savePath);
inline constexpr QStringView kSaveAndGoBackAnswer = u"保存して戻る";
inline constexpr QStringView kGoBackWithoutSavingAnswer = u"保存せずに戻る";
inline constexpr QStringView kSaveAndQuitAnswer = u"保存して終了";
inline constexpr QStringView kQuitWithoutSavingAnswer = u"保存せずに終了";
inline constexpr QStringView kCancelAnswer = u"キャンセル";

// The restore dialog's: the question before a restore of the save at path
// from the backup made at when (its local time as the dialog shows it),
// with kRestoreAnswer and kStopAnswer, and what it says afterwards: the save
// was restored and the file as it was is in the backup at undo, or the save
// already held the backup's bytes.
QString RestoreQuestion(const QString& path, const QString& when);
inline constexpr QStringView kRestoreAnswer = u"戻す";
QString RestoredMessage(const QString& path, const QString& when, const QString& undo);
QString AlreadyRestoredMessage(const QString& path, const QString& when);
// What the dialog says after it made a save that was gone anew.
QString MadeAnewMessage(const QString& path, const QString& when);

// Refuses a name with characters the save file cannot hold, on both name
// screens: every one of them, in the order typed. U+FFFD stands for bytes of
// the file that did not read as a character, and the message says so.
QString UnusableNameCharactersMessage(const std::vector<char32_t>& characters);

// The chooser's start in the home folder: the working folder was removed
// (given when the system still names it), or cannot be read for the reason.
QString MissingWorkingFolderMessage(const QString& folder, const QString& home);
QString UnreadableWorkingFolderMessage(const QString& folder, const QString& reason,
                                       const QString& home);

// More than one file on the command line: the first was opened, the others
// were not.
QString OnlyFirstArgumentOpenedMessage(const QString& opened, const QStringList& others);

// The chooser's: why a drive or a folder cannot be listed, the messages that
// give such a reason, and a path that names nothing.
inline constexpr QStringView kNoMediaReason =
    u"見つかりません（メディアが入っていないか、取り外されています）。";
inline constexpr QStringView kNotAFolderReason = u"フォルダではありません。";
inline constexpr QStringView kNotReadableReason = u"読み取りが許可されていません。";
QString UnreadableDriveMessage(const QString& root, QStringView reason);
QString UnopenableFolderMessage(const QString& folder, QStringView reason);
QString PathNotFoundMessage(const QString& path);
// The drive list's entry for one of the saves loaded last: its number in
// the list (1 the newest), its file name and its folder.
QString RecentSaveEntry(int number, const QString& path);
// The file list's menu entry that opens the restore dialog.
inline constexpr QStringView kRestoreMenuEntry = u"バックアップから戻す…";
// The file list's menu entry for a save of the folder that is gone but has
// backups: the restore dialog makes it anew.
QString GoneSaveMenuEntry(const QString& fileName);

// The restore dialog's captions: the heading of the list of the backups of
// the save named fileName; each backup's size and how it compares with the
// save now (the same, so many fields, or not readable); the lines for a
// backup that is no save, for a save without backups (and the folder they
// are kept in), and for a backup equal to the save.
QString BackupListHeading(const QString& fileName);
QString BackupSizeText(qint64 size);
inline constexpr QStringView kSameAsNowText = u"今と同じ";
QString DifferingFieldsText(qint64 count);
inline constexpr QStringView kUnreadableBackupText = u"読めません";
// A backup whose fields cannot be compared with the save's (one of the two
// is shorter than the layout).
inline constexpr QStringView kNotComparableText = u"比べられません";
// When a backup was made, as the dialog shows it, and for backups of the same
// second their order within it (1 the first made).
QString BackupTimeText(const QString& when, int number);
inline constexpr QStringView kNotASaveBackupLine =
    u"このバックアップはセーブファイルではないため、戻せません。";
inline constexpr QStringView kNoBackupsLine = u"このセーブファイルのバックアップはありません。";
// For a save that is gone: its column in the list, and the line below it.
inline constexpr QStringView kGoneSaveText = u"ファイルなし";
inline constexpr QStringView kGoneSaveLine =
    u"セーブファイルがありません。戻すと、このバックアップから新しく作ります。";
QString BackupFolderLine(const QString& folder);
inline constexpr QStringView kSameAsBackupLine = u"今のファイルはこのバックアップと同じです。";

// The user's actions whose file work can fail (FileWorkFailure), in the
// words of its message: what could not be done, and why.
inline constexpr QStringView kLoadWork = u"セーブファイルの読み込み";
inline constexpr QStringView kSaveWork = u"データセーブ";
inline constexpr QStringView kScenarioChangeWork = u"シナリオ変更";
inline constexpr QStringView kSnapshotCaptureWork = u"シナリオファイルの作成";
inline constexpr QStringView kBackupComparisonWork = u"バックアップとの比較";
inline constexpr QStringView kRestoreWork = u"バックアップから戻す操作";
QString WorkFailedMessage(QStringView what, const QString& reason);
// The reasons of failures that are no file's: memory ran out, or anything
// else, with what the failure says of itself (detail) where it says anything.
inline constexpr QStringView kOutOfMemoryReason = u"メモリーが足りません";
inline constexpr QStringView kUnexpectedErrorReason = u"予期しないエラー";
QString UnexpectedErrorReason(const QString& detail);

} // namespace Screens
