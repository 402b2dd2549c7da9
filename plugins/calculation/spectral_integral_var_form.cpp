/*
 * Builds the editor form of the spectral integral-variance selection: one group box whose grid
 * rows the LayOut helpers fill in a fixed order, after CreateControls has made every control.
 * Checkboxes, radio pairs and edits are wired to On handlers, which mostly call Take first to copy
 * all fields into the module's parameters and then show or hide the controls that depend on them.
 * InitModuleEditor loads the parameters into the fields, raises m_exchanging so that Take does
 * nothing, and replays every handler to set visibility. ExchangeFields moves each field to and
 * from its named parameter in both directions.
 */
#include "calculation/spectral_integral_var_form.h"

#include "core/widget_names.h"

#include "calculation/spectral_integral_var_module.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>

#include <climits>
#include <utility>

// Registers the form for dynamic creation; GetEditorClass below returns its runtime class, which
// ties SpectralIntegralVarModule to this form.
IMPLEMENT_DYNCREATE(SpectralIntegralVarForm, CModuleEditor)

const CRuntimeClass* SpectralIntegralVarModule::GetEditorClass()
{
    return RUNTIME_CLASS(SpectralIntegralVarForm);
}

namespace {

using calc::Named;

// Label of the primary weighting while a secondary weighting is set: the names may carry a search
// string between '@' marks, which the module's ClassKey cuts out as the class key.
constexpr char kTargetLabelKeys[] = "Spektrale Gewichtung(en) (Anwendungsklasse) - \nNamen mit optionaler "
                                    "XXXX@Suchzeichenkette@XXXX";
// Set by OnSecondary once the secondary weighting edit has been emptied.
constexpr char kTargetLabelPlain[] = "\nSpektrale Gewichtung(en) (Anwendungsklasse)";
// Set by InitModuleEditor when no secondary weighting (WSpecDesc2) is stored.
constexpr char kTargetLabelStart[] = "\nSpektrale Gewichtung(en) (Anwendungsklasse) - Namen";

// A widget over the four columns of the next row.
void FullRow(QGridLayout* grid, int& row, QWidget* widget)
{
    // Spans columns 0 to 3 and advances row, so the caller's next widget lands on the row below.
    grid->addWidget(widget, row++, 0, 1, 4);
}

} // namespace

SpectralIntegralVarForm::SpectralIntegralVarForm()
    : calc::CCalcForm(IDD, 456, 180)
{
    QWidget* c = Content();
    auto* outer = new QVBoxLayout(c);
    auto* box = new QGroupBox("Auswahlparameter", c);
    outer->addWidget(box);
    // The stretch under the group box takes any extra height, so the grid rows keep their size.
    outer->addStretch(1);
    auto* grid = new QGridLayout(box);
    // The controls must exist before the LayOut helpers run, because those place the members.
    CreateControls(box);

    // The rows of the one group box, top to bottom.
    int row = 0;
    // Each helper starts at row and leaves it past its own last row, so changing the call order
    // moves whole blocks of the form.
    LayOutSensors(grid, row);
    LayOutWeightings(grid, row);
    LayOutStart(grid, row);
    LayOutLimits(grid, row);
    LayOutMethod(grid, row);
    LayOutPreparation(grid, row);
    LayOutResult(grid, row);

    connect(m_run, &QPushButton::clicked, this, &SpectralIntegralVarForm::Run);
    connect(m_overlap, &QCheckBox::clicked, this, &SpectralIntegralVarForm::OnOverlap);
    connect(m_checkTolerances, &QCheckBox::clicked, this, &SpectralIntegralVarForm::OnTolerances);
    connect(m_normSpecs, &QCheckBox::clicked, this, &SpectralIntegralVarForm::OnNormSpecs);
    // m_integral and m_maximum are not auto-exclusive, so checking one clears the other by hand.
    // Clicking the checked one off leaves both unchecked; this hides m_normVal and makes
    // ExchangeFields keep the stored NormType.
    connect(m_integral, &QRadioButton::clicked, this, [this](bool on) {
        if (on)
            m_maximum->setChecked(false);
        OnNormType();
    });
    connect(m_maximum, &QRadioButton::clicked, this, [this](bool on) {
        if (on)
            m_integral->setChecked(false);
        OnNormType();
    });
    connect(m_searchAfter, &QCheckBox::clicked, this, &SpectralIntegralVarForm::OnSearchAfter);
    // Unlike the norm pair, the key pair stays complementary: the partner always takes the
    // opposite state, so clicking the checked button off checks the other one, and exactly one
    // stays checked.
    connect(m_keyFront, &QRadioButton::clicked, this, [this] {
        m_keyBack->setChecked(!m_keyFront->isChecked());
        OnSearchAfter();
    });
    connect(m_keyBack, &QRadioButton::clicked, this, [this] {
        m_keyFront->setChecked(!m_keyBack->isChecked());
        OnSearchAfter();
    });
    // textChanged also fires while UpdateData(false) fills the edits; Take ignores those calls
    // while m_exchanging is set.
    connect(m_secondary, &QLineEdit::textChanged, this, &SpectralIntegralVarForm::OnSecondary);
    connect(m_start, &QLineEdit::textChanged, this, &SpectralIntegralVarForm::OnStart);
    connect(m_checkSpecs, &QCheckBox::clicked, this, &SpectralIntegralVarForm::OnCheckSpecs);
    connect(m_discSel, &QCheckBox::clicked, this, &SpectralIntegralVarForm::OnDiscSel);
    connect(m_evolution, &QCheckBox::clicked, this, &SpectralIntegralVarForm::OnEvolution);
    // The generation count has no visibility rule; finishing an edit only stores it.
    connect(m_evoCount, &QAbstractSpinBox::editingFinished, this, [this] { Take(); });
}

