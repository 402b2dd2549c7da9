/*
 * Runs the spectrum-picture digitiser. DigitiserArea paints the rendered canvas and reports
 * left-button releases with y counted up from the bottom. ImageDialog feeds those clicks to the
 * calibration until it wants points, then digitises each click into a raw and a calibrated
 * spectrum. Each redraw renders the canvas from the calibration state and the raw points.
 * "Spektrum hinzufügen" files both spectra into the host's tree and starts fresh ones, and
 * "SPEICHERN" writes the calibrated spectrum to an XML file. OK stays disabled until one of those
 * two buttons is pressed.
 */
#include "image_dialog.h"

#include "messages.h"
#include "save_xml_module.h"

#include "core/module_interface.h"
#include "core/plain_text.h"
#include "core/spectrum.h"
#include "core/tree.h"
#include "platform/file_chooser.h"
#include "platform/prompter.h"

#include <xandril/xandril.h>

#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

const char kMirrored[] =
    "Möglicherweise ist die Diagrammdarstellung gespiegelt! Bitte bearbeiten Sie das Bild vor der Digitalisierung.";
const char kTooClose[] = "Der Achsenendpunkt liegt zu nah am Diagrammursprung!";
const char kNoName[] = "Bitte einen Spektrennamen eingeben!";

void Show(QWidget* parent, const char* text)
{
    platform::ShowMessage(parent, QGuiApplication::applicationDisplayName(), QString::fromUtf8(text));
}

QPushButton* Button(const char* name, const char* text, QWidget* parent)
{
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

} // namespace

// ---- DigitiserArea

DigitiserArea::DigitiserArea(QSize size, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PictureArea"));
    setFixedSize(size);
    setCursor(Qt::CrossCursor);
}

void DigitiserArea::SetImage(QImage image)
{
    m_image = std::move(image);
    update();
}

void DigitiserArea::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The image is drawn unscaled at the widget's top left.
    p.drawImage(0, 0, m_image);
}

void DigitiserArea::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF at = event->position();
    // y is flipped so the bottom edge is 0. With a height of 480, a click at y 30 is reported as
    // 450.
    emit Clicked({at.x(), height() - at.y()});
}

// ---- ImageDialog

ImageDialog::ImageDialog(ModuleInterface* host, const QImage& picture, const std::string& defaultGroup,
                         const DigitiserAxes& axes, double border, QSize area, QWidget* parent)
    : QDialog(parent)
    , m_host(host)
    , m_defaultGroup(defaultGroup)
    , m_calibration(axes)
    , m_canvas(picture, area, border)
    , m_calibrated(std::make_unique<Spectrum>())
    , m_raw(std::make_unique<Spectrum>())
{
    setWindowTitle(QStringLiteral("Spektrenbild digitalisieren"));
    m_area = new DigitiserArea(area, this);
    m_points = new QPlainTextEdit(this);
    m_points->setObjectName(QStringLiteral("Spektrenkoordinaten"));
    m_points->setReadOnly(true);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("Name"));
    m_name->setMaxLength(127);
    m_group = new QLineEdit(this);
    m_group->setObjectName(QStringLiteral("Ablageordner"));
    m_ok = Button("OK", "OK", this);
    m_cancel = Button("Abbrechen", "Abbrechen", this);
    m_discard = Button("Discard", "Verwerfen +\nNeu beginnen", this);
    m_addSpectrum = Button("AddSpectrum", "Spektrum\nhinzufügen", this);
    m_save = Button("Save", "SPEICHERN", this);

    auto* side = new QVBoxLayout;
    side->addWidget(new QLabel(QStringLiteral("Spektrenkoordinaten"), this));
    side->addWidget(m_points, 1);
    side->addWidget(m_discard);
    side->addWidget(m_name);
    side->addWidget(m_addSpectrum);
    side->addWidget(new QLabel(QStringLiteral("Ablageordner"), this));
    side->addWidget(m_group);
    side->addWidget(m_save);
    side->addSpacing(12);
    side->addWidget(m_ok);
    side->addWidget(m_cancel);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_area, 0, Qt::AlignTop);
    layout->addLayout(side);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_area, &DigitiserArea::Clicked, this, &ImageDialog::OnClick);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_discard, &QPushButton::clicked, this, &ImageDialog::OnBnClickedDiscard);
    connect(m_addSpectrum, &QPushButton::clicked, this, &ImageDialog::OnBnClickedAddSpectrum);
    connect(m_save, &QPushButton::clicked, this, &ImageDialog::OnBnClickedSave);

    // OK becomes enabled only in OnBnClickedAddSpectrum or OnBnClickedSave.
    m_ok->setEnabled(false);
    Redraw();
}

ImageDialog::~ImageDialog() = default;

