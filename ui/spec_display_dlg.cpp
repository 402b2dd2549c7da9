/*
 * Builds and runs the display-options dialog of a spectrum plot: check boxes, range fields, unit
 * and colour-mode radio buttons, a speed slider, colour buttons and the export size, each stored
 * in m_items under its IDC number so that GetDlgItem finds it. The constructor builds the
 * controls, connects their handlers and then OnInitDialog fills them from the plot's Paramora
 * settings and registers the dialog with the plot. DoDataExchange moves values between widgets and
 * settings; UpdateData(true) reads the widgets into the settings and UpdateData(false) writes the
 * settings back. Most handlers go through SaveThen: a save exchange, an optional step of the
 * button, then the plot's reactions. The X range is kept in the nanometre form; in the 1/mm mode
 * the fields show 1000000 divided by it.
 */
#include "ui/spec_display_dlg.h"

#include "controls/spectrum_plot.h"
#include "core/spectrum.h"
#include "platform/color_chooser.h"
#include "ui/main_frame.h"
#include "ui/spectrum_colouring.h"

#include <paramora/paramora.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <utility>

namespace {

// The bool settings with a check box, in the order of the exchange.
constexpr std::pair<const char*, int> kChecks[] = {
    {"InfoLeftPos", CSpecDisplayDlg::IDC_INFOLEFT},       {"InfoLegende", CSpecDisplayDlg::IDC_INFOLEGEND},
    {"UseOptSpecDisplay", CSpecDisplayDlg::IDC_OPTDISPLAY}, {"AutoZeroYMin", CSpecDisplayDlg::IDC_AUTOZEROYMIN},
    {"AutoMinMax", CSpecDisplayDlg::IDC_AUTOMINMAX},       {"AutoXMinMax", CSpecDisplayDlg::IDC_AUTOXMINMAX},
    {"ZoomAllowed", CSpecDisplayDlg::IDC_ZOOM},            {"DragAllowed", CSpecDisplayDlg::IDC_DRAG},
    {"DrawBgImage", CSpecDisplayDlg::IDC_DRAWBGIMAGE},
};

// The colour-mode buttons in the order of "ColorMode".
constexpr int kModes[] = {CSpecDisplayDlg::IDC_MODE_RANDOM, CSpecDisplayDlg::IDC_MODE_ASCENDING,
                          CSpecDisplayDlg::IDC_MODE_DESCENDING, CSpecDisplayDlg::IDC_MODE_GREY};

// The shortest text that reads back to the same double, so showing a value and reading the
// field back never rounds it.
QString NumberText(double value)
{
    // std::to_chars with no format gives the shortest round-trip text, at most about 24 characters
    // for a double, so 32 is enough. It writes no terminator, so the length is taken from
    // result.ptr.
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return QString::fromLatin1(text, static_cast<int>(result.ptr - text));
}

// A decimal field and a double setting: shown, or read back when the field parses.
void ExchangeNumber(CDataExchange* pDX, QLineEdit* edit, double* value)
{
    // A setting the Paramora does not have (a null pointer) leaves both the field and the setting
    // as they are.
    if (!value)
        return;
    if (!pDX->m_bSaveAndValidate) {
        edit->setText(NumberText(*value));
        return;
    }
    // A text that does not parse leaves the setting at its old value rather than setting it to 0.
    double read = 0;
    if (platform::ParseDouble(edit->text(), read))
        *value = read;
}

// The export size stays within 300..1000 x 225..750. The comparisons are unsigned, so a
// negative entry becomes the maximum.
void ClampExportSize(int& width, int& height)
{
    // The small limits are checked before the large ones. Example: 250 becomes 300 and 1200
    // becomes 1000; -5 passes the first test as 4294967291 and is then cut to 1000.
    if (static_cast<unsigned>(width) < 300u)
        width = 300;
    if (static_cast<unsigned>(height) < 225u)
        height = 225;
    if (static_cast<unsigned>(width) > 1000u)
        width = 1000;
    if (static_cast<unsigned>(height) > 750u)
        height = 750;
}

} // namespace

