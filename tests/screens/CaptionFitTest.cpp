// Every caption of every form fits its control in the form font as the
// program finds it (ＭＳ ゴシック, or IPA Gothic, which has its metrics): a
// label's text within its box, wrapped lines included, and a button's within
// the room its style leaves for text. The captions are those the forms were
// designed with, read from their .ui files; placeholders that a form's load
// replaces are left out.
#include "QtPrinting.h"
#include "ScreenTestSupport.h"
#include "screens/Form1.h"
#include "screens/Form2.h"
#include "screens/Form3.h"
#include "screens/Form4.h"
#include "screens/Form5.h"
#include "screens/Form6.h"
#include "screens/Form7.h"
#include "screens/Form8.h"
#include "screens/Form9.h"
#include "screens/LoadedSave.h"
#include "screens/ScreenConventions.h"

#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QXmlStreamReader>
#include <functional>
#include <memory>
#include <vector>

namespace {

struct Caption {
    QString Control;
    QString Text;
};

// The texts the .ui file gives its labels and buttons, by control.
std::vector<Caption> DesignedCaptions(const QString& form) {
    QFile file(QStringLiteral(VORMEL_SCREENS_DIR "/") + form + QStringLiteral(".ui"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    QXmlStreamReader ui(&file);
    std::vector<std::pair<QString, QString>> widgets; // class and name, innermost last
    std::vector<Caption> captions;
    while (!ui.atEnd()) {
        ui.readNext();
        if (ui.isStartElement() && ui.name() == u"widget") {
            widgets.emplace_back(ui.attributes().value(QLatin1String("class")).toString(),
                                 ui.attributes().value(QLatin1String("name")).toString());
        } else if (ui.isEndElement() && ui.name() == u"widget") {
            widgets.pop_back();
        } else if (ui.isStartElement() && ui.name() == u"property" &&
                   ui.attributes().value(QLatin1String("name")) == u"text" && !widgets.empty() &&
                   (widgets.back().first == u"QLabel" || widgets.back().first == u"QPushButton")) {
            ui.readNextStartElement(); // <string>
            const QString text = ui.readElementText();
            if (!text.isEmpty()) {
                captions.push_back({widgets.back().second, text});
            }
        }
    }
    EXPECT_FALSE(ui.hasError()) << ui.errorString().toStdString();
    return captions;
}

// Where a line of text, placed in the room by the alignment, puts ink
// outside it: the pixels drawn count, not the advance or the line's height
// (a full-width "。" leaves the right part of its cell blank, an arrow the
// top and bottom of its line).
QString LineOverflow(const QFontMetrics& metrics, const QString& text, int alignment,
                     const QRect& room) {
    const int advance = metrics.horizontalAdvance(text);
    const QRect ink = metrics.tightBoundingRect(text);
    const int left = (alignment & Qt::AlignRight) != 0     ? room.width() - advance
                     : (alignment & Qt::AlignHCenter) != 0 ? (room.width() - advance) / 2
                                                           : 0;
    const int top = (alignment & Qt::AlignTop) != 0      ? 0
                    : (alignment & Qt::AlignBottom) != 0 ? room.height() - metrics.height()
                                                         : (room.height() - metrics.height()) / 2;
    const QRect drawn = ink.translated(left, top + metrics.ascent());
    if (QRect(QPoint(0, 0), room.size()).contains(drawn)) {
        return QString();
    }
    return QStringLiteral("ink %1,%2 to %3,%4; room 0,0 to %5,%6")
        .arg(drawn.left())
        .arg(drawn.top())
        .arg(drawn.right())
        .arg(drawn.bottom())
        .arg(room.width() - 1)
        .arg(room.height() - 1);
}

// Where the text goes wider or taller than the room the control has for it.
QString Overflow(QWidget* control, const QString& text) {
    const QFontMetrics metrics(control->font());
    if (auto* label = qobject_cast<QLabel*>(control)) {
        const int m = label->margin();
        const QRect room = label->contentsRect().adjusted(m, m, -m, -m);
        if (label->wordWrap()) {
            // A wrapped text fits where its last line is still inside.
            const QRect needed =
                metrics.boundingRect(room, int(label->alignment()) | Qt::TextWordWrap, text);
            return needed.height() <= room.height()
                       ? QString()
                       : QStringLiteral("%1 lines' height %2, room %3")
                             .arg(needed.height() / metrics.lineSpacing())
                             .arg(needed.height())
                             .arg(room.height());
        }
        return LineOverflow(metrics, text, int(label->alignment()), room);
    }
    auto* button = static_cast<QPushButton*>(control);
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = text;
    return LineOverflow(
        metrics, text, Qt::AlignCenter,
        button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button));
}

struct FormCase {
    const char* Name;
    std::function<std::unique_ptr<QWidget>()> Make;
};

template <typename Form> std::unique_ptr<QWidget> Make() {
    return std::make_unique<Form>();
}

const FormCase kForms[] = {
    {"Form1", Make<Form1>}, {"Form2", Make<Form2>}, {"Form3", Make<Form3>},
    {"Form4", Make<Form4>}, {"Form5", Make<Form5>}, {"Form6", Make<Form6>},
    {"Form7", Make<Form7>}, {"Form8", Make<Form8>}, {"Form9", Make<Form9>},
};

class CaptionFit : public ::testing::TestWithParam<FormCase> {
protected:
    void SetUp() override {
        ScreenTest::Reset();
        LoadedSave.Data = SaveData{};
        LoadedSave.Data.ScenarioCode = 1;
    }
};

TEST_P(CaptionFit, EveryCaptionFitsItsControl) {
    const FormCase& c = GetParam();
    const auto form = c.Make();
    const std::vector<Caption> captions = DesignedCaptions(QString::fromLatin1(c.Name));
    ASSERT_FALSE(captions.empty());
    for (const Caption& caption : captions) {
        auto* control = form->findChild<QWidget*>(caption.Control);
        ASSERT_NE(control, nullptr) << caption.Control.toStdString();
        // A placeholder that the form's load replaces is no caption.
        const auto* label = qobject_cast<QLabel*>(control);
        if ((label != nullptr ? label->text() : static_cast<QPushButton*>(control)->text()) !=
            caption.Text) {
            continue;
        }
        EXPECT_EQ(Overflow(control, caption.Text), QString())
            << c.Name << "." << caption.Control.toStdString() << " 「" << caption.Text.toStdString()
            << "」 in " << QFontInfo(control->font()).family().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(AllForms, CaptionFit, ::testing::ValuesIn(kForms),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
