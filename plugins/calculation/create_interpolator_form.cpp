/*
 * Builds and drives the editor form of the interpolator training: the controls are made first,
 * then placed in five group boxes, and ExchangeFields binds them to the module's parameters. The
 * sensitivity and response descriptions exclude each other. Text in the sensitivities field
 * disables the responses field, and text in the responses field disables sensitivities and
 * illumination. Each such change runs UpdateDependentStates, which takes the fields back into the
 * parameters, refreshes the output folder, enables the Wiener fields and logs a conflicting
 * description. The flags m_exchanging and m_settingUp stop that handler from taking the fields
 * while they are being loaded or the form is being set up.
 */
#include "calculation/create_interpolator_form.h"

#include "calculation/create_interpolator_module.h"
#include "calculation/form_helpers.h"

#include "core/module_interface.h"
#include "core/widget_names.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>

IMPLEMENT_DYNCREATE(CreateInterpolatorForm, CModuleEditor)

const CRuntimeClass* CreateInterpolatorModule::GetEditorClass()
{
    return RUNTIME_CLASS(CreateInterpolatorForm);
}

namespace {

using calc::Named;

bool HasText(const QLineEdit* edit)
{
    // Blank-only text counts as empty, so a field of spaces neither disables the other group nor
    // enables the Wiener fields.
    return !edit->text().trimmed().isEmpty();
}

// A group box of the title below the ones before on the layout's widget; returns its grid.
QGridLayout* AddBox(QVBoxLayout* layout, const char* title)
{
    // The box takes the layout's widget as parent, so the layout must already be installed on a
    // widget.
    auto* group = new QGroupBox(QString::fromUtf8(title), layout->parentWidget());
    layout->addWidget(group);
    return new QGridLayout(group);
}

// A label and its field in the next row of the grid.
void AddRow(QGridLayout* grid, const char* label, QWidget* field)
{
    // Each call appends below the rows already placed, so the order of the AddRow calls is the
    // order on screen.
    const int r = grid->rowCount();
    // The label is made without a parent; addWidget reparents it to the grid's widget.
    grid->addWidget(new QLabel(QString::fromUtf8(label)), r, 0);
    grid->addWidget(field, r, 1);
}

} // namespace

CreateInterpolatorForm::CreateInterpolatorForm()
    : calc::CCalcForm(IDD, 560, 640)
{
    QWidget* c = Content();
    auto* layout = new QVBoxLayout(c);
    // CreateControls must come before the LayOut calls, which only place controls that already
    // exist.
    CreateControls(c);
    LayOutPrimary(AddBox(layout, "Primärdaten"));
    LayOutSystem(AddBox(layout, "reale Systemeigenschaften"));
    LayOutCalibration(AddBox(layout, "Spektrale Kalibrierung (SSR)"));
    // The grouped check box alone fills this box and spans both columns.
    AddBox(layout, "Multispektrale Messung")->addWidget(m_grouped, 0, 0, 1, 2);
    LayOutResult(AddBox(layout, "Lösungseigenschaften"));
    layout->addWidget(m_run);
    layout->addWidget(m_save);
    layout->addStretch(1);

    connect(m_run, &QPushButton::clicked, this, [this] {
        RunOperation(static_cast<bool (Module::*)()>(&CreateInterpolatorModule::createinterpolator), m_run);
    });
    connect(m_save, &QPushButton::clicked, this, &CreateInterpolatorForm::OnSave);
    // Typing in either field reapplies the mutual exclusion and then the dependent states.
    connect(m_sensitivities, &QLineEdit::textChanged, this, &CreateInterpolatorForm::OnSensitivitiesChanged);
    connect(m_responses, &QLineEdit::textChanged, this, &CreateInterpolatorForm::OnResponsesChanged);
}

CreateInterpolatorForm::~CreateInterpolatorForm() = default;