// Cuts toward zero and gives the integer text, e.g. 399.9 gives "399" and -0.7 gives "0". NaN,
// infinities and values outside the int range give an empty text.
std::string TruncatedText(double x)
{
    if (!std::isfinite(x))
        return {};
    const double t = std::trunc(x);
    // The range is checked before the cast because converting an out-of-range double to int is
    // undefined.
    if (t < static_cast<double>(INT_MIN) || t > static_cast<double>(INT_MAX))
        return {};
    return std::to_string(static_cast<int>(t));
}

std::string WaveNumberText(double x, double offset)
{
    // Turns a nanometre value into the shown 1/mm number. Example: x = 400 with offset 0 gives
    // 2500 - 0.5 = 2499.5, shown as "2499". x = 0 gives infinity, or 1e15 with the 1e-9 offset,
    // and both give an empty text.
    return TruncatedText(1000000.0 / (x + offset) - 0.5);
}

// The controls must exist before the handlers are connected, because both look them up by id. The
// handlers listen to clicked and textEdited, which only user actions emit, so filling the controls
// in OnInitDialog runs none of them.
CSpecDisplayDlg::CSpecDisplayDlg(CSpecDisplay* plot, CMainFrame* frame)
    : QDialog(frame), m_pSpecDisplay(plot), m_pFrame(frame)
{
    setWindowTitle(QStringLiteral("Anzeigeoptionen"));
    QFont font(QStringLiteral("Segoe UI"), 8);
    font.setStyleHint(QFont::SansSerif);
    setFont(font);
    BuildControls();
    ConnectHandlers();
    OnInitDialog();
}

CSpecDisplayDlg::~CSpecDisplayDlg()
{
    // Unhooks the plot only if it still points at this dialog, so a dialog registered later stays
    // registered.
    if (m_pSpecDisplay && m_pSpecDisplay->GetDispDlg() == this)
        m_pSpecDisplay->SetDispDlg(nullptr);
}

QWidget* CSpecDisplayDlg::GetDlgItem(int id) const
{
    // Gives null for an id never registered. Callers cast and use the result directly, so every id
    // they pass must be registered by the builders.
    const auto it = m_items.find(id);
    return it == m_items.end() ? nullptr : it->second;
}

QCheckBox* CSpecDisplayDlg::NewCheck(int id, const char* text)
{
    // The widgets are created without a parent; adding them to a layout on a group box or on the
    // dialog makes that widget their parent.
    auto* box = new QCheckBox(QString::fromUtf8(text));
    m_items[id] = box;
    return box;
}

QRadioButton* CSpecDisplayDlg::NewRadio(int id, const char* text)
{
    auto* button = new QRadioButton(QString::fromUtf8(text));
    m_items[id] = button;
    return button;
}

QLineEdit* CSpecDisplayDlg::NewEdit(int id)
{
    auto* field = new QLineEdit;
    m_items[id] = field;
    return field;
}

QPushButton* CSpecDisplayDlg::NewButton(int id, const char* text)
{
    auto* push = new QPushButton(QString::fromUtf8(text));
    // Without auto-default, Enter in a field does not press a colour button; only the Close button
    // is the default.
    push->setAutoDefault(false);
    m_items[id] = push;
    return push;
}

QLabel* CSpecDisplayDlg::NewLabel(int id, const char* text)
{
    auto* l = new QLabel(QString::fromUtf8(text));
    // Id 0 marks a label that is never looked up, so it is not registered.
    if (id)
        m_items[id] = l;
    return l;
}