SpectralIntegralVarForm::~SpectralIntegralVarForm() = default;

void SpectralIntegralVarForm::CreateControls(QGroupBox* box)
{
    // Made in the order of the tab stops.
    m_specDesc = Named(new CSelectionEdit(box), IDC_SPECDESC);
    m_specCount = Named(new calc::SpinEdit(box), IDC_SPECCOUNT);
    m_specGroup = Named(new CSelectionEdit(box), IDC_SPECGROUP);
    m_run = Named(new QPushButton("AUSWAHL STARTEN", box), IDC_RUN);
    m_targetLabel = Named(new QLabel(box), IDC_TARGETLABEL);
    m_targets = Named(new CSelectionEdit(box), IDC_TARGETS);
    m_secondary = Named(new CSelectionEdit(box), IDC_SECONDARY);
    m_secondaryName = Named(new CSelectionEdit(box), IDC_SECONDARYNAME);
    m_tolerances = Named(new CSelectionEdit(box), IDC_TOLERANCES);
    m_start = Named(new CSelectionEdit(box), IDC_START);
    m_overlap = Named(new QCheckBox("Technologiekennwerte bei Auswahl berücksichtigen", box), IDC_OVERLAP);
    m_maxOverlap = Named(new QLineEdit(box), IDC_MAXOVERLAP);
    m_maxOverlapLabel = Named(new QLabel("spektrale Ähnlichkeit nicht größer als [1, 100] %", box), IDC_MAXOVERLAPLABEL);
    m_minDist = Named(new QLineEdit(box), IDC_MINDIST);
    m_minDistLabel = Named(new QLabel("spektraler Mittenabstand nicht kleiner als (0, 1000] nm", box), IDC_MINDISTLABEL);
    m_discSel = Named(new QCheckBox("Sequentielles diskriminanzbezogenes Auswahlverfahren nutzen", box), IDC_DISCSEL);
    m_evolution = Named(new QCheckBox("Evolutionäres Auswahlverfahren nutzen", box), IDC_EVOLUTION);
    m_evoCount = Named(new calc::SpinEdit(box), IDC_EVOCOUNT);
    m_evoSpz = Named(new QLineEdit(box), IDC_EVOSPZ);
    m_evoSpzLabel = Named(new QLabel("Spezien", box), IDC_EVOSPZLABEL);
    m_evoGroupLabel = Named(new QLabel("Evolutionparameter:", box), IDC_EVOGROUPLABEL);
    m_evoCountLabel = Named(new QLabel("Generationen", box), IDC_EVOCOUNTLABEL);
    m_searchAfter = Named(new QCheckBox("   Suchzeichenkette bei letztem \"_\" ", box), IDC_SEARCHAFTER);
    m_keyFront = Named(new QRadioButton("\"Suchzeichenkette_XXXX\"", box), IDC_KEYFRONT);
    m_keyBack = Named(new QRadioButton("\"XXXX_Suchzeichenkette\"", box), IDC_KEYBACK);
    m_normSpecs = Named(new QCheckBox("Auswahlspektren normieren", box), IDC_NORMSPECS);
    m_normVal = Named(new QLineEdit(box), IDC_NORMVAL);
    m_integral = Named(new QRadioButton("integral", box), IDC_INTEGRAL);
    m_maximum = Named(new QRadioButton("max", box), IDC_MAXIMUM);
    m_startSameSens = Named(new QCheckBox("  Startkonfiguration sensorintern ", box), IDC_STARTSAMESENS);
    m_checkSpecs = Named(new QCheckBox("Spektren vor Auswahl bereinigen", box), IDC_CHECKSPECS);
    m_keywords = Named(new QLineEdit(box), IDC_KEYWORDS);
    m_keywordLabel = Named(new QLabel("Such-Keywords", box), IDC_KEYWORDLABEL);
    m_checkTolerances = Named(new QCheckBox("Toleranzen berücksichtigen ", box), IDC_CHECKTOLERANCES);

    // All four radios have the group box as parent, so Qt's auto-exclusivity would join them into
    // a single group. It is turned off, and the constructor's lambdas handle each pair.
    for (QRadioButton* r : {m_keyFront, m_keyBack, m_integral, m_maximum})
        r->setAutoExclusive(false);
    // The ranges limit the arrows only; the edits show and take any stored number.
    m_specCount->setRange(0, 32767);
    m_specCount->setAccelerated(true);
    // The packed range of the generation spin: lower word 50, upper word 0xA120 read unsigned.
    m_evoCount->setRange(50, 0xA120);
    m_evoCount->setAccelerated(true);
}

