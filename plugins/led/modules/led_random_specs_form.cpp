/*
 * Builds and drives the editor form of the random-spectra module: selection fields for the LED
 * records, the drive vectors and the target group, a spectrum count, a wavelength-range box, a
 * randomisation box and the button that starts the run. ExchangeFields moves each field to and
 * from the module's named parameters. It checks the range end and step against the start just
 * taken, and each upper draw bound against its lower one, so the fields are taken in that order.
 * The button runs the module's calculate_specs through RunOperation, and the noise box takes the
 * fields at once when clicked.
 */
#include "modules/led_random_specs_form.h"

#include "modules/led_random_specs_module.h"

#include "core/selection_edit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cfloat>
#include <utility>

// Lets the form be created from the runtime class that the module's GetEditorClass returns.
IMPLEMENT_DYNCREATE(CLEDRandomSpecsForm, CModuleEditor)

const CRuntimeClass* LEDRandomSpecsModule::GetEditorClass()
{
    return RUNTIME_CLASS(CLEDRandomSpecsForm);
}

using led::Named;

CLEDRandomSpecsForm::CLEDRandomSpecsForm()
    : calc::CCalcForm(IDD, 420, 520)
{
    auto* outer = new QGridLayout(Content());
    auto* box = new QGroupBox("Betriebsparameter", Content());
    outer->addWidget(box, 0, 0);
    outer->setRowStretch(1, 1);
    auto* grid = new QGridLayout(box);
    m_leds = Named(new CSelectionEdit(box), IDC_LEDS);
    m_lightness = Named(new CSelectionEdit(box), IDC_LIGHTNESS);
    m_group = Named(new CSelectionEdit(box), IDC_GROUP);
    m_count = Named(new QLineEdit(box), IDC_COUNT);
    m_calculate = Named(new QPushButton("BERECHNEN", box), IDC_CALCULATE);
    int row = 0;
    const std::pair<const char*, QWidget*> drops[] = {{"LED-Parameter-Eingabe", m_leds},
                                                      {"LED-Parameter-Ansteuerungen (Sollwert)", m_lightness},
                                                      {"Ergebnis(se) speichern in Gruppe ...", m_group}};
    // Each selection field gets its label on one row and the field on the next, both across two
    // columns; after the three pairs, row is 6, so the count goes on row 6, the range box on 7,
    // the randomisation box on 8 and the button on 9.
    for (const auto& [label, field] : drops) {
        grid->addWidget(new QLabel(label, box), row++, 0, 1, 2);
        grid->addWidget(field, row++, 0, 1, 2);
    }
    grid->addWidget(new QLabel("Anzahl LED-Spektren", box), row, 0);
    grid->addWidget(m_count, row++, 1);

    // Label and edit per row of a group box.
    const auto addFields = [](QGroupBox* group, QGridLayout* g, int& r,
                              std::initializer_list<std::pair<const char*, QLineEdit**>> rows, int firstId) {
        // Ids are handed out consecutively in row order, so m_start, m_end and m_step take
        // IDC_START, IDC_START + 1 and IDC_START + 2, and the four bounds follow IDC_MIN_FACTOR
        // the same way.
        int id = firstId;
        for (const auto& [label, field] : rows) {
            *field = Named(new QLineEdit(group), id++);
            g->addWidget(new QLabel(label, group), r, 0);
            g->addWidget(*field, r++, 1);
        }
    };
    auto* range = new QGroupBox("Spektren-Definitionsbereich", box);
    auto* rangeGrid = new QGridLayout(range);
    int rangeRow = 0;
    addFields(range, rangeGrid, rangeRow,
              {{"Startwellenlänge in nm", &m_start}, {"Endwellenlänge  in nm", &m_end},
               {"Schrittweite  in nm", &m_step}},
              IDC_START);
    grid->addWidget(range, row++, 0, 1, 2);

    auto* random = new QGroupBox("Randomisierung", box);
    auto* randomGrid = new QGridLayout(random);
    int randomRow = 0;
    // The checkbox spans both columns above the four bound rows.
    m_noise = Named(new QCheckBox("LED-Parameter gleichverteilt verrauschen", random), IDC_NOISE);
    randomGrid->addWidget(m_noise, randomRow++, 0, 1, 2);
    addFields(random, randomGrid, randomRow,
              {{"Minimaler Ansteuerwert (Sollwert-Faktor)", &m_minFactor},
               {"Maximaler Ansteuerwert (Sollwert-Faktor)", &m_maxFactor},
               {"Minimale Temperatur in K", &m_minTemperature},
               {"Maximale Temperatur in K", &m_maxTemperature}},
              IDC_MIN_FACTOR);
    grid->addWidget(random, row++, 0, 1, 2);
    grid->addWidget(m_calculate, row++, 0, Qt::AlignLeft);

    // A refused entry is told, and the run still goes with the fields taken before it.
    SetRefused(Refused::RunAsFarAsTaken);
    connect(m_calculate, &QPushButton::clicked, this, &CLEDRandomSpecsForm::OnCalculate);
    // A click takes the form's fields at once, so the box's state reaches "NoiseLEDParams" without
    // a run.
    connect(m_noise, &QCheckBox::clicked, this, [this] { UpdateData(true); });
}

