/*
 * Builds the editor form of the normalising module: four group boxes whose fields are bound to the
 * module's parameters, a start button, and handlers that enable, hide or relabel fields as
 * switches change. InitModuleEditor resets the value-changing parameters, fills the combo boxes,
 * loads the fields and then runs each handler once, so the form matches the loaded values.
 * ExchangeFields moves every field to and from its parameter with range checks and derives the
 * grid precision. The reference and search fields are drop targets bound to the module; a drop on
 * the reference field runs "setrefspec" at once.
 */
#include "calculation/normalize_form.h"

#include "calculation/form_helpers.h"
#include "calculation/normalize_module.h"

#include "core/module_interface.h"
#include "core/number_text.h"
#include "core/plain_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cfloat>

IMPLEMENT_DYNCREATE(CNormalizeForm, CModuleEditor)

const CRuntimeClass* NormalizeModule::GetEditorClass()
{
    return RUNTIME_CLASS(CNormalizeForm);
}

namespace {

// The search field's caption. OnBnClickedSearchMode shows this one while the search mode is
// unchecked and the exclusion caption while it is checked.
constexpr char kSelectLabel[] = "Auswahl von Spektren(namen) mit Zeichenkette(n)\nTrennzeichen <;>, keine Leerzeichen";
constexpr char kExcludeLabel[] =
    "Ausschluss von Spektren(namen) mit Zeichenkette(n)\nTrennzeichen <;>, keine Leerzeichen";


} // namespace

CNormalizeFormSelectionEdit::CNormalizeFormSelectionEdit(QWidget* parent)
    : CSelectionEdit(parent)
{
}

CNormalizeFormSelectionEdit::~CNormalizeFormSelectionEdit() = default;

// Does nothing until SetModule has bound a module. In mode 1 the dropped names become short names
// drawn from the module's spectra, or an empty text when there is no tree; every other mode keeps
// the text and applies the reference at once.
void CNormalizeFormSelectionEdit::OnDropSpecs(const std::string& names)
{
    NormalizeModule* module = m_module;
    if (!module)
        return;
    if (m_mode == 1) {
        SpectrumTree* tree = module->Spectra();
        CSelectionEdit::OnDropSpecs(tree ? calc::DroppedShortNames(*tree, names) : std::string());
    } else {
        CSelectionEdit::OnDropSpecs(names);
        // The reference is the dropped text, also when another field of the form holds an
        // entry that its check refused.
        module->getParameters().setStringParameter("RefSpecDesc", names);
        calc::RunBracketed(module, static_cast<bool (Module::*)()>(&NormalizeModule::setrefspec));
    }
    // Events flowed during the run; the field is a child of the form, which may be gone.
    if (platform::DataExchanger* form = calc::FormOf(this))
        form->UpdateData(false);
}

// Builds the widgets top to bottom and wires their signals; the fields stay empty until
// InitModuleEditor loads the parameters.
CNormalizeForm::CNormalizeForm()
    : calc::CCalcForm(IDD, 456, 180)
{
    QWidget* c = Content();
    auto* layout = new QVBoxLayout(c);
    layout->addWidget(MakeSelectionBox(c));
    layout->addWidget(MakeRangeBox(c));
    layout->addWidget(MakeValuesBox(c));
    layout->addWidget(MakeOutputBox(c));

    m_start = calc::Named(new QPushButton("STARTEN", c), IDC_START);
    layout->addWidget(m_start);
    layout->addStretch(1);

    connect(m_start, &QPushButton::clicked, this, &CNormalizeForm::OnBnClickedStart);
    // QCheckBox::clicked fires only on user clicks and not on setChecked, so InitModuleEditor
    // calls these handlers by hand after loading.
    connect(m_useTargetGroup, &QCheckBox::clicked, this, &CNormalizeForm::OnBnClickedUseTargetGroup);
    connect(m_cleanFolder, &QCheckBox::clicked, this, &CNormalizeForm::OnBnClickedCleanFolder);
    connect(m_autoMaxNorm, &QCheckBox::clicked, this, &CNormalizeForm::OnBnClickedAutoMaxNorm);
    connect(m_searchMode, &QCheckBox::clicked, this, &CNormalizeForm::OnBnClickedSearchMode);
    connect(m_searchText, &QLineEdit::textChanged, this, &CNormalizeForm::OnEnChangeSearchText);
    connect(m_xShift, &QLineEdit::textChanged, this, &CNormalizeForm::OnEnChangeShift);
    // Binds the reference field to setrefspec, the same method that a drop on it runs.
    OnEnter(m_refSpec, static_cast<bool (Module::*)()>(&NormalizeModule::setrefspec));
}