void SpectralIntegralVarForm::LayOutSensors(QGridLayout* grid, int& row)
{
    QWidget* box = grid->parentWidget();
    FullRow(grid, row, Named(new QLabel("Auswahl-Spektrensammlung (Sensorik)", box), 15005));
    FullRow(grid, row, m_specDesc);
    // The tolerance check and its selection share one row, with the selection spanning the three
    // right columns.
    grid->addWidget(m_checkTolerances, row, 0);
    grid->addWidget(m_tolerances, row++, 1, 1, 3);
}

void SpectralIntegralVarForm::LayOutWeightings(QGridLayout* grid, int& row)
{
    QWidget* box = grid->parentWidget();
    FullRow(grid, row, m_targetLabel);
    FullRow(grid, row, m_targets);
    FullRow(grid, row, Named(new QLabel("Ergänzende spektrale Gewichtung(en) (Anwendungsvariabilität)", box), 15014));
    FullRow(grid, row, m_secondary);
    FullRow(grid, row, m_secondaryName);
    grid->addWidget(m_searchAfter, row, 0);
    grid->addWidget(m_keyFront, row, 1);
    grid->addWidget(m_keyBack, row++, 2);
}

void SpectralIntegralVarForm::LayOutStart(QGridLayout* grid, int& row)
{
    QWidget* box = grid->parentWidget();
    FullRow(grid, row, Named(new QLabel("Startauswahl (Spektrensammlung)", box), 20006));
    FullRow(grid, row, m_start);
    FullRow(grid, row, m_startSameSens);
}

void SpectralIntegralVarForm::LayOutLimits(QGridLayout* grid, int& row)
{
    QWidget* box = grid->parentWidget();
    grid->addWidget(Named(new QLabel("Auswahlmenge", box), 15006), row, 0);
    grid->addWidget(m_specCount, row++, 1);
    FullRow(grid, row, m_overlap);
    grid->addWidget(m_maxOverlapLabel, row, 0);
    grid->addWidget(m_maxOverlap, row++, 1);
    grid->addWidget(m_minDistLabel, row, 0);
    grid->addWidget(m_minDist, row++, 1);
}

void SpectralIntegralVarForm::LayOutMethod(QGridLayout* grid, int& row)
{
    FullRow(grid, row, m_discSel);
    FullRow(grid, row, m_evolution);
    // This row also uses a fifth column (4), which is wider than the four columns that FullRow
    // spans.
    grid->addWidget(m_evoGroupLabel, row, 0);
    grid->addWidget(m_evoCountLabel, row, 1);
    grid->addWidget(m_evoCount, row, 2);
    grid->addWidget(m_evoSpzLabel, row, 3);
    grid->addWidget(m_evoSpz, row++, 4);
}

