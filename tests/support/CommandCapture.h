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

// A message as vormel-save writes it on its error output: each line after
// the program's name.
inline QString Said(const QString& message) {
    QString said;
    for (const QString& line : message.split(u'\n')) {
        said += QStringLiteral("vormel-save: ") + line + u'\n';
    }
    return said;
}