QGroupBox* CSpecDisplayDlg::BuildGeneralGroup()
{
    auto* general = new QGroupBox(QStringLiteral("Allgemeine Diagrammeinstellungen"));
    auto* generalGrid = new QGridLayout(general);
    generalGrid->addWidget(NewCheck(IDC_INFOLEFT, "     Infofenster links "), 0, 0, 1, 3);
    QCheckBox* legend = NewCheck(IDC_INFOLEGEND, "     Spektrenlegende anzeigen ");
    // The legend box stays hidden, but its setting is still exchanged through kChecks.
    legend->setVisible(false);
    generalGrid->addWidget(legend, 1, 0, 1, 3);
    generalGrid->addWidget(NewCheck(IDC_OPTDISPLAY, "     zeitoptimierte Anzeige "), 2, 0, 1, 3);
    m_SpeedSlider = new QSlider(Qt::Horizontal);
    m_items[IDC_SPEED] = m_SpeedSlider;
    generalGrid->addWidget(NewLabel(IDC_SPEED_FINE, "genauer"), 3, 0);
    generalGrid->addWidget(m_SpeedSlider, 3, 1);
    generalGrid->addWidget(NewLabel(IDC_SPEED_FAST, "schneller"), 3, 2);
    generalGrid->addWidget(NewCheck(IDC_ZOOM, "     Zoomen erlaubt"), 4, 0, 1, 3);
    generalGrid->addWidget(NewCheck(IDC_DRAG, "     Verschieben erlaubt"), 5, 0, 1, 3);
    generalGrid->addWidget(NewCheck(IDC_DRAWBGIMAGE, "     Spektralfarben anzeigen"), 6, 0, 1, 3);
    generalGrid->addWidget(NewButton(IDC_BGCOLOR, "Hintergrundfarbe"), 7, 0, 1, 2);
    generalGrid->addWidget(NewButton(IDC_BORDERCOLOR, "Rahmenfarbe"), 7, 2);
    return general;
}

QGroupBox* CSpecDisplayDlg::BuildAxesGroup()
{
    auto* axes = new QGroupBox(QStringLiteral("Diagrammachseneinstellungen"));
    auto* axesGrid = new QGridLayout(axes);
    axesGrid->addWidget(NewLabel(IDC_LABEL_MINY, "  MinY:"), 0, 0);
    axesGrid->addWidget(NewEdit(IDC_MINY), 0, 1);
    axesGrid->addWidget(NewLabel(IDC_LABEL_MAXY, "  MaxY:"), 0, 2);
    axesGrid->addWidget(NewEdit(IDC_MAXY), 0, 3);
    axesGrid->addWidget(NewCheck(IDC_AUTOMINMAX, "     datenbezogen automatisch"), 1, 0, 1, 2);
    axesGrid->addWidget(NewCheck(IDC_AUTOZEROYMIN, "     Y-Min auf Null festlegen"), 1, 2, 1, 2);
    axesGrid->addWidget(NewLabel(0, "  MinX:"), 2, 0);
    axesGrid->addWidget(NewEdit(IDC_MINX), 2, 1);
    axesGrid->addWidget(NewLabel(0, "  MaxX:"), 2, 2);
    axesGrid->addWidget(NewEdit(IDC_MAXX), 2, 3);
    axesGrid->addWidget(NewCheck(IDC_AUTOXMINMAX, "     datenbezogen automatisch"), 3, 0, 1, 4);
    axesGrid->addWidget(NewLabel(0, "Einheit:"), 4, 0);
    axesGrid->addWidget(NewRadio(IDC_UNIT_NM, "Wellenlänge nm"), 4, 1);
    axesGrid->addWidget(NewRadio(IDC_UNIT_PER_MM, "Frequenz/Wellenzahl 1/mm"), 4, 2, 1, 2);
    axesGrid->addWidget(NewLabel(0, "Y-Achsbezeichner:"), 5, 0);
    axesGrid->addWidget(NewEdit(IDC_YAXISNAME), 5, 1, 1, 3);
    return axes;
}

