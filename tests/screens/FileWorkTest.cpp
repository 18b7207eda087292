// Whatever a handler's file work raises ends in a message, never in the end
// of the program.
#include "SaveError.h"
#include "ScreenConventions.h"

#include <gtest/gtest.h>
#include <new>
#include <stdexcept>

TEST(FileWorkTest, EveryFailureBecomesAMessageNamingWhatFailed) {
    const struct {
        const char* What;
        void (*Raise)();
        QString Expected; // empty: the work ends normally
    } cases[] = {
        {"nothing raised", [] {}, QString()},
        {"a file error",
         [] { throw SaveFileError(QStringLiteral("ファイル「a」を開けませんでした。")); },
         QStringLiteral("ファイル「a」を開けませんでした。")},
        {"memory ran out", [] { throw std::bad_alloc(); },
         QStringLiteral("データセーブができませんでした。\n理由：メモリーが足りません")},
        {"another exception", [] { throw std::length_error("vector too long"); },
         QStringLiteral(
             "データセーブができませんでした。\n理由：予期しないエラー（vector too long）")},
        {"something that is no exception", [] { throw 42; },
         QStringLiteral("データセーブができませんでした。\n理由：予期しないエラー")},
    };
    for (const auto& c : cases) {
        std::optional<QString> message;
        ASSERT_NO_THROW(message = Screens::FileWorkFailure(QStringLiteral("データセーブ"), c.Raise))
            << c.What;
        EXPECT_EQ(message.value_or(QString()), c.Expected) << c.What;
        EXPECT_EQ(message.has_value(), !c.Expected.isEmpty()) << c.What;
    }
}
