/*
 * Builds and drives the editor form of the continuous LED fitting module. The constructor lays out
 * selection fields for the start LEDs, the target spectra and the result group, a model box, and
 * an optional box of target and observer spectra, then wires the two buttons. InitModuleEditor
 * decides which drops each selection field accepts. ExchangeFields pairs every field with a module
 * parameter. Outside a run it also rewrites the fitter settings, so that the target-driven pass
 * follows the target and observer fields. OnCalculate runs the module's fitting with the form
 * disabled, and OnEditSettings opens the settings dialog on the module.
 */
#include "modules/led_continuous_fitting_form.h"

#include "modules/led_continuous_fitting_module.h"
#include "modules/led_fitter_settings_edit.h"

#include "engine/led_fitter.h"

#include "core/selection_edit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

// Lets the host create this form from its runtime class; GetEditorClass below hands that class out
// for the continuous fitting module.
IMPLEMENT_DYNCREATE(CLEDContinuousFittingForm, CModuleEditor)

const CRuntimeClass* LEDContinuousFittingModule::GetEditorClass()
{
    return RUNTIME_CLASS(CLEDContinuousFittingForm);
}

using led::Named;

CLEDContinuousFittingForm::CLEDContinuousFittingForm()
    : calc::CCalcForm(IDD, 460, 440)
{
    auto* outer = new QGridLayout(Content());
    auto* box = new QGroupBox("LED-Modellfit", Content());
    outer->addWidget(box, 0, 0);
    // Row 1 of the outer grid stays empty and takes all the spare height, so the group box keeps
    // its natural height at the top.
    outer->setRowStretch(1, 1);
    auto* grid = new QGridLayout(box);
    m_leds = Named(new CSelectionEdit(box), IDC_LEDS);
    m_specs = Named(new CSelectionEdit(box), IDC_SPECS);
    m_group = Named(new CSelectionEdit(box), IDC_GROUP);
    m_calculate = Named(new QPushButton("BERECHNEN", box), IDC_CALCULATE);
    m_settings = Named(new QPushButton("Parameter bearbeiten", box), IDC_SETTINGS);

    int row = 0;
    // Puts the label on row r and the field on row r+1, both in column 0, and leaves r two rows
    // further on. The three calls below fill rows 0 to 5, so the model box lands on row 6, the
    // target box on row 7 and the two buttons on rows 8 and 9.
    auto addRow = [&](QGridLayout* g, QWidget* parent, int& r, const char* label, QWidget* field) {
        g->addWidget(new QLabel(label, parent), r++, 0);
        g->addWidget(field, r++, 0);
    };
    addRow(grid, box, row, "LED-Parameter-Eingabe (Start)", m_leds);
    addRow(grid, box, row, "Zielspektren", m_specs);
    addRow(grid, box, row, "Ergebnisse (Parameter) speichern in Gruppe...", m_group);

    auto* modelBox = new QGroupBox("LED-Modell", box);
    auto* modelGrid = new QGridLayout(modelBox);
    m_modelName = Named(new QLineEdit(modelBox), IDC_MODEL_NAME);
    m_constantFwhm =
        Named(new QCheckBox("Halbwertsbreite(n) nicht verändern (nur Peak(s) verschieben)", modelBox), IDC_CONSTANT_FWHM);
    modelGrid->addWidget(new QLabel("Modellfunktion", modelBox), 0, 0);
    modelGrid->addWidget(m_modelName, 0, 1);
    modelGrid->addWidget(m_constantFwhm, 1, 0, 1, 2);
    grid->addWidget(modelBox, row++, 0);

    auto* targetBox = new QGroupBox("Optionales targetbezogenes Fitting", box);
    auto* targetGrid = new QGridLayout(targetBox);
    m_targetSpecs = Named(new CSelectionEdit(targetBox), IDC_TARGET_SPECS);
    m_observerSpecs = Named(new CSelectionEdit(targetBox), IDC_OBSERVER_SPECS);
    int targetRow = 0;
    addRow(targetGrid, targetBox, targetRow, "Targetspektren für targetbezogenen Fit", m_targetSpecs);
    addRow(targetGrid, targetBox, targetRow, "Beobachterspektren für targetbezogenen Fit", m_observerSpecs);
    grid->addWidget(targetBox, row++, 0);
    grid->addWidget(m_settings, row++, 0);
    grid->addWidget(m_calculate, row++, 0);

    // A refused entry is told, and the run still goes with the fields taken before it.
    SetRefused(Refused::RunAsFarAsTaken);
    connect(m_calculate, &QPushButton::clicked, this, &CLEDContinuousFittingForm::OnCalculate);
    connect(m_settings, &QPushButton::clicked, this, &CLEDContinuousFittingForm::OnEditSettings);
}