void CreateInterpolatorForm::CreateControls(QWidget* c)
{
    m_sensitivities = Named(new CSelectionEdit(c), IDC_SENSITIVITIES);
    m_illumination = Named(new CSelectionEdit(c), IDC_ILLUMINATION);
    m_targets = Named(new CSelectionEdit(c), IDC_TARGETS);
    m_responses = Named(new CSelectionEdit(c), IDC_RESPONSES);
    m_targetGroup = Named(new CSelectionEdit(c), IDC_TARGETGROUP);
    m_errorWeight = Named(new CSelectionEdit(c), IDC_ERRORWEIGHT);
    // The range limits the arrows only (they start from 1 while the edit holds no number);
    // the edit shows any stored count, and taking the data checks it.
    m_iterCount = Named(new calc::SpinEdit(c), IDC_ITERCOUNT);
    m_iterCount->setRange(1, 50);
    m_regTV = Named(new QLineEdit(c), IDC_REGTV);
    m_regI2min = Named(new QLineEdit(c), IDC_REGI2MIN);
    m_regI2max = Named(new QLineEdit(c), IDC_REGI2MAX);
    m_regPositivity = Named(new QLineEdit(c), IDC_REGPOSITIVITY);
    m_regGauss = Named(new QLineEdit(c), IDC_REGGAUSS);
    m_mseStop = Named(new QLineEdit(c), IDC_MSESTOP);
    m_wiener1 = Named(new QLineEdit(c), IDC_WIENER1);
    m_wiener2 = Named(new QLineEdit(c), IDC_WIENER2);
    m_adMode = Named(new QLineEdit(c), IDC_ADMODE);
    m_channelNoise = Named(new QLineEdit(c), IDC_CHANNELNOISE);
    m_quantChan = Named(new QCheckBox(QString::fromUtf8("kanalspezifischer (paralleler) ADU"), c), IDC_QUANTCHAN);
    m_grouped = Named(new QCheckBox("Gruppen sequentiell prozessieren", c), IDC_GROUPED);
    m_autoSave = Named(new QCheckBox("nach Berechnung automatisch speichern", c), IDC_AUTOSAVE);
    m_randomSign = Named(new QCheckBox(QString::fromUtf8("Gruppennamen mit Zufallszahl ergänzen"), c), IDC_RANDOMSIGN);
    m_evolutionary = Named(new QCheckBox(QString::fromUtf8("evolutionäres Auswahlverfahren"), c), IDC_EVOLUTIONARY);
    // The label only displays; UpdateDependentStates fills it from the OutFolder parameter.
    m_outFolder = Named(new QLabel(c), IDC_OUTFOLDER);
    m_run = Named(new QPushButton("KALIBRIERUNG ERSTELLEN", c), IDC_RUN);
    m_save = Named(new QPushButton("KALIBRIERUNG SPEICHERN", c), IDC_SAVE);
}

void CreateInterpolatorForm::LayOutPrimary(QGridLayout* primary)
{
    AddRow(primary, "Sensorbeschreibung:\nSensor(en) + opt. Beleuchtung", m_sensitivities);
    AddRow(primary, "spektrales Gewicht (Beleuchtung, optional)", m_illumination);
    // The "ODER" label takes a row of its own between the sensitivity rows and the responses,
    // which marks them as alternatives.
    primary->addWidget(new QLabel("ODER", Content()), primary->rowCount(), 0);
    AddRow(primary, "Sensorantwort(en)", m_responses);
    AddRow(primary, "spektrale Messaufgabe:\nSpektralreize (Objekte + opt. Beleuchtung)", m_targets);
}

void CreateInterpolatorForm::LayOutSystem(QGridLayout* real)
{
    AddRow(real, "Wertequantisierung [Bit]", m_adMode);
    real->addWidget(m_quantChan, real->rowCount(), 0, 1, 2);
    AddRow(real, "Simulierte kanalweise Messunsicher-\nheit [Streuung in %-Kanalantwort]", m_channelNoise);
}