CNormalizeForm::~CNormalizeForm() = default;

QGroupBox* CNormalizeForm::MakeSelectionBox(QWidget* c)
{
    auto* selection = calc::Named(new QGroupBox("Spektrenauswahl", c), IDC_SELECTIONBOX);
    auto* selectionGrid = new QGridLayout(selection);
    m_specDesc = calc::Named(new CSelectionEdit(selection), IDC_SPECDESC);
    m_searchMode = calc::Named(new QCheckBox(selection), IDC_SEARCHMODE);
    m_searchLabel = calc::Named(new QLabel(kSelectLabel, selection), IDC_SEARCHLABEL);
    // The search field; InitModuleEditor sets it to mode 1, so dropped spectra turn into their
    // short names.
    m_searchText = calc::Named(new CNormalizeFormSelectionEdit(selection), IDC_SEARCHTEXT);
    m_randomCount = calc::Named(new QLineEdit(selection), IDC_RANDOMCOUNT);
    // Column 0 holds the captions and the search switch; the fields span columns 1 and 2, and the
    // random count row spans all three.
    selectionGrid->addWidget(new QLabel("Eingabe", selection), 0, 0);
    selectionGrid->addWidget(m_specDesc, 0, 1, 1, 2);
    selectionGrid->addWidget(m_searchMode, 1, 0);
    selectionGrid->addWidget(m_searchLabel, 1, 1, 1, 2);
    selectionGrid->addWidget(m_searchText, 2, 1, 1, 2);
    auto* randomRow = new QHBoxLayout;
    randomRow->addWidget(new QLabel("zufällige Auswahlmenge (>0)", selection));
    randomRow->addWidget(m_randomCount, 1);
    selectionGrid->addLayout(randomRow, 3, 0, 1, 3);
    return selection;
}

QGroupBox* CNormalizeForm::MakeRangeBox(QWidget* c)
{
    auto* range = calc::Named(new QGroupBox("Definitionsbereich /  Spektren-Normalisierung", c), IDC_RANGEBOX);
    auto* rangeGrid = new QGridLayout(range);
    m_xStart = calc::Named(new QLineEdit(range), IDC_XSTART);
    m_xEnd = calc::Named(new QLineEdit(range), IDC_XEND);
    m_xStep = calc::Named(new QLineEdit(range), IDC_XSTEP);
    m_xShift = calc::Named(new QLineEdit(range), IDC_XSHIFT);
    // The cap matches the 64 characters that OnEnChangeShift reads from this field.
    m_xShift->setMaxLength(64);
    // Left in mode 0, this is the reference field: a drop on it takes over the dropped spectrum's
    // grid.
    m_refSpec = calc::Named(new CNormalizeFormSelectionEdit(range), IDC_REFSPEC);
    m_interpolator = calc::Named(new QComboBox(range), IDC_INTERPOLATOR);
    m_extrapolator = calc::Named(new QComboBox(range), IDC_EXTRAPOLATOR);
    // One caption row per field in the listed order, with row counting up from 0.
    int row = 0;
    for (auto [label, field] : {std::pair<const char*, QWidget*>{"X-Startwert (nm)", m_xStart},
                                {"X-Endwert (nm)", m_xEnd},
                                {"Schrittweite (nm)", m_xStep},
                                {"X-Shift (nm)", m_xShift},
                                {"Parameterübernahme \naus Bezugsspektrum", m_refSpec},
                                {"Interpolator", m_interpolator},
                                {"Extrapolator", m_extrapolator}}) {
        rangeGrid->addWidget(new QLabel(label, range), row, 0);
        rangeGrid->addWidget(field, row++, 1);
    }
    return range;
}

