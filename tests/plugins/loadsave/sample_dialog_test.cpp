// The digitiser module and its form: checks before the picture opens, the picture file, and a
// whole run through the digitising dialog, which the fake prompter runs without a modal loop.
#include "image_dialog.h"
#include "loadsave_test_support.h"
#include "sample_dialog.h"
#include "module_support.h"
#include "spec_data_module.h"

#include "support/fake_file_chooser.h"
#include "support/fake_prompter.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace loadsave_test;

namespace {

constexpr char kSpecPath[] = "Daten|im|port:Spek|trenbild digi|ta|li|sie|ren";

// Fixture with a SpecDataModule registered in host and a SampleDialog bound to it. Members are
// built in declaration order. So host exists before module's initializer calls AddModule, and form
// exists before the constructor body calls SetModule and InitModuleEditor.
class SampleDialogTest : public ::testing::Test {
protected:
    SampleDialogTest()
        : module(AddModule<SpecDataModule>(host, kSpecPath))
    {
        form.SetModule(&module);
        form.InitModuleEditor();
    }

    // Types text into the line edit with that object name. findChild returns null when no child
    // has the name, so the name must match the form's.
    void Set(const char* edit, const char* text) { form.findChild<QLineEdit*>(edit)->setText(QString::fromUtf8(text)); }

    // A 300 x 200 white picture in the temporary folder, chosen through "BILD LADEN".
    std::string ChoosePicture(const char* name = "scan.png")
    {
        // A 300 x 200 picture filled white; the digitising run below clicks at offsets that match
        // this size.
        QImage picture(300, 200, QImage::Format_RGB32);
        picture.fill(Qt::white);
        const std::string path = dir.file(name);
        picture.save(QString::fromStdString(path));
        // The fake chooser hands this path back when the form asks for a file.
        chooser.answer = QString::fromStdString(path);
        form.OnBnClickedLoadPicture();
        return path;
    }

    test_support::TempDir dir;
    RecordingHost host;
    FakePrompter prompter;
    FakeFileChooser chooser;
    SpecDataModule& module;
    SampleDialog form;
};

} // namespace

// A module built on its own, with no host and no picture; RunLoad is expected to return false.
TEST(SpecDataModule, IsAPictureLoaderThatLoadsNothingByItself)
{
    SpecDataModule module;
    EXPECT_EQ(module.getClassName(), "Load_Spec");
    EXPECT_EQ(module.GetEditorClass(), RUNTIME_CLASS(SampleDialog));
    std::string extensions, description;
    bool flag = true;
    // One variable takes all three outputs, so the check sees only the last value written to it.
    module.GetFileDescription(extensions, description, &flag, &flag, &flag);
    EXPECT_EQ(extensions, "*.jpg, *.jpeg, *.png, *.bmp");
    EXPECT_EQ(description, "einer Bitmap-|JPEG-|PNG-Datei");
    EXPECT_TRUE(flag);
    EXPECT_FALSE(module.RunLoad());
}

// Each row gives the picture size, the widest button's width and the expected formWidth,
// formHeight, width and buttonX. In these rows, buttonX is width + 20 and the form is at least 456
// x 180. A 300 x 100 picture gives a 456 x 180 form, width 296 and the button at 316, and 316 +
// 140 = 456 fits exactly. A 190-wide button in that form moves width to 246 and the button to 266,
// and 266 + 190 = 456. Width stops at 656 for a 1200-wide picture.
TEST(SampleDialogLayout, TopRowsFollowTheWidth)
{
    struct Row {
        int width, height, widestButton;
        SampleDialogLayout layout;
    };
    // A button wider than the margin moves the column's end so that it stays whole.
    const Row rows[] = {
        {300, 100, 140, {456, 180, 296, 316}},
        {800, 500, 140, {800, 500, 640, 660}},
        {1200, 500, 140, {1200, 500, 656, 676}},
        {456, 180, 190, {456, 180, 246, 266}},
        {1200, 500, 190, {1200, 500, 656, 676}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.width);
        const SampleDialogLayout l = SampleDialogLayoutFor(r.width, r.height, r.widestButton);
        // The button's right edge may not pass the form's edge; this is checked before the exact
        // values.
        EXPECT_LE(l.buttonX + r.widestButton, l.formWidth);
        EXPECT_EQ(l.formWidth, r.layout.formWidth);
        EXPECT_EQ(l.formHeight, r.layout.formHeight);
        EXPECT_EQ(l.width, r.layout.width);
        EXPECT_EQ(l.buttonX, r.layout.buttonX);
    }
}