void CreateInterpolatorForm::LayOutCalibration(QGridLayout* ssr)
{
    AddRow(ssr, "Maximale Anzahl der Iterationen", m_iterCount);
    AddRow(ssr, "TV  (>=0)", m_regTV);
    AddRow(ssr, "Stabilität (>0)", m_regI2min);
    // The upper stability limit gets an empty label, so it shows directly under the lower one.
    AddRow(ssr, "", m_regI2max);
    AddRow(ssr, "Positivity\nspektrale Schätzung (>0]", m_regPositivity);
    AddRow(ssr, "Prior-Stetigkeit \nspektrale Schätzung (>0, <=1)", m_regGauss);
    AddRow(ssr, "Abbruchschwellwert Güte", m_mseStop);
    auto* wiener = new QHBoxLayout;
    wiener->addWidget(m_wiener1);
    wiener->addWidget(m_wiener2);
    // This row is built by hand because its two fields share one cell through a horizontal layout.
    const int wr = ssr->rowCount();
    ssr->addWidget(new QLabel("Wiener (Value <=1, Noise > 0)", Content()), wr, 0);
    ssr->addLayout(wiener, wr, 1);
    AddRow(ssr, "Spektrale Fehlergewichtung", m_errorWeight);
    ssr->addWidget(m_evolutionary, ssr->rowCount(), 0, 1, 2);
}

void CreateInterpolatorForm::LayOutResult(QGridLayout* result)
{
    AddRow(result, "SSR-Ergebnis(se) speichern in Gruppe", m_targetGroup);
    result->addWidget(m_randomSign, result->rowCount(), 0, 1, 2);
    result->addWidget(m_autoSave, result->rowCount(), 0, 1, 2);
    result->addWidget(m_outFolder, result->rowCount(), 0, 1, 2);
}

void CreateInterpolatorForm::InitModuleEditor()
{
    // The fields are loaded first because the enablement below reads their text.
    UpdateData(false);
    for (CSelectionEdit* edit : {m_sensitivities, m_illumination, m_targets, m_targetGroup, m_errorWeight}) {
        edit->SetCanDropSpecs(true);
        edit->SetCanDropGroup(true);
    }
    // Only the responses and the target group accept clipboard objects; the target group accepts
    // spectrum drops as well.
    m_responses->SetCanDropClipboardObjects(true);
    m_responses->SetCanDropClipboardGroup(true);
    m_targetGroup->SetCanDropClipboardGroup(true);
    // The fields now show the parameters: the set-up takes nothing back, so that opening the
    // form changes no stored value and refuses none (a count set by a script, say).
    const QScopedValueRollback settingUp(m_settingUp, true);
    if (auto* module = GetModule())
        module->getParameters().setBoolParameter("ProcOk", false);
    // This is the rule of the two change handlers applied once: when both fields hold text,
    // responses, sensitivities and illumination all end up disabled.
    m_responses->setEnabled(!HasText(m_sensitivities));
    if (HasText(m_responses)) {
        m_sensitivities->setEnabled(false);
        m_illumination->setEnabled(false);
    }
    UpdateDependentStates();
}

void CreateInterpolatorForm::OnSensitivitiesChanged()
{
    m_responses->setEnabled(!HasText(m_sensitivities));
    UpdateDependentStates();
}

void CreateInterpolatorForm::OnResponsesChanged()
{
    const bool free = !HasText(m_responses);
    m_sensitivities->setEnabled(free);
    m_illumination->setEnabled(free);
    UpdateDependentStates();
}

void CreateInterpolatorForm::UpdateDependentStates()
{
    Module* module = GetModule();
    // m_exchanging is set for the whole of ExchangeFields, so the change signals fired while
    // fields load do nothing here, not even the enabling.
    if (!module || m_exchanging)
        return;
    if (!m_settingUp)
        UpdateData(true);
    m_outFolder->setText(QString::fromStdString(*module->getParameters().getStringParameter("OutFolder")));
    const bool sensitivities = HasText(m_sensitivities);
    m_wiener1->setEnabled(sensitivities);
    m_wiener2->setEnabled(sensitivities);
    // With the responses empty the error weighting is enabled; with responses filled it keeps its
    // state, and a filled sensitivities or illumination field logs the conflict again on every
    // change.
    if (!HasText(m_responses))
        m_errorWeight->setEnabled(true);
    else if (sensitivities || HasText(m_illumination))
        calc::LogError(module->GetModuleInterface(), "Fehler: Sensorverhalten entweder durch Sensorempfindlichkeiten "
                                                     "und Beleuchtung oder Abtastwerte beschreiben!");
}