QGroupBox* CNormalizeForm::MakeValuesBox(QWidget* c)
{
    auto* values = calc::Named(new QGroupBox("Wertebereich", c), IDC_VALUESBOX);
    auto* valuesGrid = new QGridLayout(values);
    m_scale = calc::Named(new QLineEdit(values), IDC_SCALE);
    m_offset = calc::Named(new QLineEdit(values), IDC_OFFSET);
    // While this switch is checked, OnBnClickedAutoMaxNorm disables scale and offset.
    m_autoMaxNorm = calc::Named(new QCheckBox("Auto-Max-(Max = 1)-Normierung", values), IDC_AUTOMAXNORM);
    m_noNegValues = calc::Named(new QCheckBox("Negative Werte auf 0 setzen", values), IDC_NONEGVALUES);
    valuesGrid->addWidget(new QLabel("Skalierung", values), 0, 0);
    valuesGrid->addWidget(m_scale, 0, 1);
    valuesGrid->addWidget(new QLabel("Offset", values), 1, 0);
    valuesGrid->addWidget(m_offset, 1, 1);
    valuesGrid->addWidget(m_autoMaxNorm, 2, 0, 1, 2);
    valuesGrid->addWidget(m_noNegValues, 3, 0, 1, 2);
    return values;
}

QGroupBox* CNormalizeForm::MakeOutputBox(QWidget* c)
{
    auto* output = calc::Named(new QGroupBox("Ergebnisablage", c), IDC_OUTPUTBOX);
    auto* outputGrid = new QGridLayout(output);
    m_useTargetGroup = calc::Named(new QCheckBox("Separate Ausgabegruppe verwenden", output), IDC_USETARGETGROUP);
    m_targetGroup = calc::Named(new CSelectionEdit(output), IDC_TARGETGROUP);
    m_cleanFolder = calc::Named(new QCheckBox("Ordnerverschachtelung auflösen", output), IDC_CLEANFOLDER);
    m_sortSpecs = calc::Named(new QCheckBox("alphabetische Spektrenreihenfolge \nin der Ausgabe erzwingen", output), IDC_SORTSPECS);
    // The three name switches get their captions as separate labels, so that a handler can hide
    // each switch together with its label.
    m_autoName = calc::Named(new QCheckBox(output), IDC_AUTONAME);
    m_autoNameLabel = calc::Named(new QLabel("Gruppennamen entsprechend Auswahl ergänzen ", output), IDC_AUTONAMELABEL);
    m_autoNameSearch = calc::Named(new QCheckBox(output), IDC_AUTONAMESEARCH);
    m_autoNameSearchLabel = calc::Named(new QLabel("Suchergebnis im Spektrenbaum ablegen  ", output), IDC_AUTONAMESEARCHLABEL);
    m_autoNameShift = calc::Named(new QCheckBox(output), IDC_AUTONAMESHIFT);
    m_autoNameShiftLabel = calc::Named(new QLabel("Shiftparameter in Namen übernehmen ", output), IDC_AUTONAMESHIFTLABEL);
    outputGrid->addWidget(m_useTargetGroup, 0, 0, 1, 2);
    outputGrid->addWidget(new QLabel("Speichern in Gruppe ...", output), 1, 0);
    outputGrid->addWidget(m_targetGroup, 1, 1);
    outputGrid->addWidget(m_cleanFolder, 2, 0, 1, 2);
    outputGrid->addWidget(m_sortSpecs, 3, 0, 1, 2);
    // Each switch with its label, which shows and hides with it.
    int row = 4;
    for (auto [box, label] : {std::pair<QCheckBox*, QLabel*>{m_autoName, m_autoNameLabel},
                              {m_autoNameSearch, m_autoNameSearchLabel},
                              {m_autoNameShift, m_autoNameShiftLabel}}) {
        auto* line = new QHBoxLayout;
        line->addWidget(box);
        line->addWidget(label, 1);
        outputGrid->addLayout(line, row++, 0, 1, 2);
    }
    return output;
}