void SpectralIntegralVarForm::LayOutPreparation(QGridLayout* grid, int& row)
{
    grid->addWidget(m_normSpecs, row, 0);
    grid->addWidget(m_normVal, row, 1);
    grid->addWidget(m_integral, row, 2);
    grid->addWidget(m_maximum, row++, 3);
    grid->addWidget(m_checkSpecs, row, 0);
    grid->addWidget(m_keywordLabel, row, 1);
    grid->addWidget(m_keywords, row++, 2, 1, 2);
}

void SpectralIntegralVarForm::LayOutResult(QGridLayout* grid, int& row)
{
    QWidget* box = grid->parentWidget();
    FullRow(grid, row, Named(new QLabel("Ergebnis(se) speichern in Gruppe", box), 15007));
    FullRow(grid, row, m_specGroup);
    FullRow(grid, row, m_run);
}

// UpdateData(true) copies every field into the module's parameters, not only the field that
// changed.
void SpectralIntegralVarForm::Take()
{
    // Showing the values sets the texts, whose handlers come here: half-shown fields are not
    // read; nor are the fields while the form is set up.
    if (GetModule() && !m_exchanging)
        UpdateData(true);
}

// Stores the fields first, so the Overlap parameter follows the check. The two technology limits
// and their labels are shown only while the check is on.
void SpectralIntegralVarForm::OnOverlap()
{
    Take();
    const bool on = m_overlap->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(m_maxOverlap), static_cast<QWidget*>(m_minDist),
                       static_cast<QWidget*>(m_minDistLabel), static_cast<QWidget*>(m_maxOverlapLabel)})
        w->setVisible(on);
}

void SpectralIntegralVarForm::OnTolerances()
{
    Take();
    m_tolerances->setVisible(m_checkTolerances->isChecked());
}

// After the norm controls are shown or hidden, the radios are set from the stored NormType. With 1
// the integral radio is checked and the level field stays visible; with 0 the maximum radio is
// checked and the level field is hidden.
void SpectralIntegralVarForm::OnNormSpecs()
{
    Take();
    const bool on = m_normSpecs->isChecked();
    m_integral->setVisible(on);
    m_maximum->setVisible(on);
    m_normVal->setVisible(on);
    Module* module = GetModule();
    // Nothing more to set when normalising is off or no module is attached.
    if (!on || !module)
        return;
    const int normType = *module->getParameters().getIntParameter("NormType");
    m_integral->setChecked(normType == 1);
    m_maximum->setChecked(normType == 0);
    m_normVal->setVisible(normType == 1);
}

void SpectralIntegralVarForm::OnNormType()
{
    Take();
    m_normVal->setVisible(m_integral->isChecked());
}

// Same pattern for the key pair: a stored SearchAfterType of 1 checks the front key, and any other
// value checks the back key.
void SpectralIntegralVarForm::OnSearchAfter()
{
    Take();
    const bool on = m_searchAfter->isChecked();
    m_keyFront->setVisible(on);
    m_keyBack->setVisible(on);
    Module* module = GetModule();
    if (!on || !module)
        return;
    const int type = *module->getParameters().getIntParameter("SearchAfterType");
    m_keyFront->setChecked(type == 1);
    m_keyBack->setChecked(type != 1);
}

// The key controls matter only with a secondary weighting. An empty secondary edit hides the
// search-after check and both key radios, whatever their state.
void SpectralIntegralVarForm::OnSecondary()
{
    Take();
    const bool keys = !m_secondary->text().isEmpty();
    m_targetLabel->setText(keys ? kTargetLabelKeys : kTargetLabelPlain);
    m_searchAfter->setVisible(keys);
    m_keyFront->setVisible(keys && m_searchAfter->isChecked());
    m_keyBack->setVisible(keys && m_searchAfter->isChecked());
}

void SpectralIntegralVarForm::OnStart()
{
    Take();
    // Only the first 64 characters are looked at.
    m_startSameSens->setVisible(!m_start->text().left(64).isEmpty());
}

