// File names as text that keeps every byte. On POSIX a name is bytes, which
// need not be UTF-8 text: a byte that is not part of valid UTF-8 becomes the
// lone surrogate U+DC00 + the byte's value (U+DC80..U+DCFF; no valid text
// holds one), and back. A name taken this way from a folder listing or a
// command line opens the very file it came from. On Windows names are text
// already.
#pragma once

#include <QByteArray>
#include <QString>

namespace FileNames {

// The text of a name's bytes (POSIX), every byte kept.
QString Text(const QByteArray& bytes);

// The bytes the system takes for a name's text: each escaped byte as it was,
// the rest as UTF-8 (POSIX); Qt's encoding of the name (Windows).
QByteArray Bytes(const QString& text);

// The name as messages and labels show it: an escaped byte as U+FFFD.
QString Shown(const QString& text);

} // namespace FileNames
