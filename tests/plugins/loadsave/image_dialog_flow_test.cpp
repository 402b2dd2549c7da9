// The digitising dialog's buttons and messages, and loading pictures.
#include "image_dialog.h"
#include "load_xml_module.h"
#include "loadsave_test_support.h"

#include "core/spectrum.h"
#include "support/fake_file_chooser.h"
#include "support/fake_prompter.h"
#include "support/file_size_limit.h"
#include "support/recording_host.h"
#include "support/temp_dir.h"

#include <xandril/xandril.h>

#include <QImageReader>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

using namespace loadsave_test;

namespace {

// A host whose spectrum tree refuses to replace what stands at a path.
class RefusingHandler : public SpectrumTree::EventHandler {
public:
    // Answering false makes the tree keep whatever already stands under a name, so a spectrum the
    // dialog offers for that name is not inserted.
    bool CanReplace(Spectrum*) override { return false; }
};

class ImageDialogFlow : public ::testing::Test {
protected:
    ImageDialogFlow()
        : picture(400, 300, QImage::Format_RGB32)
    {
        // The white fill gives the picture a known background.
        picture.fill(Qt::white);
    }

    // A dialog of area 400 x 300 on the white picture, calibrated on 300 x 200 pixels.
    std::unique_ptr<ImageDialog> Calibrated()
    {
        // The axes map x onto 380..780 and y onto 0..1. The three clicks set the origin at (50,
        // 50), the x end 300 pixels to the right and the y end 200 pixels up, so y grows upward in
        // these click coordinates.
        auto dialog = std::make_unique<ImageDialog>(&host, picture, "scan", DigitiserAxes{380, 780, 0, 1},
                                                    0, QSize(400, 300));
        dialog->OnClick({50, 50});
        dialog->OnClick({350, 50});
        dialog->OnClick({50, 250});
        return dialog;
    }
    // Both lookups go by object name, and findChild yields nullptr when no child has that name.
    QPushButton* Ok(ImageDialog& d) { return d.findChild<QPushButton*>(QStringLiteral("OK")); }
    QLineEdit* Name(ImageDialog& d) { return d.findChild<QLineEdit*>(QStringLiteral("Name")); }

    QImage picture;
    RecordingHost host;
    FakePrompter prompter;
};

} // namespace

TEST_F(ImageDialogFlow, BadEndClicksAreRefusedWithTheirMessage)
{
    ImageDialog dialog(&host, picture, "scan", DigitiserAxes{380, 780, 0, 1}, 0, QSize(400, 300));
    dialog.OnClick({100, 100});
    dialog.OnClick({90, 100});  // x end left of the origin
    dialog.OnClick({101, 100}); // on the origin
    // Neither refused click advances the calibration, so the stage is still waiting for the x end.
    EXPECT_EQ(dialog.GetCalibration().GetStage(), DigitiserCalibration::kWantXEnd);
    dialog.OnClick({300, 100});
    dialog.OnClick({100, 60}); // y end below the origin
    EXPECT_EQ(dialog.GetCalibration().GetStage(), DigitiserCalibration::kWantYEnd);
    const QString mirrored = QString::fromUtf8(
        "Möglicherweise ist die Diagrammdarstellung gespiegelt! Bitte bearbeiten Sie das Bild vor der "
        "Digitalisierung.");
    // The messages come in click order: (90, 100) lies left of the origin and (100, 60) below it,
    // and both get the mirrored text. The click one pixel from the origin gets the too-close text
    // instead.
    EXPECT_EQ(prompter.Texts(), (std::vector<QString>{mirrored, QString::fromUtf8("Der Achsenendpunkt liegt zu nah am "
                                                                                  "Diagrammursprung!"),
                                                      mirrored}));
}

