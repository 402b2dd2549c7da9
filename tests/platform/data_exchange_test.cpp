/*
 * Tests the layer that copies member variables into Qt controls and back. Each form's
 * DoDataExchange lists pairs of control and variable. UpdateData(false) fills the controls from
 * the variables. UpdateData(true) reads the controls into the variables, in the listed order, and
 * runs each DDV range check on the value just read. The first refused field stops the exchange:
 * one message goes through the prompter with the form as parent, the field gets the focus with its
 * text selected, and UpdateData returns false. The tests also cover the number format and parse
 * helpers and combo boxes filled from an XMLEnumClass.
 */
#include "platform/data_exchange.h"

#include "support/fake_prompter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <xandril/xandril.h>

#include <limits>

namespace {

// A form with one control of every kind, exchanged in this order.
class Form : public QWidget, public platform::DataExchanger {
public:
    // The controls already exist here, since the member initializers run before this body. Adding
    // them to layouts parents them to the form, so they are deleted with it.
    Form()
    {
        auto* layout = new QVBoxLayout(this);
        for (QWidget* w : std::initializer_list<QWidget*>{name, label, notes, count, factor, gain, enabled, combo})
            layout->addWidget(w);
        auto* group = new QGroupBox(this);
        auto* groupLayout = new QVBoxLayout(group);
        // The radio buttons share one group box because Qt makes buttons with the same parent
        // auto-exclusive. Checking one therefore unchecks the others.
        for (QRadioButton* r : radios) {
            r->setParent(group);
            groupLayout->addWidget(r);
        }
        layout->addWidget(group);
        // The combo needs three items so that comboValue 1 and the saved index 2 are valid.
        combo->addItems({"A", "B", "C"});
    }

    QLineEdit* name = new QLineEdit;
    QLineEdit* label = new QLineEdit;
    QPlainTextEdit* notes = new QPlainTextEdit;
    QLineEdit* count = new QLineEdit;
    QLineEdit* factor = new QLineEdit;
    QLineEdit* gain = new QLineEdit;
    QCheckBox* enabled = new QCheckBox;
    QComboBox* combo = new QComboBox;
    std::vector<QRadioButton*> radios{new QRadioButton, new QRadioButton, new QRadioButton};

    // The non-ASCII characters and the ':' and ';' separators show that texts pass through
    // unchanged in both directions.
    std::string nameValue = "Grün:A;B";
    QString labelValue = "Ä label";
    std::string notesValue = "line 1\nline 2";
    int countValue = 7;
    double factorValue = 0.1;
    float gainValue = 0.1f;
    bool enabledValue = true;
    int comboValue = 1;
    int radioValue = 2;

protected:
    // The order of these calls is the exchange order. When count is refused, name has already been
    // stored but enabled has not. Each DDV line checks the variable its preceding DDX line just
    // read.
    void DoDataExchange(CDataExchange* pDX) override
    {
        DataExchanger::DoDataExchange(pDX);
        DDX_Text(pDX, name, nameValue);
        DDX_Text(pDX, label, labelValue);
        DDX_Text(pDX, notes, notesValue);
        DDX_Text(pDX, count, countValue);
        DDV_MinMaxInt(pDX, countValue, 0, 100);
        DDX_Text(pDX, factor, factorValue);
        DDV_MinMaxDouble(pDX, factorValue, -0.5, 1e6);
        DDX_Text(pDX, gain, gainValue);
        DDV_MinMaxFloat(pDX, gainValue, 0.0f, 2.5f);
        DDX_Check(pDX, enabled, enabledValue);
        DDX_CBIndex(pDX, combo, comboValue);
        // radioValue is the index of the checked button in this list, or -1 when none is checked.
        DDX_Radio(pDX, {radios[0], radios[1], radios[2]}, radioValue);
    }
};

class DataExchangeTest : public ::testing::Test {
protected:
    // The form must be shown and active, so that tests can read QApplication::focusWidget after a
    // refused field.
    void SetUp() override
    {
        form.show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }

    // Records the messages shown during a test. Most tests expect it to stay empty.
    FakePrompter prompter;
    Form form;
};

} // namespace

