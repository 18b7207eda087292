// The one table of names typed into a rename, for the core's RenamePlatoon
// and RenameFleet and for both name screens (Form7, Form8): what a name
// holds after it, and the characters a refused name is refused for.
#pragma once

#include <vector>

namespace NameFit {

// A text typed, and the 18 characters the name holds afterwards.
struct Fitted {
    const char* Typed;
    const char* Held;
};

inline const Fitted kFitted[] = {
    {"ABCDEFGHIJKLMNOPQRSTUV", "ABCDEFGHIJKLMNOPQR"},
    {"Fleet of the Northern Sea", "Fleet of the North"},
    {"Red", "Red               "},
    {" Red  ", " Red              "},
    {"ＡＢＣ", "ＡＢＣ               "},
    {"", "                  "},
    {"一二三四五六七八九十一二三四五六七八九十", "一二三四五六七八九十一二三四五六七八"},
};

// A text refused, every character code page 932 cannot encode in it, and the
// message the name screens show.
struct Refused {
    const char* Typed;
    std::vector<char32_t> Characters;
    const char* Message;
};

inline const Refused kRefused[] = {
    {"한", {0xD55C}, "「한」(U+D55C) は、セーブファイルの名前に使えない文字です。"},
    {"Ａ小隊😀", {0x1F600}, "「😀」(U+1F600) は、セーブファイルの名前に使えない文字です。"},
    {"第한국艦隊😀한",
     {0xD55C, 0xAD6D, 0x1F600},
     "「한」(U+D55C)、「국」(U+AD6D)、「😀」(U+1F600) は、セーブファイルの名前に使えない文字です。"},
    {"A\uFFFD한",
     {0xFFFD, 0xD55C},
     "「한」(U+D55C) は、セーブファイルの名前に使えない文字です。\n"
     "名前に、セーブファイルの読み取れないバイトを表す文字「\uFFFD」が残っています。\n"
     "その文字を消すか別の文字に書き換えてから、もう一度「名称変更」を押してください。"},
};

} // namespace NameFit