void CNormalizeForm::InitModuleEditor()
{
    // The cast can yield null; the drop fields are then bound to no module and ignore drops.
    auto* module = dynamic_cast<NormalizeModule*>(GetModule());
    if (module) {
        // A new look at the module starts without the last run's value changes.
        ns_param::Paramora& p = module->getParameters();
        p.setDoubleParameter("XShift", 0);
        p.setDoubleParameter("SigScale", 1);
        p.setDoubleParameter("SigOffset", 0);
        p.setBoolParameter("UseAutoMaxNorm", false);
        p.setBoolParameter("UseNoNegValues", false);
    }
    {
        // A module of its own supplies the entries of the two enumerations; it lives only within
        // this block.
        NormalizeModule registered;
        ns_param::Paramora& p = registered.getParameters();
        // Both lists are cleared first, so a repeated call starts from empty lists.
        m_extrapolator->clear();
        m_interpolator->clear();
        platform::FillComboBox(m_extrapolator, *p.getEnumParameter("Extrapolator"));
        platform::FillComboBox(m_interpolator, *p.getEnumParameter("Interpolator"));
    }
    // The fields are loaded before the handlers below, which read the switches and texts just
    // shown.
    UpdateData(false);
    // All four selection fields accept both dropped spectra and dropped groups.
    for (CSelectionEdit* edit : {m_specDesc, static_cast<CSelectionEdit*>(m_refSpec), m_targetGroup,
                                 static_cast<CSelectionEdit*>(m_searchText)}) {
        edit->SetCanDropSpecs(true);
        edit->SetCanDropGroup(true);
    }
    m_refSpec->SetModule(module);
    m_searchText->SetModule(module);
    m_searchText->SetMode(1);
    // Runs each handler once, so that enabling, visibility and captions match the loaded values; a
    // loaded clean-folder switch clears the target-group switch here.
    OnBnClickedUseTargetGroup();
    OnEnChangeSearchText();
    OnEnChangeShift();
    OnBnClickedSearchMode();
}

void CNormalizeForm::OnBnClickedStart()
{
    RunOperation(static_cast<bool (Module::*)()>(&NormalizeModule::normalize));
}

// Clean folder and target group exclude each other: while clean folder is checked, checking the
// target switch undoes itself. The group field is enabled only while the switch stays on.
void CNormalizeForm::OnBnClickedUseTargetGroup()
{
    if (m_cleanFolder->isChecked())
        m_useTargetGroup->setChecked(false);
    m_targetGroup->setEnabled(m_useTargetGroup->isChecked());
}

void CNormalizeForm::OnBnClickedCleanFolder()
{
    // Any click on clean folder leaves the target switch off; the call below then disables the
    // group field to match.
    if (m_useTargetGroup->isChecked())
        m_useTargetGroup->setChecked(false);
    OnBnClickedUseTargetGroup();
}

void CNormalizeForm::OnBnClickedAutoMaxNorm()
{
    // With max normalisation the maximum is scaled to 1, so scale and offset are entered only
    // without it.
    const bool enabled = !m_autoMaxNorm->isChecked();
    m_scale->setEnabled(enabled);
    m_offset->setEnabled(enabled);
}

void CNormalizeForm::OnBnClickedSearchMode()
{
    m_searchLabel->setText(m_searchMode->isChecked() ? kExcludeLabel : kSelectLabel);
}

void CNormalizeForm::OnEnChangeSearchText()
{
    // The auto-name switches show only while there is search text; an empty text also clears
    // AutoName so that no hidden switch stays on.
    const bool shown = !m_searchText->text().isEmpty();
    if (!shown)
        m_autoName->setChecked(false);
    for (QWidget* w : {static_cast<QWidget*>(m_autoName), static_cast<QWidget*>(m_autoNameSearch),
                       static_cast<QWidget*>(m_autoNameLabel), static_cast<QWidget*>(m_autoNameSearchLabel)})
        w->setVisible(shown);
}