void CreateInterpolatorForm::OnSave()
{
    // A refused entry is told; the rule is saved all the same, under the name of the fields
    // taken before it.
    auto* module = dynamic_cast<CreateInterpolatorModule*>(GetModule());
    if (!module || !TakeFields(this, Refused::RunAsFarAsTaken))
        return;
    // An empty path asks for the file, the proposed name is the result group's.
    (void)module->SaveAsText("", "", *module->getParameters().getStringParameter("TargetGroup") + ".txt");
}

void CreateInterpolatorForm::ExchangeFields(CDataExchange* pDX)
{
    ns_param::Paramora& p = GetModule()->getParameters();
    // Loading the fields fires their change handlers, which must not save half-loaded fields.
    struct Flag {
        bool& f;
        bool old;
        explicit Flag(bool& flag) : f(flag), old(flag) { f = true; }
        ~Flag() { f = old; }
    } exchanging(m_exchanging);
    calc::ExchangeString(pDX, m_sensitivities, p, "SpecDescAsystem");
    calc::ExchangeString(pDX, m_illumination, p, "SpecDescIllu");
    calc::ExchangeString(pDX, m_targets, p, "SpecDescTargets");
    calc::ExchangeString(pDX, m_responses, p, "SpecDescSamples");
    calc::ExchangeString(pDX, m_targetGroup, p, "TargetGroup");
    calc::ExchangeString(pDX, m_errorWeight, p, "SpecMSEWeightTarget");
    // IterCount is written back in both directions; when loading, iterCount still holds the stored
    // value, so the write changes nothing.
    int iterCount = *p.getIntParameter("IterCount");
    DDX_Text(pDX, m_iterCount->lineEdit(), iterCount);
    DDV_MinMaxInt(pDX, iterCount, 1, 50);
    p.setIntParameter("IterCount", iterCount);
    calc::ExchangeDouble(pDX, m_regTV, p, "RegTV");
    calc::ExchangeDouble(pDX, m_regI2min, p, "RegI2min");
    // RegI2max is checked to 0..10000000 and RegGauss to 0..1; the other doubles pass no bounds
    // here.
    calc::ExchangeDouble(pDX, m_regI2max, p, "RegI2max", 0, 10000000);
    calc::ExchangeDouble(pDX, m_regPositivity, p, "RegPositivity");
    calc::ExchangeDouble(pDX, m_regGauss, p, "RegGauss", 0, 1);
    calc::ExchangeDouble(pDX, m_mseStop, p, "MSEStop");
    calc::ExchangeDouble(pDX, m_wiener1, p, "RegWiener1");
    calc::ExchangeDouble(pDX, m_wiener2, p, "RegWiener2");
    int adMode = *p.getIntParameter("ADMode");
    DDX_Text(pDX, m_adMode, adMode);
    // The training quantises to 0 (none) to 32 bits; a negative depth has no levels.
    DDV_MinMaxInt(pDX, adMode, 0, CreateInterpolatorModule::kMaxAdBits);
    // Unlike IterCount, ADMode is written only when the fields are taken, never while they are
    // loaded.
    if (pDX->m_bSaveAndValidate)
        p.setIntParameter("ADMode", adMode);
    calc::ExchangeDouble(pDX, m_channelNoise, p, "SimChannelNoise");
    calc::ExchangeCheck(pDX, m_quantChan, p, "QuantChan");
    calc::ExchangeCheck(pDX, m_grouped, p, "GroupedProcessing");
    calc::ExchangeCheck(pDX, m_autoSave, p, "AutoSave");
    calc::ExchangeCheck(pDX, m_randomSign, p, "RandomSign");
}
