// vormel-save's two commands that write saves: set (assignments in the field
// names of dump) and apply (a dump document, whole or in part). Each file is
// loaded, changed and saved exactly as the editor's 「データセーブ」 does it,
// through ReadSave and WriteSave: the backup before the first write, the
// rollback record, only the changed bytes, nothing written when nothing
// changes.
#pragma once

#include "cli/InputFile.h"
#include "cli/TextOutput.h"

#include <QStringList>
#include <vector>

namespace EditCommands {

// Exit status of a refused assignment or document (0 and 2 as the reports).
inline constexpr int kRefused = 3;

struct Options {
    bool DryRun = false;       // write nothing; print the lines diff would print
    bool Clamp = false;        // clamp numbers as the editors do instead of refusing them
    bool OnlyEditable = false; // apply: write the editable fields, skip the others
};

// Each file is done on its own: a file that cannot be read or written gets
// its message on err and the others go on. out gets one line per file
// ("<n> fields written", "nothing to change"), or with DryRun the lines of
// diff between the file now and the file after; with several files each line
// starts with its file's name and ": ". The status is the worst of the
// files'.
int Set(const std::vector<FileName>& files, const QStringList& assignments, const Options& options,
        TextOutput& out, TextOutput& err);
// edits names the document; "-" is the standard input.
int Apply(const std::vector<FileName>& files, const FileName& edits, const Options& options,
          TextOutput& out, TextOutput& err);

} // namespace EditCommands