QGroupBox* CSpecDisplayDlg::BuildDataGroup()
{
    auto* data = new QGroupBox(QStringLiteral("Datendarstellung"));
    auto* dataGrid = new QGridLayout(data);
    dataGrid->addWidget(NewRadio(IDC_MODE_RANDOM, "zufällige Farben"), 0, 0);
    dataGrid->addWidget(NewRadio(IDC_MODE_ASCENDING, "Spektralfarben aufsteigend (Blau-Rot)"), 1, 0);
    dataGrid->addWidget(NewRadio(IDC_MODE_DESCENDING, "Spektralfarben absteigend (Rot-Blau)"), 2, 0);
    dataGrid->addWidget(NewRadio(IDC_MODE_GREY, "zufällige Grauwerte"), 3, 0);
    dataGrid->addWidget(NewButton(IDC_COLOR_EXPLICIT, "Spektrenauswahl \nexplizit einfärben"), 0, 1, 2, 1);
    dataGrid->addWidget(NewButton(IDC_COLOR_AUTO, "Spektrenauswahl automatisch einfärben"), 2, 1, 2, 1);
    return data;
}

QGroupBox* CSpecDisplayDlg::BuildExportGroup()
{
    auto* exporting = new QGroupBox(QStringLiteral("Bilddatei-Export"));
    auto* exportGrid = new QGridLayout(exporting);
    exportGrid->addWidget(NewLabel(0, "Spektrenfenster X-Grösse:"), 0, 0);
    exportGrid->addWidget(NewEdit(IDC_EXPORT_WIDTH), 0, 1);
    exportGrid->addWidget(NewLabel(0, "Y-Grösse:"), 0, 2);
    exportGrid->addWidget(NewEdit(IDC_EXPORT_HEIGHT), 0, 3);
    QLabel* hint = NewLabel(0, "Bitte aktivieren Sie die Spektrenfenstergröße im Menüeintrag 'Ansicht'.");
    hint->setWordWrap(true);
    exportGrid->addWidget(hint, 1, 0, 1, 4);
    return exporting;
}

void CSpecDisplayDlg::BuildControls()
{
    // Each builder registers its items in m_items while it builds them, so the lookups below find
    // them.
    QGroupBox* const groups[] = {BuildGeneralGroup(), BuildAxesGroup(), BuildDataGroup(), BuildExportGroup()};

    auto* close = new QPushButton(QStringLiteral("Schliessen"));
    close->setDefault(true);
    // The Close button goes under id 1, where ConnectHandlers finds it.
    m_items[1] = close;

    auto* layout = new QVBoxLayout(this);
    for (QWidget* part : groups)
        layout->addWidget(part);
    layout->addWidget(close, 0, Qt::AlignRight);

    // The two radio groups are independent of each other.
    auto* units = new QButtonGroup(this);
    // A QButtonGroup is exclusive by default, so each of the two groups keeps only one button
    // checked.
    units->addButton(static_cast<QAbstractButton*>(GetDlgItem(IDC_UNIT_NM)));
    units->addButton(static_cast<QAbstractButton*>(GetDlgItem(IDC_UNIT_PER_MM)));
    auto* modes = new QButtonGroup(this);
    for (int id : kModes)
        modes->addButton(static_cast<QAbstractButton*>(GetDlgItem(id)));
}

