#include "SaveError.h"

#include "SaveLayout.h"

#include <cerrno>
#include <cstring>

namespace {

struct ReasonWords {
    int Code;
    const char16_t* Words;
};

// The failures a player meets, in the program's own words.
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

QString SystemErrorReason(const SystemError& error) {
    if (error.Code == 0) {
        return error.Text;
    }
    for (const ReasonWords& r : kReasons) {
        if (r.Code == error.Code) {
            return QString::fromUtf16(r.Words);
        }
    }
    return QString::fromLocal8Bit(std::strerror(error.Code));
}

QString NotRegularFileMessage(const QString& path) {
    return QStringLiteral(
               "ファイル「%1」はセーブファイルではありません（通常のファイルではありません）。")
        .arg(ShownPath(path));
}

QString TooShortForSaveMessage(const QString& path, qint64 size) {
    return QStringLiteral("ファイル「%1」はセーブファイルとして短すぎます。\n"
                          "大きさ：%2 バイト（%3 バイト以上必要です）")
        .arg(ShownPath(path))
        .arg(size)
        .arg(SaveLayout::kMinFileSize);
}