void CNormalizeForm::OnEnChangeShift()
{
    // Both tests must hold: the parsed value is not zero and the trimmed text passes isNumber. For
    // example "0.5" shows the switch and "0" hides it.
    const std::string text = m_xShift->text().left(64).toStdString();
    const double value = number_text::ToDouble(text.c_str());
    const bool shown = value != 0 && isNumber(trim(text, calc::kBlanks));
    m_autoNameShift->setVisible(shown);
    m_autoNameShiftLabel->setVisible(shown);
}

void CNormalizeForm::ExchangeFields(CDataExchange* pDX)
{
    // Each Exchange helper moves one field to or from the parameter of that name, in the direction
    // that pDX carries.
    ns_param::Paramora& p = GetModule()->getParameters();
    calc::ExchangeString(pDX, m_specDesc, p, "SpecDesc");
    calc::ExchangeString(pDX, m_targetGroup, p, "TargetGroup");
    calc::ExchangeString(pDX, m_refSpec, p, "RefSpecDesc");
    calc::ExchangeString(pDX, m_searchText, p, "SuchStr");
    // Below 0 nm the grid's wavelengths would all be filed at 0 nm.
    calc::ExchangeDouble(pDX, m_xStart, p, "XStart", 0, DBL_MAX);
    // The end has no bound here; the run refuses an end that is not above the start.
    calc::ExchangeDouble(pDX, m_xEnd, p, "XEnd");
    // The step range of 0.01 to 1000000 matches the range that the module registers for "XStep".
    calc::ExchangeDouble(pDX, m_xStep, p, "XStep", 0.01, 1000000);
    calc::ExchangeDouble(pDX, m_xShift, p, "XShift");
    // The scale range of 0 to 1000000 matches the registered range of "SigScale".
    calc::ExchangeDouble(pDX, m_scale, p, "SigScale", 0, 1000000);
    calc::ExchangeDouble(pDX, m_offset, p, "SigOffset");

    // "RandomAnz" is an int but the field exchanges a double; the checked value is truncated back,
    // so 2.7 is stored as 2.
    double randomCount = *p.getIntParameter("RandomAnz");
    DDX_Text(pDX, m_randomCount, randomCount);
    // The bounds 0 to 1000000 match the registered range. With 0 the run makes one pass per
    // spectrum; above 0 it draws that many spectra at random.
    DDV_MinMaxDouble(pDX, randomCount, 0, 1000000);
    p.setIntParameter("RandomAnz", static_cast<int>(randomCount));

    calc::ExchangeCheck(pDX, m_useTargetGroup, p, "UseTargetGroup");
    calc::ExchangeCheck(pDX, m_autoMaxNorm, p, "UseAutoMaxNorm");
    calc::ExchangeCheck(pDX, m_noNegValues, p, "UseNoNegValues");
    calc::ExchangeCheck(pDX, m_cleanFolder, p, "CleanFolder");
    calc::ExchangeCheck(pDX, m_sortSpecs, p, "SortSpecs");
    calc::ExchangeCheck(pDX, m_autoName, p, "AutoName");
    calc::ExchangeCheck(pDX, m_autoNameSearch, p, "AutoNameSuche");
    calc::ExchangeCheck(pDX, m_autoNameShift, p, "AutoNameXShift");
    calc::ExchangeCheck(pDX, m_searchMode, p, "SuchModus");
    // The run takes the choice from the "…Sel" numbers and writes them back into the enumerations.
    calc::ExchangeEnumAndSel(pDX, m_interpolator, p, "Interpolator");
    calc::ExchangeEnumAndSel(pDX, m_extrapolator, p, "Extrapolator");

    // The grid is rounded to the precision the user typed.
    p.setIntParameter("IntPrec", calc::GridDecimals({*p.getDoubleParameter("XStart"), *p.getDoubleParameter("XEnd"),
                                                     *p.getDoubleParameter("XStep"), *p.getDoubleParameter("XShift")}));
}