TEST_F(DataExchangeTest, ShowsEveryKindInItsFormat)
{
    // 1/3 is shown with 15 significant digits as a double ("0.333333333333333") and with 6 as a
    // float ("0.333333").
    form.factorValue = 1.0 / 3.0;
    form.gainValue = 1.0f / 3.0f;
    ASSERT_TRUE(form.UpdateData(false));
    EXPECT_EQ(form.name->text(), QString("Grün:A;B"));
    EXPECT_EQ(form.label->text(), QString("Ä label"));
    EXPECT_EQ(form.notes->toPlainText(), QString("line 1\nline 2"));
    EXPECT_EQ(form.count->text(), QString("7"));
    EXPECT_EQ(form.factor->text(), QString("0.333333333333333"));
    EXPECT_EQ(form.gain->text(), QString("0.333333"));
    EXPECT_TRUE(form.enabled->isChecked());
    EXPECT_EQ(form.combo->currentIndex(), 1);
    EXPECT_TRUE(form.radios[2]->isChecked());
    EXPECT_TRUE(prompter.shown.empty());
}

TEST(DataExchange, NumberFormats)
{
    struct Row {
        double value;
        const char* text;
    };
    // Doubles use 15 significant digits and switch to exponent form for large or small values.
    // 123456789012345678 rounds at the 15th digit to "1.23456789012346e+17".
    for (const Row& row : {Row{0.1, "0.1"}, Row{1e20, "1e+20"}, Row{-2.5e-7, "-2.5e-07"}, Row{123456789012345678.0, "1.23456789012346e+17"},
                           Row{0.0, "0"}}) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(platform::FormatDouble(row.value), QString(row.text));
    }
    EXPECT_EQ(platform::FormatFloat(0.1f), QString("0.1"));
    // Floats use 6 significant digits: 1234567 becomes "1.23457e+06".
    EXPECT_EQ(platform::FormatFloat(1234567.0f), QString("1.23457e+06"));
    // INT_MIN must be formatted in full, with its sign.
    EXPECT_EQ(platform::FormatInt(std::numeric_limits<int>::min()), QString("-2147483648"));
}

