/*
 * Builds the lightness calculation editor as a grid of labelled selection fields for the LED
 * records, the target spectra, the output group and optional weighting spectra, plus a button that
 * starts the module's calculate run. ExchangeFields binds each field to one string parameter of
 * the module by name, so these names must match the ones LedLightnessTessarine registers.
 * InitModuleEditor then sets what each field accepts when something is dropped on it.
 */
#include "modules/led_lightness_form.h"

#include "modules/led_lightness_module.h"

#include "core/selection_edit.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

IMPLEMENT_DYNCREATE(CLEDLightnessCalculationForm, CModuleEditor)

const CRuntimeClass* LedLightnessTessarine::GetEditorClass()
{
    return RUNTIME_CLASS(CLEDLightnessCalculationForm);
}

using led::Named;

CLEDLightnessCalculationForm::CLEDLightnessCalculationForm()
    : calc::CCalcForm(IDD, 380, 280)
{
    auto* grid = new QGridLayout(Content());
    m_leds = Named(new CSelectionEdit(Content()), IDC_LEDS);
    m_specs = Named(new CSelectionEdit(Content()), IDC_SPECS);
    m_group = Named(new CSelectionEdit(Content()), IDC_GROUP);
    m_weights = Named(new CSelectionEdit(Content()), IDC_WEIGHTS);
    m_calculate = Named(new QPushButton("BERECHNEN", Content()), IDC_CALCULATE);
    int row = 0;
    // The weights field is not in this table: it is placed below the button with a label of its
    // own.
    const std::pair<const char*, QWidget*> fields[] = {
        {"LED-Parameter-Eingabe", m_leds},
        {"Steuerziel (Spektren)", m_specs},
        {"Ausgaben (Ansteuerung, Zielspektren) speichern in Gruppe...\r\n"
         "alternativ _Spec-Gruppe für spektrale Ergebnisse",
         m_group},
    };
    for (const auto& [label, field] : fields) {
        // The label text is UTF-8 because of the umlauts. Removing the carriage return leaves a
        // plain newline as the line break.
        grid->addWidget(new QLabel(QString::fromUtf8(label).remove('\r'), Content()), row++, 0);
        grid->addWidget(field, row++, 0);
    }
    grid->addWidget(m_calculate, row++, 0, Qt::AlignLeft);
    grid->addWidget(new QLabel("Optionale spektrale Pre-Emphasis (Spektrum, spektrale Dämpfung)", Content()), row++, 0);
    grid->addWidget(m_weights, row++, 0);
    // Stretching the row after the last widget keeps the fields at the top when the form grows.
    grid->setRowStretch(row, 1);
    // A refused entry is told, and the run still goes with the fields taken before it.
    SetRefused(Refused::RunAsFarAsTaken);
    connect(m_calculate, &QPushButton::clicked, this, &CLEDLightnessCalculationForm::OnCalculate);
}

CLEDLightnessCalculationForm::~CLEDLightnessCalculationForm() = default;

void CLEDLightnessCalculationForm::InitModuleEditor()
{
    m_leds->SetCanDropClipboardObjects(true);
    m_specs->SetCanDropSpecs(true);
    m_weights->SetCanDropSpecs(true);
    m_group->SetCanDropClipboardGroup(true);
}

void CLEDLightnessCalculationForm::ExchangeFields(CDataExchange* pDX)
{
    Module* module = GetModule();
    // Without a module there are no parameters to bind, so nothing is exchanged in either
    // direction.
    if (!module)
        return;
    ns_param::Paramora& p = module->getParameters();
    calc::ExchangeString(pDX, m_group, p, "ClipboardTargetGroup");
    calc::ExchangeString(pDX, m_specs, p, "SpecsDesc");
    calc::ExchangeString(pDX, m_leds, p, "LEDsDesc");
    calc::ExchangeString(pDX, m_weights, p, "WSpecsDesc");
}

void CLEDLightnessCalculationForm::OnCalculate()
{
    // The cast turns the derived member into the Module member pointer that RunOperation takes,
    // selecting the calculate that takes no arguments.
    RunOperation(static_cast<bool (Module::*)()>(&LedLightnessTessarine::calculate));
}
