// What a screen reader is told about every form: each control the focus
// reaches has a name, the caption beside it or words for what it does, and
// never the value it shows; a value label is labelled by its caption.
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
#include "screens/RestoreDialog.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QDir>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

namespace {

struct Name {
    const char* Control;
    const char* Spoken;
};

// A control and the caption that labels it.
struct Relation {
    const char* Control;
    const char* Caption;
};

struct FormCase {
    const char* Form;
    std::function<std::unique_ptr<QWidget>()> Make;
    std::vector<Name> Names;         // controls not named by a caption of their own
    std::vector<Relation> Relations; // controls labelled by a caption beside them
};

void PrintTo(const FormCase& c, std::ostream* os) {
    *os << c.Form;
}

template <typename Form> std::unique_ptr<QWidget> Make() {
    return std::make_unique<Form>();
}

const FormCase kForms[] = {
    {"Form1",
     Make<Form1>,
     {{"Drive1", "ドライブ"}, {"Dir1", "フォルダ"}, {"File1", "ファイル"}},
     {}},
    {"Form2",
     Make<Form2>,
     {},
     {{"Label2", "Label1_1"},
      {"Label7", "Label2"}, // the title follows the scenario's number
      {"Label3", "Label1_2"},
      {"Label8", "Label1_6"},
      {"Label4", "Label1_3"},
      {"Label5", "Label1_4"},
      {"Label6", "Label1_5"}}},
    {"Form3",
     Make<Form3>,
     {{"Text1", "追加装甲"},
      {"Text2", "カートリッジ"},
      {"Text3", "煙幕"},
      {"Text4", "発光弾"},
      {"Text5", "ダミー（ＷＳ、ＭＳ）"}},
     {{"Text1", "Label1_0"},
      {"Text2", "Label1_1"},
      {"Text3", "Label1_2"},
      {"Text4", "Label1_3"},
      {"Text5", "Label1_4"}}},
    {"Form4",
     Make<Form4>,
     {{"Combo1", "ＭＳ"},
      {"Text1", "ＭＳ・Ａ．Ｐ"},
      {"Text2", "ＭＳ・ＥＸＰ"},
      {"Command3", "前のＭＳ"},
      {"Command4", "次のＭＳ"}},
     {{"Label1", "Label7_0"},
      {"Label2", "Label7_1"},
      {"Combo1", "Label7_2"},
      {"Text1", "Label7_3"},
      {"Text2", "Label7_4"}}},
    {"Form5", Make<Form5>, {}, {}},
    {"Form6",
     Make<Form6>,
     {{"Combo1", "戦艦"},
      {"Text1", "戦艦ＡＰ"},
      {"Text2", "戦艦ＥＸＰ"},
      {"Command3", "前の戦艦"},
      {"Command4", "次の戦艦"}},
     {{"Label2", "Label1_0"},
      {"Combo1", "Label1_1"},
      {"Text1", "Label1_2"},
      {"Text2", "Label1_3"}}},
    {"Form7",
     Make<Form7>,
     {{"Text1", "小隊名"}, {"Command3", "前の小隊"}, {"Command4", "次の小隊"}},
     {{"Text1", "Label1_0"},
      {"Label1_3", "Label1_1"},
      {"Label1_4", "Label1_2"},
      {"Label1_6", "Label1_5"},
      {"Label1_8", "Label1_7"},
      {"Label1_10", "Label1_9"},
      {"Label1_14", "Label1_11"},
      {"Label1_15", "Label1_12"},
      {"Label1_16", "Label1_13"}}},
    {"Form8",
     Make<Form8>,
     {{"Text1", "戦艦名"}, {"Command3", "前の艦隊"}, {"Command4", "次の艦隊"}},
     {{"Text1", "Label1_0"},
      {"Label1_3", "Label1_1"},
      {"Label1_4", "Label1_2"},
      {"Label1_6", "Label1_5"},
      {"Label1_8", "Label1_7"},
      {"Label1_14", "Label1_11"},
      {"Label1_15", "Label1_12"},
      {"Label1_16", "Label1_13"}}},
    {"Form9", Make<Form9>, {{"Combo1", "シナリオ"}}, {}},
    {"RestoreDialog",
     [] {
         return std::make_unique<RestoreDialog>(
             QDir::temp().filePath(QStringLiteral("Save001.fts")));
     },
     {{"List1", "バックアップ"}, {"List2", "戻すと変わるところ（今のファイル → バックアップ）"}},
     {}},
};

// What a control shows as its value: a list its chosen entry (Qt gives a
// list's name as its value), anything else its accessible value.
QString ShownValue(QWidget* control, QAccessibleInterface* accessible) {
    if (const auto* list = qobject_cast<QAbstractItemView*>(control)) {
        return list->currentIndex().data().toString();
    }
    return accessible->text(QAccessible::Value);
}

class AccessibleNames : public ::testing::TestWithParam<FormCase> {
protected:
    void SetUp() override {
        ScreenTest::Reset();
        LoadedSave.Data = SaveData{};
        LoadedSave.Data.ScenarioCode = 1;
        Form = GetParam().Make();
    }