TEST_F(DataExchangeTest, SavesEditedControlsBack)
{
    ASSERT_TRUE(form.UpdateData(false));
    form.name->setText("Neu:X");
    form.label->setText("QString");
    form.notes->setPlainText("a\nb\nc");
    // Spaces around the number and an exponent are accepted: " 42 " reads as 42, and "-2e-1" as
    // -0.2.
    form.count->setText(" 42 ");
    form.factor->setText("-2e-1");
    form.gain->setText("2.5");
    form.enabled->setChecked(false);
    form.combo->setCurrentIndex(2);
    form.radios[0]->setChecked(true);

    ASSERT_TRUE(form.UpdateData(true));
    EXPECT_EQ(form.nameValue, "Neu:X");
    EXPECT_EQ(form.labelValue, QString("QString"));
    EXPECT_EQ(form.notesValue, "a\nb\nc");
    EXPECT_EQ(form.countValue, 42);
    EXPECT_EQ(form.factorValue, -0.2);
    EXPECT_EQ(form.gainValue, 2.5f);
    EXPECT_FALSE(form.enabledValue);
    EXPECT_EQ(form.comboValue, 2);
    EXPECT_EQ(form.radioValue, 0);
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(DataExchangeTest, ShownValuesReadBackUnchanged)
{
    // Numbers with more digits than their texts show, and texts longer than an edit's limit:
    // reading back what is shown keeps every one of them exactly.
    form.factorValue = 0.1 + 0.2;
    // 0.1 + 0.2 is shown as "0.3" and 1.23456789f as "1.23457". If the text still equals what was
    // shown, the read-back keeps the exact original value instead of parsing the rounded text.
    form.gainValue = 1.23456789f;
    // 40000 bytes is more than a QLineEdit's default maximum length of 32767. The label's limit of
    // 5 likewise cuts what the edit shows, but the variable still comes back whole.
    form.nameValue = std::string(40000, 'x') + "Grün";
    form.label->setMaxLength(5);
    form.labelValue = "länger als fünf";
    ASSERT_TRUE(form.UpdateData(false));
    EXPECT_EQ(form.factor->text(), QString("0.3"));
    EXPECT_EQ(form.gain->text(), QString("1.23457"));
    ASSERT_TRUE(form.UpdateData(true));
    EXPECT_EQ(form.factorValue, 0.1 + 0.2);
    EXPECT_EQ(form.gainValue, 1.23456789f);
    EXPECT_TRUE(form.nameValue == std::string(40000, 'x') + "Grün") << form.nameValue.size() << " bytes";
    EXPECT_EQ(form.labelValue, QString("länger als fünf"));
    EXPECT_EQ(form.countValue, 7);

    // A text edited to another number is taken as typed.
    form.factor->setText("0.30");
    ASSERT_TRUE(form.UpdateData(true));
    EXPECT_EQ(form.factorValue, 0.3);
    // A shown value that is no finite number is still refused.
    form.factorValue = std::numeric_limits<double>::infinity();
    ASSERT_TRUE(form.UpdateData(false));
    EXPECT_FALSE(form.UpdateData(true));
    EXPECT_EQ(prompter.Texts().size(), 1u);
}

TEST_F(DataExchangeTest, NoneChosenShowsAsMinusOne)
{
    // -1 unchecks every radio button. The out-of-range combo value 5 leaves no item selected, and
    // both read back as -1.
    form.radioValue = -1;
    form.comboValue = 5;
    ASSERT_TRUE(form.UpdateData(false));
    for (QRadioButton* r : form.radios)
        EXPECT_FALSE(r->isChecked());
    EXPECT_EQ(form.combo->currentIndex(), -1);
    ASSERT_TRUE(form.UpdateData(true));
    EXPECT_EQ(form.radioValue, -1);
    EXPECT_EQ(form.comboValue, -1);
}

TEST_F(DataExchangeTest, ParsesWholeTextsOnly)
{
    struct Row {
        const char* text;
        bool ok;
        double value;
    };
    // An int must be the whole text: optional surrounding whitespace and one sign, decimal digits
    // only, and no overflow beyond int. On failure the target keeps its value, shown here by the
    // -99 sentinel.
    const Row ints[] = {{"42", true, 42},  {" -17\t", true, -17},  {"+7", true, 7},          {"2147483647", true, 2147483647},
                        {"abc", false, 0}, {"", false, 0},         {"   ", false, 0},        {"1,5", false, 0},
                        {"1.0", false, 0}, {"4 2", false, 0},      {"99999999999", false, 0}, {"+-1", false, 0},
                        {"0x10", false, 0}, {"12abc", false, 0}};
    for (const Row& row : ints) {
        SCOPED_TRACE(row.text);
        int value = -99;
        EXPECT_EQ(platform::ParseInt(row.text, value), row.ok);
        EXPECT_EQ(value, row.ok ? static_cast<int>(row.value) : -99);
    }
    // Doubles may omit the digits before or after the point. "nan", "inf", a value that overflows
    // to infinity (1e999), hexadecimal floats and trailing characters are refused.
    const Row doubles[] = {{"1.5", true, 1.5},  {" -2e3 ", true, -2000}, {".5", true, 0.5},    {"5.", true, 5},
                           {"+1", true, 1},     {"1,5", false, 0},       {"abc", false, 0},    {"", false, 0},
                           {"nan", false, 0},   {"inf", false, 0},       {"1e999", false, 0},  {"1.5x", false, 0},
                           {"1.5.2", false, 0}, {"0x1p3", false, 0}};
    for (const Row& row : doubles) {
        SCOPED_TRACE(row.text);
        double value = -99;
        EXPECT_EQ(platform::ParseDouble(row.text, value), row.ok);
        EXPECT_EQ(value, row.ok ? row.value : -99);
    }
    float f = -99;
    // 1e39 is beyond the largest float, about 3.4e38, so it is refused even though it fits in a
    // double.
    EXPECT_FALSE(platform::ParseFloat("1e39", f));
    EXPECT_TRUE(platform::ParseFloat("3.25", f));
    EXPECT_EQ(f, 3.25f);
}

// A refused field: the German message over the form, the focus on that field, false, and
// neither that variable nor any exchanged after it changes.
TEST_F(DataExchangeTest, RefusedFieldStopsTheExchange)
{
    struct Row {
        const char* name;
        // A pointer to member, so that each row names the line edit that receives its bad text.
        QLineEdit* Form::*field;
        const char* text;
        const char* message;
    };
    const Row rows[] = {
        {"int letters", &Form::count, "abc", "Bitte geben Sie eine ganze Zahl ein."},
        {"int empty", &Form::count, "", "Bitte geben Sie eine ganze Zahl ein."},
        {"int comma", &Form::count, "1,5", "Bitte geben Sie eine ganze Zahl ein."},
        {"int overflow", &Form::count, "99999999999", "Bitte geben Sie eine ganze Zahl ein."},
        {"int range", &Form::count, "150", "Bitte geben Sie eine ganze Zahl zwischen 0 und 100 ein."},
        {"double letters", &Form::factor, "x", "Bitte geben Sie eine Zahl ein."},
        {"double comma", &Form::factor, "0,5", "Bitte geben Sie eine Zahl ein."},
        {"double range", &Form::factor, "-1", "Bitte geben Sie eine Zahl zwischen -0.5 und 1000000 ein."},
        {"float range", &Form::gain, "3", "Bitte geben Sie eine Zahl zwischen 0 und 2.5 ein."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh form for each row, so that values stored by a previous row cannot leak into this
        // one.
        Form f;
        f.show();
        f.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
        ASSERT_TRUE(f.UpdateData(false));
        // Drops anything shown while loading, so that the single expected message is the only
        // entry.
        prompter.shown.clear();
        // All three checked numbers get valid texts first, so that only the row's field can be
        // refused.
        f.count->setText("50");
        f.factor->setText("0.5");
        f.gain->setText("1");
        (f.*row.field)->setText(row.text);
        // enabled comes after every numeric field in the exchange order, and name comes before
        // them. This lets the test show where the exchange stopped.
        f.enabled->setChecked(false);
        f.name->setText("changed");

        EXPECT_FALSE(f.UpdateData(true));
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].text, QString::fromUtf8(row.message));
        EXPECT_EQ(prompter.shown[0].parent, &f);
        // The refused field gets the focus, with its whole text selected.
        EXPECT_EQ(QApplication::focusWidget(), f.*row.field);
        EXPECT_EQ((f.*row.field)->selectedText(), QString(row.text));
        EXPECT_EQ(f.nameValue, "changed"); // exchanged before the failure
        EXPECT_TRUE(f.enabledValue);       // after it: unchanged
    }
}