void CSpecDisplayDlg::ConnectHandlers()
{
    auto clicked = [this](int id, auto handler) {
        connect(static_cast<QAbstractButton*>(GetDlgItem(id)), &QAbstractButton::clicked, this, handler);
    };
    auto edited = [this](int id, auto handler) {
        connect(static_cast<QLineEdit*>(GetDlgItem(id)), &QLineEdit::textEdited, this, handler);
    };
    // The three colour buttons share one handler, which tells them apart by the captured id.
    for (int id : {IDC_BGCOLOR, IDC_BORDERCOLOR, IDC_COLOR_EXPLICIT})
        clicked(id, [this, id] { OnChooseColour(id); });
    clicked(IDC_COLOR_AUTO, &CSpecDisplayDlg::OnAutoColour);
    // The handlers of the check and radio buttons and range fields: a save exchange, the
    // button's own step, then what the plot does.
    const struct {
        int id;
        void (CSpecDisplayDlg::*step)();
        // A mask of kDrawInfo, kRedraw and kResetRange, which SaveThen reads after the step.
        int effects;
    } saving[] = {
        {IDC_MODE_RANDOM, &CSpecDisplayDlg::StoreColourMode, 0},
        {IDC_MODE_ASCENDING, &CSpecDisplayDlg::StoreColourMode, 0},
        {IDC_MODE_DESCENDING, &CSpecDisplayDlg::StoreColourMode, 0},
        {IDC_MODE_GREY, &CSpecDisplayDlg::StoreColourMode, 0},
        {IDC_UNIT_NM, &CSpecDisplayDlg::StoreUnit, kRedraw | kResetRange},
        {IDC_UNIT_PER_MM, &CSpecDisplayDlg::StoreUnit, kRedraw | kResetRange},
        {IDC_AUTOMINMAX, &CSpecDisplayDlg::EnableRangeFields, kRedraw | kResetRange},
        {IDC_AUTOXMINMAX, &CSpecDisplayDlg::EnableRangeFields, kRedraw | kResetRange},
        {IDC_INFOLEFT, nullptr, kDrawInfo | kRedraw},
        {IDC_INFOLEGEND, nullptr, kDrawInfo | kRedraw},
        {IDC_DRAWBGIMAGE, nullptr, kRedraw},
        {IDC_OPTDISPLAY, &CSpecDisplayDlg::EnableSpeed, kRedraw},
        {IDC_AUTOZEROYMIN, nullptr, kResetRange},
        {IDC_MINX, nullptr, kResetRange},
        {IDC_MAXX, nullptr, kResetRange},
        {IDC_MINY, nullptr, kResetRange},
        {IDC_MAXY, nullptr, kResetRange},
    };
    // Range fields react to textEdited, so each keystroke runs a full save exchange and a range
    // reset. Every other entry is a button and reacts to clicked.
    for (const auto& handler : saving) {
        auto run = [this, step = handler.step, effects = handler.effects] { SaveThen(step, effects); };
        if (auto* field = qobject_cast<QLineEdit*>(GetDlgItem(handler.id)))
            connect(field, &QLineEdit::textEdited, this, run);
        else
            clicked(handler.id, run);
    }
    edited(IDC_YAXISNAME, &CSpecDisplayDlg::OnYAxisNameEdited);
    // valueChanged also fires on programmatic changes and on each step of a drag, which is why
    // OnInitDialog blocks it while it sets the slider.
    connect(m_SpeedSlider, &QSlider::valueChanged, this, &CSpecDisplayDlg::OnSpeed);
    // Closing goes through accept, which saves the fields first.
    connect(static_cast<QPushButton*>(GetDlgItem(1)), &QPushButton::clicked, this, &CSpecDisplayDlg::accept);
}

ns_param::Paramora& CSpecDisplayDlg::Settings() const
{
    // Dereferences m_pSpecDisplay without a check, so the callers test it first.
    return m_pSpecDisplay->MainSpectrumView;
}