TEST_F(ImageDialogFlow, AddingNeedsPointsAndANameAndKeepsTheCalibration)
{
    auto dialog = Calibrated();
    // Right after calibration the OK button starts disabled.
    EXPECT_FALSE(Ok(*dialog)->isEnabled());
    dialog->OnBnClickedAddSpectrum(); // no points: nothing inserted, OK enabled
    EXPECT_TRUE(Ok(*dialog)->isEnabled());
    EXPECT_EQ(host.spectra.GetInserter("scan"), nullptr);

    dialog->OnClick({200, 150});
    dialog->OnClick({100, 110});
    dialog->OnBnClickedAddSpectrum(); // points but no name
    EXPECT_EQ(prompter.Texts().back(), QString::fromUtf8("Bitte einen Spektrennamen eingeben!"));
    // The points survive the refusal. The click (200, 150) gives x = 380 + 150/300 · 400 = 580 and
    // y = 100/200 = 0.5, and the click (100, 110) gives 446.67 and 0.3. The list prints x with two
    // decimals, y with one, and ends each line with CR LF.
    EXPECT_EQ(dialog->GetPointList(), "580.00     0.5\r\n446.67     0.3\r\n");

    // The surrounding blanks are trimmed, since the spectrum is found below as "scan:Probe".
    Name(*dialog)->setText(QStringLiteral("  Probe "));
    dialog->OnBnClickedAddSpectrum();
    Spectrum* calibrated = host.spectra.GetInserter("scan:Probe");
    Spectrum* raw = host.spectra.GetInserter("scan:SpecRawPnts:Probe");
    ASSERT_TRUE(calibrated && raw);
    ASSERT_EQ(calibrated->GetPointCount(), 2);
    // The inserted spectrum is ordered by x and rounded to one decimal, so 446.67 comes first as
    // 446.7.
    EXPECT_DOUBLE_EQ((*calibrated)[0].x, 446.7);
    EXPECT_DOUBLE_EQ((*calibrated)[1].y, 0.5);
    // 150 is the offset of the click at x 200 from the origin at x 50.
    EXPECT_DOUBLE_EQ((*raw)[1].x, 150);
    // Adding clears the point list and the name but keeps the calibration, so the next curve needs
    // no new calibration clicks.
    EXPECT_EQ(dialog->GetPointList(), "");
    EXPECT_EQ(Name(*dialog)->text(), "");

    // A second curve of the same diagram into another group.
    dialog->findChild<QLineEdit*>(QStringLiteral("Ablageordner"))->setText(QStringLiteral("andere"));
    Name(*dialog)->setText(QStringLiteral("Zwei"));
    // This click is the calibrated corner, so its x is the axis end 780.
    dialog->OnClick({350, 250});
    dialog->OnBnClickedAddSpectrum();
    ASSERT_TRUE(host.spectra.GetInserter("andere:Zwei"));
    EXPECT_EQ((*host.spectra.GetInserter("andere:Zwei"))[0].x, 780);
}

TEST_F(ImageDialogFlow, RefusedSpectraAreTheDialogsToDelete)
{
    RefusingHandler handler;
    host.spectra.SetEventHandler(&handler);
    auto* existing = new Spectrum;
    existing->SetName("scan:Probe");
    ASSERT_TRUE(host.spectra.AddInserter(existing));
    auto dialog = Calibrated();
    dialog->OnClick({200, 150});
    Name(*dialog)->setText(QStringLiteral("Probe"));
    dialog->OnBnClickedAddSpectrum();
    // The refused spectrum never replaces the existing one, and the dialog is left to delete it.
    EXPECT_EQ(host.spectra.GetInserter("scan:Probe"), existing);
    EXPECT_TRUE(host.spectra.GetInserter("scan:SpecRawPnts:Probe")); // that one was new
    // The handler is a local that dies before the fixture's host, so the tree must not keep
    // pointing at it.
    host.spectra.SetEventHandler(nullptr);
}

TEST_F(ImageDialogFlow, SaveWritesANewFileTheXmlLoaderReads)
{
    test_support::TempDir dir;
    FakeFileChooser chooser;
    auto dialog = Calibrated();
    dialog->OnClick({200, 150});
    dialog->OnClick({100, 110});
    Name(*dialog)->setText(QStringLiteral("Probe"));

    // The chosen path has no extension, and the file is written as kurve.xml.
    chooser.answer = QString::fromStdString(dir.file("kurve")); // a new file, no extension
    dialog->OnBnClickedSave();
    EXPECT_EQ(chooser.lastName, "Unbenannt.xml");
    EXPECT_TRUE(Ok(*dialog)->isEnabled());
    // A successful save enables OK and shows no message.
    EXPECT_TRUE(prompter.Texts().empty());

    RecordingHost readBack;
    // The loader puts the read spectra under the group "gelesen", ahead of the saved "scan:Probe".
    auto& loader = AddModule<LoadXMLModule>(readBack, kLoadXmlPath);
    ASSERT_TRUE(loader.LoadFile(dir.file("kurve.xml"), "gelesen"));
    EXPECT_EQ(Spectra(readBack), (std::vector<SpectrumView>{{"gelesen:scan:Probe", {{446.7, 0.3}, {580, 0.5}}}}));

    // A failed save says why: the open line and its reason where the file could not be opened,
    // the line of a save that failed while it was written otherwise (an old file stays whole).
    const struct {
        const char* name;
        std::string path;
        bool full; // files may not grow beyond 70 bytes
        std::string message;
    } rows[] = {
        {"a folder that does not exist", dir.file("fehlt/kurve.xml"), false,
         "Fehler: Die gewählte Datei konnte nicht geöffnet werden ! Grund: Den Ordner gibt es nicht."},
        {"the medium full", dir.file("kurve.xml"), true,
         "Fehler: Die Datei '" + dir.file("kurve.xml") +
             "' konnte nicht gespeichert werden! Die bisherige Datei bleibt unverändert. Grund: Die Datei "
             "überschreitet die erlaubte Dateigröße."},
    };
    // These bytes let the last check show that the failed saves left the earlier file unchanged.
    const std::string written = ReadBytes(dir.file("kurve.xml"));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        chooser.answer = QString::fromStdString(row.path);
        {
            // The size limit lives only for this save. It is lifted at the closing brace, before
            // the next row and before the file is read back.
            std::optional<test_support::FileSizeLimit> limit;
            if (row.full)
                limit.emplace(70);
            dialog->OnBnClickedSave();
        }
        EXPECT_EQ(prompter.Texts().back(), QString::fromStdString(row.message));
    }
    // A failed save into a missing folder does not create that folder.
    EXPECT_FALSE(std::filesystem::exists(dir.file("fehlt")));
    EXPECT_EQ(ReadBytes(dir.file("kurve.xml")), written);
}