TEST_F(DataExchangeTest, RangeChecksOnlyWhenSaving)
{
    // 1000 is outside 0..100, but DDV checks run only when saving, so loading shows it without a
    // message.
    form.countValue = 1000;
    EXPECT_TRUE(form.UpdateData(false));
    EXPECT_EQ(form.count->text(), QString("1000"));
    EXPECT_TRUE(prompter.shown.empty());
}

TEST(DataExchange, EnumerationComboExchangesOnlyWhileFilled)
{
    ns_xandril::XMLEnumClass modes;
    for (const char* text : {"Linear", "Spline", "Akima"})
        modes.addEntry(text);
    modes.setIndex(2);
    QComboBox combo;
    // One exchange object per direction, with no window. The second argument selects saving.
    CDataExchange load(nullptr, false);
    CDataExchange save(nullptr, true);

    // While the combo is empty, neither direction does anything: the combo stays empty and the
    // index stays 2.
    DDX_CBIndex(&load, &combo, modes);
    DDX_CBIndex(&save, &combo, modes);
    EXPECT_EQ(combo.count(), 0);
    EXPECT_EQ(modes.getIndex(), 2);

    platform::FillComboBox(&combo, modes);
    ASSERT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.itemText(0), QString("Linear"));
    EXPECT_EQ(combo.itemText(2), QString("Akima"));
    DDX_CBIndex(&load, &combo, modes);
    EXPECT_EQ(combo.currentIndex(), 2);
    combo.setCurrentIndex(0);
    DDX_CBIndex(&save, &combo, modes);
    EXPECT_EQ(modes.getIndex(), 0);

    ns_xandril::XMLEnumClass two;
    two.addEntry("A");
    two.addEntry("B");
    // Filling again replaces the items rather than appending, so the count is 2, not 5.
    platform::FillComboBox(&combo, two);
    EXPECT_EQ(combo.count(), 2);
}