CLEDRandomSpecsForm::~CLEDRandomSpecsForm() = default;

void CLEDRandomSpecsForm::InitModuleEditor()
{
    // The LED and drive fields accept clipboard objects, and the result field accepts a group.
    m_leds->SetCanDropClipboardObjects(true);
    m_lightness->SetCanDropClipboardObjects(true);
    m_group->SetCanDropGroup(true);
}

void CLEDRandomSpecsForm::ExchangeFields(CDataExchange* pDX)
{
    Module* module = GetModule();
    // Without a module there are no parameters to exchange.
    if (!module)
        return;
    ns_param::Paramora& p = module->getParameters();
    calc::ExchangeString(pDX, m_leds, p, "LEDsDesc");
    calc::ExchangeString(pDX, m_lightness, p, "LightnessDesc");
    calc::ExchangeString(pDX, m_group, p, "SpecGroup");
    DDX_Text(pDX, m_count, *p.getIntParameter("SpecCount"));
    // An end before the start, a step that gives more points than a grid holds, and an upper
    // draw bound whose span to the lower one is no finite number are what the run refuses:
    // each is checked against the fields before it.
    calc::ExchangeDouble(pDX, m_start, p, "XStart");
    // The start is read back after its exchange, so the end's bounds rest on the value now in the
    // parameter; with a start of 380 the end must lie between 380 and GridEndMax(380, DBL_MAX).
    const double start = *p.getDoubleParameter("XStart");
    calc::ExchangeDouble(pDX, m_end, p, "XEnd", start, LEDModuleBase::GridEndMax(start, DBL_MAX));
    const double end = *p.getDoubleParameter("XEnd");
    // The step's lower bound is what GridStepMin derives from the taken start and end with 0.01 nm
    // as its floor.
    calc::ExchangeDouble(pDX, m_step, p, "XStep", LEDModuleBase::GridStepMin(start, end, 0.01), DBL_MAX);
    const std::pair<QLineEdit*, const char*> bounds[][2] = {
        {{m_minFactor, "MinLightnessFact"}, {m_maxFactor, "MaxLightnessFact"}},
        {{m_minTemperature, "MinTemperature"}, {m_maxTemperature, "MaxTemperature"}}};
    // In each pair the lower bound is taken first, and FiniteSpan of its stored value bounds the
    // upper one; with MinLightnessFact 0.5, MaxLightnessFact must lie within FiniteSpan(0.5).
    for (const auto& [lower, upper] : bounds) {
        calc::ExchangeDouble(pDX, lower.first, p, lower.second);
        const LEDModuleBase::Span span = LEDModuleBase::FiniteSpan(*p.getDoubleParameter(lower.second));
        calc::ExchangeDouble(pDX, upper.first, p, upper.second, span.lowest, span.highest);
    }
    calc::ExchangeCheck(pDX, m_noise, p, "NoiseLEDParams");
}

void CLEDRandomSpecsForm::OnCalculate()
{
    // RunOperation takes a Module member pointer, so the module behind this form must be an
    // LEDRandomSpecsModule for the call to reach calculate_specs.
    RunOperation(static_cast<bool (Module::*)()>(&LEDRandomSpecsModule::calculate_specs));
}