TEST_F(ImageDialogFlow, ClosingDeletesNothingOfTheTree)
{
    auto* own = new Spectrum;
    own->SetName("SpecImgPnts:eigene");
    ASSERT_TRUE(host.spectra.AddInserter(own));
    {
        auto dialog = Calibrated();
        dialog->OnClick({200, 150});
        // The dialog is rejected while a point is still pending, and it is then destroyed at the
        // closing brace.
        dialog->reject();
    }
    // A tree spectrum whose name starts with SpecImgPnts outlives the dialog.
    EXPECT_EQ(host.spectra.GetInserter("SpecImgPnts:eigene"), own);
}

TEST_F(ImageDialogFlow, DiscardStartsAgain)
{
    auto dialog = Calibrated();
    dialog->OnClick({200, 150});
    // Discard drops the calibration back to the origin stage and empties both the point list and
    // the text box.
    dialog->OnBnClickedDiscard();
    EXPECT_EQ(dialog->GetCalibration().GetStage(), DigitiserCalibration::kWantOrigin);
    EXPECT_EQ(dialog->GetPointList(), "");
    EXPECT_EQ(dialog->findChild<QPlainTextEdit*>()->toPlainText(), "");
}

TEST(DigitiserPicture, LoadsBmpJpegAndPngAndRefusesTheRest)
{
    // Without this check, a missing plug-in would surface only as a confusing failure on bild.jpg.
    ASSERT_TRUE(QImageReader::supportedImageFormats().contains("jpeg")) << "Qt's JPEG plug-in is missing";
    test_support::TempDir dir;
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(QColor(200, 30, 30));
    for (const char* name : {"bild.bmp", "bild.jpg", "bild.png"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(image.save(QString::fromStdString(dir.file(name))));
        const QImage loaded = LoadDigitiserPicture(dir.file(name));
        EXPECT_EQ(loaded.size(), QSize(40, 30));
    }
    // The empty file, the text file and the missing file must each load as a null image.
    std::ofstream(dir.file("leer.png"));
    std::ofstream(dir.file("text.png")) << "kein Bild";
    EXPECT_TRUE(LoadDigitiserPicture(dir.file("leer.png")).isNull());
    EXPECT_TRUE(LoadDigitiserPicture(dir.file("text.png")).isNull());
    EXPECT_TRUE(LoadDigitiserPicture(dir.file("fehlt.png")).isNull());
    // Above the reader's allocation limit a picture is refused, not allocated.
    const int limit = QImageReader::allocationLimit();
    // Qt counts this limit in megabytes. A 1200 × 1000 RGB32 picture needs about 4.8 MB, so it is
    // refused at a limit of 1.
    QImageReader::setAllocationLimit(1);
    QImage big(1200, 1000, QImage::Format_RGB32);
    big.fill(Qt::white);
    ASSERT_TRUE(big.save(QString::fromStdString(dir.file("gross.png"))));
    EXPECT_TRUE(LoadDigitiserPicture(dir.file("gross.png")).isNull());
    // The limit is process-wide, so it is restored for later tests. The same file must then load.
    QImageReader::setAllocationLimit(limit);
    EXPECT_FALSE(LoadDigitiserPicture(dir.file("gross.png")).isNull());
}
