// What a vormel-save command wrote to its two outputs, and its status.
#pragma once

#include "cli/TextOutput.h"

#include <QString>
#include <functional>

struct Result {
    int Status = -1;
    QString Out;
    QString Err;
};

// Runs command with outputs into a Result's texts.
inline Result Capture(const std::function<int(TextOutput&, TextOutput&)>& command) {
    Result result;
    TextOutput out(&result.Out);
    TextOutput err(&result.Err);
    result.Status = command(out, err);
    return result;
}
