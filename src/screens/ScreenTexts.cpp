#include "screens/ScreenTexts.h"

#include <QStringList>
#include <algorithm>

namespace Screens {

QString UnusableNameCharactersMessage(const std::vector<char32_t>& characters) {
    constexpr char32_t kUnreadByte = 0xFFFD;
    QStringList named;
    for (const char32_t c : characters) {
        if (c != kUnreadByte) {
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
    if (std::find(characters.begin(), characters.end(), kUnreadByte) != characters.end()) {
        parts << QStringLiteral("名前に、セーブファイルの読み取れないバイトを表す文字「\uFFFD」が"
                                "残っています。\nその文字を消すか別の文字に書き換えてから、"
                                "もう一度「名称変更」を押してください。");
    }
    return parts.join(QLatin1Char('\n'));
}

} // namespace Screens
