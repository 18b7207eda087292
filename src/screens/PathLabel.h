// A label that shows a file's path on one line: a path too long for it is
// cut in the middle of its folders, with "…", and the file name kept whole
// where it fits ("/home/user/…/Game/SAVE01.FTS"). The label's text, its tool
// tip and what a screen reader reads stay the whole path.
#pragma once

#include <QLabel>
#include <QString>

class QFontMetrics;

// The path as it fits into width in the font: whole when it fits; else its
// folders cut in the middle before the last separator, the file name whole;
// a file name too long by itself cut in its own middle.
QString ElidedPath(const QString& path, const QFontMetrics& metrics, int width);

class PathLabel : public QLabel {
    Q_OBJECT

public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override;
};