void CSpecDisplayDlg::OnInitDialog()
{
    // Without a plot the controls keep their empty state and the dialog is not registered.
    if (!m_pSpecDisplay)
        return;
    ns_param::Paramora& s = Settings();
    if (m_pFrame) {
        static_cast<QLineEdit*>(GetDlgItem(IDC_EXPORT_WIDTH))->setText(QString::number(m_pFrame->GetExportWidth()));
        static_cast<QLineEdit*>(GetDlgItem(IDC_EXPORT_HEIGHT))->setText(QString::number(m_pFrame->GetExportHeight()));
        if (const std::string* name = s.getStringParameter("YAxisName"))
            static_cast<QLineEdit*>(GetDlgItem(IDC_YAXISNAME))->setText(QString::fromStdString(*name));
    }
    {
        // The range first, so that the stored position is not clamped to the default range.
        const QSignalBlocker blocker(m_SpeedSlider);
        // With ticks every 15 from the minimum of 1, the ticks fall at 1 and 16, the two ends.
        m_SpeedSlider->setRange(1, 16);
        m_SpeedSlider->setTickPosition(QSlider::TicksBelow);
        m_SpeedSlider->setTickInterval(15);
        if (const int* distance = s.getIntParameter("SampleDist"))
            m_SpeedSlider->setValue(*distance);
    }
    // The X fields are still empty here, so this exchange leaves them alone; ShowXRange fills them
    // below, after a unit button has been checked.
    UpdateData(false);

    EnableRangeFields();
    UpdateYLabels();
    m_pSpecDisplay->SetDispDlg(this);

    // A missing Unit setting counts as nanometres.
    const int* unit = s.getIntParameter("Unit");
    const bool nanometres = !unit || *unit == 0;
    static_cast<QAbstractButton*>(GetDlgItem(nanometres ? IDC_UNIT_NM : IDC_UNIT_PER_MM))->setChecked(true);
    ShowXRange(true);

    // A missing mode or one outside 0..3 leaves no mode button checked.
    if (const int* mode = s.getIntParameter("ColorMode"); mode && *mode >= 0 && *mode <= 3)
        static_cast<QAbstractButton*>(GetDlgItem(kModes[*mode]))->setChecked(true);
    // Runs after the exchange has set the optimised-display box, whose state it reads.
    EnableSpeed();
}

void CSpecDisplayDlg::DoDataExchange(CDataExchange* pDX)
{
    if (!m_pSpecDisplay)
        return;
    ns_param::Paramora& s = Settings();
    const bool save = pDX->m_bSaveAndValidate;

    // A bool setting that does not exist leaves its check box untouched.
    for (const auto& [name, id] : kChecks)
        if (bool* value = s.getBoolParameter(name))
            DDX_Check(pDX, static_cast<QAbstractButton*>(GetDlgItem(id)), *value);

    ExchangeNumber(pDX, static_cast<QLineEdit*>(GetDlgItem(IDC_MAXY)), s.getDoubleParameter("MaxY"));
    ExchangeNumber(pDX, static_cast<QLineEdit*>(GetDlgItem(IDC_MINY)), s.getDoubleParameter("MinY"));

    // The slider's value goes into SampleDist in both directions. Only OnInitDialog sets the
    // slider from the setting.
    if (int* distance = s.getIntParameter("SampleDist"))
        *distance = m_SpeedSlider->value();

    auto* minField = static_cast<QLineEdit*>(GetDlgItem(IDC_MINX));
    auto* maxField = static_cast<QLineEdit*>(GetDlgItem(IDC_MAXX));
    int a = 0;
    int b = 0;
    // Both X fields must read as integers; if the first fails, the second is not parsed and b
    // stays 0.
    const bool read = platform::ParseInt(minField->text(), a) && platform::ParseInt(maxField->text(), b);
    double* minX = s.getDoubleParameter("MinX");
    double* maxX = s.getDoubleParameter("MaxX");
    // In nanometres a range counts only if both ends are positive and min < max. Only then is it
    // exchanged, in either direction.
    if (static_cast<QAbstractButton*>(GetDlgItem(IDC_UNIT_NM))->isChecked()) {
        if (read && a > 0 && b > 0 && a < b) {
            ExchangeNumber(pDX, minField, minX);
            ExchangeNumber(pDX, maxField, maxX);
        }
    } else if (read && a > 0 && b > 0 && b < a && minX && maxX) {
        *minX = 1000000 / a;
        *maxX = 1000000 / b;
    }

    if (m_pFrame) {
        int width = m_pFrame->GetExportWidth();
        int height = m_pFrame->GetExportHeight();
        auto* widthField = static_cast<QLineEdit*>(GetDlgItem(IDC_EXPORT_WIDTH));
        auto* heightField = static_cast<QLineEdit*>(GetDlgItem(IDC_EXPORT_HEIGHT));
        // A text that is no number reads as 0, which the clamp turns into the smallest size.
        if (save) {
            if (!platform::ParseInt(widthField->text(), width))
                width = 0;
            if (!platform::ParseInt(heightField->text(), height))
                height = 0;
        }
        // The clamp and SetExportSize run in both directions, so a show exchange also brings the
        // frame's stored size back into range.
        ClampExportSize(width, height);
        m_pFrame->SetExportSize(width, height);
        if (!save) {
            widthField->setText(QString::number(width));
            heightField->setText(QString::number(height));
        }
        if (std::string* name = s.getStringParameter("YAxisName"))
            DDX_Text(pDX, static_cast<QLineEdit*>(GetDlgItem(IDC_YAXISNAME)), *name);
    }

    // After every exchange the Y labels follow the current ShowDensity setting.
    UpdateYLabels();
}

