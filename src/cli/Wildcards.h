// File arguments with "*" and "?" expanded as a Unix shell expands them. On
// Windows neither cmd nor the program's start-up does it, so that
// "vormel-save check Save*.fts" would name one file called "Save*.fts".
#pragma once

#include <QStringList>

// Each argument with "*" or "?" becomes the paths it matches, sorted, "*"
// any run of characters and "?" one, in any letter case, in any part of the
// path (a part that is no last part matches folders only); a name that
// begins with "." matches only a pattern that does. The parts without a
// pattern are kept as written, with their separators ("/" or "\"). An
// argument that matches nothing, and one without a pattern, stays as it is.
QStringList ExpandWildcards(const QStringList& arguments);