TEST_F(SampleDialogTest, ShowsTheDescriptionAndTakesThePicture)
{
    EXPECT_EQ(form.findChild<QLabel*>("Description")->text(),
              "Laden von Bildern aus Dateien des Typs *.bmp, *.jpg, *.png ...");
    // Choosing scan.png sets File to the full path, FileName to 'scan.png' and PreName to the name
    // without its extension.
    const std::string path = ChoosePicture();
    EXPECT_EQ(chooser.lastFilter, "Alle Dateien (*.bmp *.jpg *.png);;BITMAPs (*.bmp);;JPEGs (*.jpg);;PNGs (*.png)");
    EXPECT_EQ(loadsave::StringParameter(module, "File"), path);
    EXPECT_EQ(loadsave::StringParameter(module, "FileName"), "scan.png");
    EXPECT_EQ(loadsave::StringParameter(module, "PreName"), "scan");
    EXPECT_EQ(form.findChild<QLineEdit*>("FileName")->text(), "scan.png");
}

// Five refused attempts, each expected to leave one prompt and no dialog: '380,5' with a comma, a
// log y axis starting at 0, a file that is no picture, no file, and a folder under the picture's
// name.
TEST_F(SampleDialogTest, BadEntriesAndPicturesKeepTheDialogClosed)
{
    ChoosePicture();
    Set("XStart", "380,5");
    form.OnBnClickedDigitise();
    Set("XStart", "380");
    form.findChild<QCheckBox*>("YLog")->setChecked(true);
    form.OnBnClickedDigitise(); // YStart 0 on a log axis
    form.findChild<QCheckBox*>("YLog")->setChecked(false);
    // A picture that cannot be loaded is named with its cause.
    std::ofstream(dir.file("scan.png"), std::ios::trunc) << "kein Bild";
    form.OnBnClickedDigitise();
    std::filesystem::remove(dir.file("scan.png"));
    form.OnBnClickedDigitise();
    std::filesystem::create_directory(dir.file("scan.png"));
    form.OnBnClickedDigitise();
    const std::string notLoaded = "Das Bild '" + dir.file("scan.png") + "' konnte nicht geladen werden! Grund: ";
    EXPECT_EQ(prompter.Texts(),
              (std::vector<QString>{
                  QString::fromUtf8("Bitte für Startwellenlänge in nm eine gültige Zahl (Dezimalpunkt, max. 1 "
                                    "Vorzeichen) eingeben!"),
                  QString::fromUtf8("Bitte für untere Wertebereichsgrenze eine Zahl > 0 eingeben!"),
                  QString::fromStdString(notLoaded +
                                         "Die Datei enthält kein lesbares Bild (BMP, JPEG oder PNG) oder ist zu groß."),
                  QString::fromStdString(notLoaded + "Die Datei gibt es nicht."),
                  QString::fromStdString(notLoaded + "Unter diesem Namen steht ein Ordner."),
              }));
    // None of the refused attempts reached the digitising dialog.
    EXPECT_TRUE(prompter.dialogs.empty());
    EXPECT_FALSE(loadsave::BoolParameter(module, "YLog"));
}

TEST_F(SampleDialogTest, DigitisingPutsTheCurveIntoTheTree)
{
    ChoosePicture();
    Set("XEnd", "680");
    // The fake prompter calls onModal instead of running the dialog's modal loop. The first three
    // clicks, at (10,10), (310,10) and (10,210), lie 300 and 200 pixels apart, like the picture's
    // size. The fourth click is the point taken.
    prompter.onModal = [](QDialog& d) {
        auto& dialog = dynamic_cast<ImageDialog&>(d);
        dialog.OnClick({10, 10});
        dialog.OnClick({310, 10});
        dialog.OnClick({10, 210});
        dialog.OnClick({160, 60});
        dialog.findChild<QLineEdit*>("Name")->setText("Probe");
        dialog.OnBnClickedAddSpectrum();
        return int(QDialog::Accepted);
    };
    form.OnBnClickedDigitise();
    ASSERT_EQ(prompter.dialogs.size(), 1u);
    // The raw point (150, 50) is the fourth click less the first: (160,60) - (10,10). 530 is 380 +
    // 150, one nm per pixel, which matches a span of 380 to 680 nm over 300 pixels. Both curves
    // are filed under the picture's stem 'scan'.
    EXPECT_EQ(Spectra(host), (std::vector<SpectrumView>{{"scan:Probe", {{530, 0.25}}},
                                                        {"scan:SpecRawPnts:Probe", {{150, 50}}}}));
}