void CSpecDisplayDlg::accept()
{
    UpdateData(true);
    QDialog::accept();
}

void CSpecDisplayDlg::RepaintPlot()
{
    if (m_pSpecDisplay)
        m_pSpecDisplay->update();
}

void CSpecDisplayDlg::ShowXRange(bool withOffset)
{
    ns_param::Paramora& s = Settings();
    // A missing setting shows as 0, which gives "0" in nanometres and an empty text in 1/mm.
    const double minX = s.getDoubleParameter("MinX") ? *s.getDoubleParameter("MinX") : 0.0;
    const double maxX = s.getDoubleParameter("MaxX") ? *s.getDoubleParameter("MaxX") : 0.0;
    const bool nanometres = static_cast<QAbstractButton*>(GetDlgItem(IDC_UNIT_NM))->isChecked();
    // OnInitDialog passes true and StoreUnit passes false; with the offset, a stored 0 turns into
    // 1e15 instead of infinity before the conversion.
    const double offset = withOffset ? 1e-9 : 0.0;
    const std::string minText = nanometres ? TruncatedText(minX) : WaveNumberText(minX, offset);
    const std::string maxText = nanometres ? TruncatedText(maxX) : WaveNumberText(maxX, offset);
    static_cast<QLineEdit*>(GetDlgItem(IDC_MINX))->setText(QString::fromStdString(minText));
    static_cast<QLineEdit*>(GetDlgItem(IDC_MAXX))->setText(QString::fromStdString(maxText));
}

void CSpecDisplayDlg::EnableRangeFields()
{
    // Each row's fields are editable only without its automatic range.
    const std::pair<int, std::array<int, 2>> rows[] = {{IDC_AUTOMINMAX, {IDC_MAXY, IDC_MINY}},
                                                       {IDC_AUTOXMINMAX, {IDC_MAXX, IDC_MINX}}};
    for (const auto& [automatic, fields] : rows) {
        // A range's fields are editable only while its automatic box is clear.
        const bool manual = !static_cast<QAbstractButton*>(GetDlgItem(automatic))->isChecked();
        for (int id : fields)
            GetDlgItem(id)->setEnabled(manual);
    }
}

void CSpecDisplayDlg::EnableSpeed()
{
    const bool optimised = static_cast<QAbstractButton*>(GetDlgItem(IDC_OPTDISPLAY))->isChecked();
    for (int id : {IDC_SPEED, IDC_SPEED_FINE, IDC_SPEED_FAST})
        GetDlgItem(id)->setEnabled(optimised);
}

void CSpecDisplayDlg::UpdateYLabels()
{
    // Without a plot the labels take their plain form.
    const bool* density = m_pSpecDisplay ? Settings().getBoolParameter("ShowDensity") : nullptr;
    const bool dens = density && *density;
    static_cast<QLabel*>(GetDlgItem(IDC_LABEL_MINY))->setText(dens ? QStringLiteral("MinY(D):") : QStringLiteral("  MinY:"));
    static_cast<QLabel*>(GetDlgItem(IDC_LABEL_MAXY))->setText(dens ? QStringLiteral("MaxY(D):") : QStringLiteral("  MaxY:"));
}