namespace {

// A form with one checked number in a box.
class BoxedForm : public QWidget, public platform::DataExchanger {
public:
    // The edit lies inside the group box, so hiding the box also hides the edit.
    BoxedForm()
    {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(box);
        (new QVBoxLayout(box))->addWidget(edit);
    }
    QGroupBox* box = new QGroupBox;
    QLineEdit* edit = new QLineEdit;
    int value = 5;

protected:
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Text(pDX, edit, value);
        DDV_MinMaxInt(pDX, value, 0, 10);
    }
};

} // namespace

// A field hidden in the form's current mode (itself or its box) is never checked: no message,
// no stop; a number in it is taken, a text that is none leaves the variable. A shown field
// is checked, also while the form itself is not shown yet or hidden (a number out of range
// is then taken before its check stops the exchange, as for any form of this layer).
TEST(DataExchange, HiddenFieldsAreNeverChecked)
{
    // Nothing leaves the form never shown. Form shows it and then hides it. Field and Box hide
    // only the edit or its box.
    enum class Hide { Nothing, Field, Box, Form };
    const struct {
        const char* what;
        Hide hide;
        const char* text;
        bool taken;
        int value;
    } rows[] = {
        {"shown, out of range", Hide::Nothing, "50", false, 50},
        {"shown, no number", Hide::Nothing, "x", false, 5},
        {"form hidden, field shown", Hide::Form, "50", false, 50},
        {"field hidden, out of range", Hide::Field, "50", true, 50},
        {"field hidden, no number", Hide::Field, "x", true, 5},
        {"box hidden, out of range", Hide::Box, "-3", true, -3},
        {"box hidden, no number", Hide::Box, "", true, 5},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        FakePrompter prompter;
        BoxedForm form;
        if (row.hide == Hide::Form) {
            form.show();
            form.hide();
        }
        if (row.hide == Hide::Field)
            form.edit->hide();
        if (row.hide == Hide::Box)
            form.box->hide();
        form.edit->setText(row.text);
        // taken means UpdateData returns true with no message. A number is then stored even when
        // out of range. A text that is no number leaves value at its initial 5.
        EXPECT_EQ(form.UpdateData(true), row.taken);
        EXPECT_EQ(prompter.shown.size(), row.taken ? 0u : 1u);
        EXPECT_EQ(form.value, row.value);
    }
}

// A long edited text is read back as UTF-8 in pieces: characters of two, three and four bytes
// (a surrogate pair in the edit) come back whole wherever they fall, a pair astride every
// possible cut included.
TEST_F(DataExchangeTest, LongTextsReadBackAsTheirUtf8)
{
    const struct Row {
        const char* what;
        std::string unit;
        // The lead shifts where the multi-byte units fall, so that their bytes cross every
        // possible piece boundary.
        std::size_t lead; // ASCII in front, so that the units fall across piece ends
    } rows[] = {
        {"ASCII only", "abc\n", 0},
        {"umlauts", "Grün ä\n", 1},
        {"three bytes", "\xe2\x82\xac", 2},
        {"surrogate pairs, even", "\xf0\x9f\x98\x80", 0},
        {"surrogate pairs, odd", "\xf0\x9f\x98\x80", 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::string expected(r.lead, 'x');
        // The text is built up to at least 60000 bytes from whole units, so no unit is cut off at
        // the end.
        while (expected.size() < 60000)
            expected += r.unit;
        // Loads first, so that each row starts from the form's variables before the notes edit is
        // overwritten.
        ASSERT_TRUE(form.UpdateData(false));
        form.notes->setPlainText(QString::fromStdString(expected));
        ASSERT_TRUE(form.UpdateData(true));
        EXPECT_EQ(form.notesValue.size(), expected.size());
        // Comparing the strings with == rather than EXPECT_EQ keeps a 60000-byte mismatch from
        // being printed.
        EXPECT_TRUE(form.notesValue == expected);
    }
}