QSize ImageDialog::DefaultAreaSize()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize free = screen ? screen->availableGeometry().size() : QSize(1280, 960);
    // A free area of 1920×1080 gives 1240×810. Without a screen, 1280×960 gives 760×720.
    return QSize(std::max(640, free.width() * 3 / 4 - 200), std::max(480, free.height() * 3 / 4));
}

void ImageDialog::Redraw()
{
    std::vector<DigitiserPoint> raw;
    // The raw points are copied into a plain list, the form Render takes.
    raw.reserve(static_cast<std::size_t>(m_raw->GetPointCount()));
    for (int i = 0; i < m_raw->GetPointCount(); ++i)
        raw.push_back({(*m_raw)[i].x, (*m_raw)[i].y});
    m_area->SetImage(m_canvas.Render(m_calibration, raw));
}

void ImageDialog::OnClick(DigitiserPoint position)
{
    // Until the calibration wants points, a click calibrates. A refused click shows its message
    // and returns without redrawing.
    if (m_calibration.GetStage() != DigitiserCalibration::kWantPoints) {
        switch (m_calibration.SetPosition(position)) {
        case DigitiserCalibration::Click::Mirrored:
            Show(this, kMirrored);
            return;
        case DigitiserCalibration::Click::TooClose:
            Show(this, kTooClose);
            return;
        case DigitiserCalibration::Click::Taken:
            break;
        }
        Redraw();
        return;
    }
    // Each point goes into both spectra, and its text line is appended to the running list shown
    // in the read-only box.
    const DigitisedPoint point = m_calibration.Digitise(position);
    m_raw->AddPoint(SPoint(point.raw.x, point.raw.y));
    m_raw->SortPoints();
    m_pointList += point.line;
    m_points->setPlainText(QString::fromStdString(m_pointList));
    m_calibrated->AddPoint(SPoint(point.calibrated.x, point.calibrated.y));
    m_calibrated->SortPoints();
    Redraw();
}

void ImageDialog::OnBnClickedDiscard()
{
    m_calibrated->ClearPoints();
    m_raw->ClearPoints();
    // Restarting drops the calibration too, so the axes must be clicked again.
    m_calibration.Restart();
    m_pointList.clear();
    m_points->clear();
    Redraw();
}

void ImageDialog::Insert(std::unique_ptr<Spectrum> spectrum, const std::string& name)
{
    spectrum->SetName(ns_tree::NormalizePath(name));
    SpectrumTree* tree = m_host ? m_host->GetSpectrumTree() : nullptr;
    // Ownership passes to the tree only when it accepts the spectrum; otherwise the unique_ptr
    // deletes it on return.
    if (tree && tree->AddInserter(spectrum.get()))
        spectrum.release();
}

void ImageDialog::OnBnClickedAddSpectrum()
{
    const std::string name = trim(m_name->text().toStdString(), " ");
    // An empty group field falls back to the default group; name and group are trimmed of blanks
    // only.
    const std::string group = trim(m_group->text().isEmpty() ? m_defaultGroup : m_group->text().toStdString(), " ");
    // With no points, nothing is filed, but OK is still enabled below.
    if (m_calibrated->GetPointCount() > 0) {
        // Without a name the spectrum would take the group's own path and replace the group.
        if (name.empty()) {
            Show(this, kNoName);
            return;
        }
        // std::exchange hands over the filled spectra and leaves fresh empty ones. The raw points
        // are filed under "SpecRawPnts" within the same group and name.
        Insert(std::exchange(m_calibrated, std::make_unique<Spectrum>()), group + ":" + name);
        Insert(std::exchange(m_raw, std::make_unique<Spectrum>()), group + ":SpecRawPnts:" + name);
        m_pointList.clear();
        m_points->clear();
        m_name->clear();
        Redraw();
    }
    m_ok->setEnabled(true);
}

void ImageDialog::OnBnClickedSave()
{
    // The file name is built from the default group and the name field as typed, not from the
    // Ablageordner field.
    m_calibrated->SetName(ns_tree::NormalizePath(m_defaultGroup + ":" + m_name->text().toStdString()));
    QString path = platform::GetFileChooser().GetSaveFileName(this, QString(), QStringLiteral("Unbenannt.xml"),
                                                              QStringLiteral("XML Files (*.xml)"));
    if (!path.isEmpty()) {
        // A path without a suffix gets ".xml" appended.
        if (QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".xml");
        // encodeName converts the path to the local file-system encoding; a non-empty result is
        // the failure text that is shown.
        const std::string failure =
            loadsave::WriteXmlDocument(QFile::encodeName(path).toStdString(), [this](ns_xandril::XMLWriteModul& writer) {
                writer.enterGroup("Spectrums");
                writer.enterGroup("Spectrum");
                m_calibrated->writeToXML(writer);
                writer.leaveGroup();
                writer.leaveGroup();
            });
        if (!failure.empty())
            Show(this, failure.c_str());
    }
    // OK is enabled even when the file chooser returned no path.
    m_ok->setEnabled(true);
}