// Only visibility changes here: this handler does not call Take, so CheckSpecs reaches the
// parameters at the next exchange.
void SpectralIntegralVarForm::OnCheckSpecs()
{
    m_keywords->setVisible(m_checkSpecs->isChecked());
    m_keywordLabel->setVisible(m_checkSpecs->isChecked());
}

void SpectralIntegralVarForm::ShowEvolution(bool show)
{
    for (QWidget* w : {static_cast<QWidget*>(m_evoSpzLabel), static_cast<QWidget*>(m_evoGroupLabel),
                       static_cast<QWidget*>(m_evoCountLabel), static_cast<QWidget*>(m_evoCount),
                       static_cast<QWidget*>(m_evoSpz)})
        w->setVisible(show);
}

// The two search methods exclude each other, but both may end up unchecked; the module then
// refuses the run with its own error line. Neither this handler nor OnEvolution calls Take.
void SpectralIntegralVarForm::OnDiscSel()
{
    if (m_evolution->isChecked() && m_discSel->isChecked())
        m_evolution->setChecked(false);
    if (!m_evolution->isChecked())
        ShowEvolution(false);
}

// Checking evolution clears the sequential method and shows the evolution's fields; unchecking it
// hides them.
void SpectralIntegralVarForm::OnEvolution()
{
    if (m_discSel->isChecked() && m_evolution->isChecked())
        m_discSel->setChecked(false);
    ShowEvolution(m_evolution->isChecked());
}

// The module's selection method, cast to a plain Module member, is handed to RunOperation together
// with the run button.
void SpectralIntegralVarForm::Run()
{
    RunOperation(static_cast<bool (Module::*)()>(&SpectralIntegralVarModule::spectralintegralvarselection), m_run);
}

// Without a module there are no parameters to show, so the form stays as built.
void SpectralIntegralVarForm::InitModuleEditor()
{
    Module* module = GetModule();
    if (!module)
        return;
    ns_param::Paramora& p = module->getParameters();
    m_keptMaxOverlap = *p.getDoubleParameter("SIVSpecMaxOverlap");
    m_keptMinDist = *p.getIntParameter("SIVMinDist");
    // All seven selection edits accept dropped spectra and groups.
    for (CSelectionEdit* edit :
         {m_specGroup, m_specDesc, m_tolerances, m_targets, m_secondary, m_start, m_secondaryName}) {
        edit->SetCanDropSpecs(true);
        edit->SetCanDropGroup(true);
    }
    // The start selection also takes clipboard objects (named like the sensor channels).
    m_start->SetCanDropClipboardObjects(true);
    UpdateData(false);
    // The fields now show the parameters: the rules below take nothing back, so that opening
    // the form changes no stored value (a number the text shows rounded, one a check refuses).
    const QScopedValueRollback settingUp(m_exchanging, true);

    m_overlap->setChecked(*p.getBoolParameter("Overlap"));
    OnOverlap();
    if (*p.getBoolParameter("NormSpecs")) {
        m_integral->setChecked(*p.getIntParameter("NormType") == 1);
        m_maximum->setChecked(*p.getIntParameter("NormType") == 0);
    }
    const bool searchAfter = *p.getBoolParameter("SearchAfter");
    m_searchAfter->setChecked(searchAfter);
    m_keyFront->setVisible(searchAfter);
    m_keyBack->setVisible(searchAfter);
    if (searchAfter) {
        m_keyFront->setChecked(*p.getIntParameter("SearchAfterType") == 1);
        m_keyBack->setChecked(*p.getIntParameter("SearchAfterType") != 1);
    }
    // The target label follows the stored secondary weighting, not the edit's text:
    // kTargetLabelStart is used when WSpecDesc2 is empty.
    const bool secondary = !p.getStringParameter("WSpecDesc2")->empty();
    m_targetLabel->setText(secondary ? kTargetLabelKeys : kTargetLabelStart);
    m_searchAfter->setVisible(secondary);

    // Each handler is replayed for its visibility rule, and with m_exchanging raised their Take
    // calls do nothing. The order matters for the methods: if DiscSel and EvolutionSel are both
    // stored true, OnEvolution unchecks the sequential box and OnDiscSel then changes nothing. The
    // form then shows only evolution, while the parameter DiscSel stays true until the next
    // exchange.
    OnNormSpecs();
    OnNormType();
    OnSearchAfter();
    OnSecondary();
    OnStart();
    OnOverlap();
    OnTolerances();
    OnCheckSpecs();
    OnEvolution();
    OnDiscSel();
}