    QAccessibleInterface* Accessible(const char* control) {
        QWidget* widget = ScreenTest::Get(Form.get(), control);
        return widget != nullptr ? QAccessible::queryAccessibleInterface(widget) : nullptr;
    }

    std::unique_ptr<QWidget> Form;
};

// Every control the focus can reach, hidden ones included (they are shown
// later), the text field and the drop-down list of a combo box too.
TEST_P(AccessibleNames, EveryFocusableControlHasANameThatIsNotItsValue) {
    const auto controls = Form->findChildren<QWidget*>();
    int checked = 0;
    for (QWidget* control : controls) {
        if ((control->focusPolicy() & Qt::TabFocus) == 0) {
            continue;
        }
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        ASSERT_NE(accessible, nullptr);
        const QString name = accessible->text(QAccessible::Name);
        const QString value = ShownValue(control, accessible);
        SCOPED_TRACE(control->metaObject()->className());
        SCOPED_TRACE(control->objectName().toStdString() + " of " +
                     (control->parentWidget() != nullptr
                          ? control->parentWidget()->objectName().toStdString()
                          : std::string()));
        EXPECT_FALSE(name.isEmpty());
        EXPECT_NE(name, value) << "value " << value.toStdString();
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

TEST_P(AccessibleNames, ControlsSayWhatTheyAreFor) {
    for (const Name& name : GetParam().Names) {
        SCOPED_TRACE(name.Control);
        QAccessibleInterface* accessible = Accessible(name.Control);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->text(QAccessible::Name).toStdString(), name.Spoken);
    }
}

TEST_P(AccessibleNames, ControlsAreLabelledByTheirCaptions) {
    for (const Relation& relation : GetParam().Relations) {
        SCOPED_TRACE(relation.Control);
        QAccessibleInterface* control = Accessible(relation.Control);
        QAccessibleInterface* caption = Accessible(relation.Caption);
        ASSERT_NE(control, nullptr);
        ASSERT_NE(caption, nullptr);
        std::vector<QString> labels;
        for (const auto& [label, kind] : control->relations(QAccessible::Label)) {
            labels.push_back(label->object()->objectName());
        }
        EXPECT_EQ(labels, std::vector<QString>{caption->object()->objectName()});
    }
}

INSTANTIATE_TEST_SUITE_P(AllForms, AccessibleNames, ::testing::ValuesIn(kForms),
                         [](const auto& info) { return std::string(info.param.Form); });

// The drive list has no text field: the entry it shows is read as its text.
TEST(AccessibleComboBox, ReadsTheChosenEntryOfAListWithoutTextField) {
    Form1 chooser;
    auto* drives = ScreenTest::Get<QComboBox>(&chooser, "Drive1");
    ASSERT_NE(drives, nullptr);
    ASSERT_FALSE(drives->currentText().isEmpty());
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(drives);
    ASSERT_NE(accessible->textInterface(), nullptr);
    QAccessibleTextInterface* text = accessible->textInterface();
    EXPECT_EQ(text->text(0, text->characterCount()), drives->currentText());
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("ドライブ"));
}

} // namespace