CLEDContinuousFittingForm::~CLEDContinuousFittingForm() = default;

void CLEDContinuousFittingForm::InitModuleEditor()
{
    m_leds->SetCanDropClipboardObjects(true);
    // The three spectra fields take dropped spectra; the start LEDs field takes clipboard objects,
    // and the result field takes a clipboard group.
    for (CSelectionEdit* edit : {m_specs, m_targetSpecs, m_observerSpecs})
        edit->SetCanDropSpecs(true);
    m_group->SetCanDropClipboardGroup(true);
}

void CLEDContinuousFittingForm::ExchangeFields(CDataExchange* pDX)
{
    // Without a fitting module nothing is exchanged in either direction.
    auto* module = dynamic_cast<LEDContinuousFittingModule*>(GetModule());
    if (!module)
        return;
    ns_param::Paramora& p = module->getParameters();
    calc::ExchangeString(pDX, m_leds, p, "LEDsDesc");
    calc::ExchangeString(pDX, m_specs, p, "SpecDesc");
    calc::ExchangeString(pDX, m_group, p, "ClipboardTargetGroup");
    calc::ExchangeString(pDX, m_modelName, p, "LEDModelName");
    calc::ExchangeCheck(pDX, m_constantFwhm, p, "ConstantFWHM");
    calc::ExchangeString(pDX, m_targetSpecs, p, "TargetSpecsDesc");
    calc::ExchangeString(pDX, m_observerSpecs, p, "ObserverSpecsDesc");
    // The target-driven pass is on exactly when target or observer spectra are named; the
    // settings go through the record, which reads those spectra.
    if (module->IsRunning())
        return;
    LEDFitterSettings settings;
    module->GetFitterSettings(settings);
    // The field texts are tested rather than the parameters, so the flag follows what is shown. An
    // empty target field with a non-empty observer field still gives true; only two empty fields
    // give false.
    settings.AddTargetDrivenOptimization = !m_targetSpecs->text().isEmpty() || !m_observerSpecs->text().isEmpty();
    module->SetFitterSettings(settings);
}

void CLEDContinuousFittingForm::OnCalculate()
{
    // The form stays disabled for the length of the run, so a second click cannot start another
    // run.
    setEnabled(false);
    // RunOperation may end with this form destroyed; the QPointer is then null, and the form is
    // not touched.
    const QPointer<CLEDContinuousFittingForm> alive(this);
    // The cast turns the derived method into the Module member-pointer type that RunOperation is
    // given.
    RunOperation(static_cast<bool (Module::*)()>(&LEDContinuousFittingModule::calculate_fitting));
    if (alive)
        setEnabled(true);
}

void CLEDContinuousFittingForm::OnEditSettings()
{
    auto* module = dynamic_cast<LEDContinuousFittingModule*>(GetModule());
    if (!module || module->IsRunning())
        return;
    // The dialog shows none of the form's fields: what is typed into them and not yet taken
    // stays as it is.
    led::EditFitterSettings(this, *module);
}