void CSpecDisplayDlg::OnChooseColour(int id)
{
    if (!m_pSpecDisplay)
        return;
    // The chooser starts from black. A cancelled choice changes nothing, but the controls are
    // still refreshed below.
    if (const std::optional<COLORREF> colour = platform::GetColorChooser().ChooseColor(this, RGB(0, 0, 0))) {
        if (id == IDC_BGCOLOR) {
            m_pSpecDisplay->SetBackgroundColor(*colour);
        } else if (id == IDC_BORDERCOLOR) {
            m_pSpecDisplay->SetBorderColor(*colour);
        } else {
            // The explicit colour goes to every spectrum the plot currently shows.
            for (Spectrum* spectrum : m_pSpecDisplay->GetShownList())
                spectrum->SetColor(*colour);
            m_pSpecDisplay->NeedRedraw(true);
            RepaintPlot();
        }
    }
    UpdateData(false);
}

void CSpecDisplayDlg::OnAutoColour()
{
    if (!m_pSpecDisplay)
        return;
    // A missing ColorMode colours with mode 0, the first mode button.
    const int* mode = Settings().getIntParameter("ColorMode");
    ColourSpectra(m_pSpecDisplay->GetShownList(), mode ? *mode : 0);
    UpdateData(false);
    m_pSpecDisplay->NeedRedraw(true);
    RepaintPlot();
}

void CSpecDisplayDlg::SaveThen(void (CSpecDisplayDlg::*step)(), int effects)
{
    // The order counts: settings are saved before the step reads them, the plot is marked for
    // redrawing and its range reset, and the repaint comes last so that it sees the reset range.
    if (!m_pSpecDisplay)
        return;
    UpdateData(true);
    if (step)
        (this->*step)();
    if (effects & kDrawInfo)
        m_pSpecDisplay->DrawInfo();
    if (effects & kRedraw)
        m_pSpecDisplay->NeedRedraw(true);
    if (effects & kResetRange)
        m_pSpecDisplay->ResetToMinMax();
    if (effects & kRedraw)
        RepaintPlot();
}

void CSpecDisplayDlg::StoreColourMode()
{
    // If no mode button is checked, ColorMode keeps its old value.
    for (int mode = 0; mode < 4; ++mode)
        if (static_cast<QAbstractButton*>(GetDlgItem(kModes[mode]))->isChecked())
            Settings().setIntParameter("ColorMode", mode);
}

void CSpecDisplayDlg::StoreUnit()
{
    // SaveThen has already exchanged with the new unit checked. The old texts then fail the new
    // unit's order test, e.g. "400" and "800" from nanometres fail b < a, so the stored range is
    // kept and shown here in the new unit.
    ShowXRange(false);
    const bool perMillimetre = static_cast<QAbstractButton*>(GetDlgItem(IDC_UNIT_PER_MM))->isChecked();
    Settings().setIntParameter("Unit", perMillimetre ? 1 : 0);
}

void CSpecDisplayDlg::OnYAxisNameEdited()
{
    if (!m_pSpecDisplay)
        return;
    // The name is stored only when there is a frame, but the plot is redrawn in either case.
    if (m_pFrame)
        Settings().setStringParameter("YAxisName",
                                      static_cast<QLineEdit*>(GetDlgItem(IDC_YAXISNAME))->text().toStdString());
    m_pSpecDisplay->NeedRedraw(true);
    RepaintPlot();
}

void CSpecDisplayDlg::OnSpeed()
{
    if (!m_pSpecDisplay)
        return;
    // The save exchange runs before SampleDist is set and the show exchange after it, so the
    // fields also show what the save clamped, such as the export size.
    UpdateData(true);
    Settings().setIntParameter("SampleDist", m_SpeedSlider->value());
    UpdateData(false);
    m_pSpecDisplay->NeedRedraw(true);
    RepaintPlot();
}