// m_bSaveAndValidate picks the direction. On load the parameters fill the fields; on save the
// fields are checked against the given ranges and written back.
void SpectralIntegralVarForm::ExchangeFields(CDataExchange* pDX)
{
    ns_param::Paramora& p = GetModule()->getParameters();
    const bool save = pDX->m_bSaveAndValidate;
    // Loading sets texts whose textChanged handlers call Take; the raised flag keeps them from
    // starting a nested save.
    const QScopedValueRollback exchanging(m_exchanging, true);
    calc::ExchangeCheck(pDX, m_overlap, p, "Overlap");
    calc::ExchangeCheck(pDX, m_discSel, p, "DiscSel");
    calc::ExchangeCheck(pDX, m_evolution, p, "EvolutionSel");
    calc::ExchangeCheck(pDX, m_searchAfter, p, "SearchAfter");
    calc::ExchangeCheck(pDX, m_normSpecs, p, "NormSpecs");
    calc::ExchangeCheck(pDX, m_checkSpecs, p, "CheckSpecs");
    calc::ExchangeCheck(pDX, m_checkTolerances, p, "CheckTolerances");
    calc::ExchangeCheck(pDX, m_startSameSens, p, "StartSameSens");
    calc::ExchangeDouble(pDX, m_normVal, p, "NormVal", 0, 100);
    // SIVMinDist is exchanged by hand. The stored value is the starting point, only a save checks
    // the range 0 to 1000, and the value is written back in both directions.
    int minDist = *p.getIntParameter("SIVMinDist");
    DDX_Text(pDX, m_minDist, minDist);
    if (save)
        DDV_MinMaxInt(pDX, minDist, 0, 1000);
    p.setIntParameter("SIVMinDist", minDist);
    calc::ExchangeDouble(pDX, m_maxOverlap, p, "SIVSpecMaxOverlap", 0, 100);
    // Radio states reach the parameters only on save, and only from a checked button; with neither
    // button of a pair checked, the stored value stays.
    if (save) {
        if (m_integral->isChecked())
            p.setIntParameter("NormType", 1);
        if (m_maximum->isChecked())
            p.setIntParameter("NormType", 0);
        if (m_keyFront->isChecked())
            p.setIntParameter("SearchAfterType", 1);
        if (m_keyBack->isChecked())
            p.setIntParameter("SearchAfterType", 0);
    }
    calc::ExchangeString(pDX, m_specGroup, p, "SpecGroup");
    calc::ExchangeString(pDX, m_keywords, p, "CheckSpecKeywords");
    calc::ExchangeString(pDX, m_specDesc, p, "SpecDesc");
    calc::ExchangeString(pDX, m_tolerances, p, "SpecDescTol");
    calc::ExchangeString(pDX, m_targets, p, "WSpecDesc");
    calc::ExchangeString(pDX, m_secondary, p, "WSpecDesc2");
    calc::ExchangeString(pDX, m_start, p, "StartSpec");
    calc::ExchangeString(pDX, m_secondaryName, p, "WSpecDesc2Name");
    // The two spin boxes are exchanged through their inner line edits, as text, in the same way as
    // m_evoSpz.
    const std::pair<QLineEdit*, const char*> integers[] = {
        {m_specCount->lineEdit(), "SpecCount"}, {m_evoCount->lineEdit(), "EvoCount"}, {m_evoSpz, "EvoSpzCount"}};
    for (const auto& [edit, name] : integers) {
        int value = *p.getIntParameter(name);
        DDX_Text(pDX, edit, value);
        // No generation or species would leave the evolution's progress without a measure.
        if (save && edit != m_specCount->lineEdit())
            DDV_MinMaxInt(pDX, value, 1, INT_MAX);
        p.setIntParameter(name, value);
    }
    // EvoRecomb is derived on every exchange as two thirds of EvoCount. It is computed in long
    // long so the doubling cannot overflow: 500 gives 333, and INT_MAX gives 1431655764.
    const long long evoCount = *p.getIntParameter("EvoCount");
    p.setIntParameter("EvoRecomb", static_cast<int>(evoCount * 2 / 3));
    // EvoPopul is set to 4 on every exchange, whatever was stored.
    p.setIntParameter("EvoPopul", 4);
}
