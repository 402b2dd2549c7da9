/*
 * Builds the editor shared by the LEDSpecsCreateModule and EDSpecsCreateModule modules: fields for
 * the LED parameters and the result group, a box of grid fields for start, end and step with a
 * model temperature, and a create button. The grid fields are a CSelectionEdit subclass. A
 * spectrum dropped on one of them copies that spectrum's x range and first step into the module
 * and reloads the form. ExchangeFields checks each grid value against limits taken from the module
 * class and from the fields exchanged before it, and derives the decimals from the grid. OnCreate
 * picks the run operation by the module's concrete type.
 */
#include "modules/led_create_specs_form.h"

#include "modules/led_specs_create_module.h"

#include "core/module_interface.h"
#include "core/spectrum.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cfloat>

IMPLEMENT_DYNCREATE(CLEDCreateSpecsForm, CModuleEditor)

const CRuntimeClass* SpecsCreateModuleBase::GetEditorClass()
{
    // Modules of SpecsCreateModuleBase open this form; OnCreate tells the two kinds apart.
    return RUNTIME_CLASS(CLEDCreateSpecsForm);
}

using led::Named;

CLEDCreateSpecsFormSelectionEdit::CLEDCreateSpecsFormSelectionEdit(QWidget* parent)
    : CSelectionEdit(parent)
{
}

CLEDCreateSpecsFormSelectionEdit::~CLEDCreateSpecsFormSelectionEdit() = default;

void CLEDCreateSpecsFormSelectionEdit::OnDropSpecs(const std::string& names)
{
    // m_module is set in InitModuleEditor. A field without a module, with a module that is no
    // LEDModuleBase, or with a module still running ignores the drop.
    auto* module = dynamic_cast<LEDModuleBase*>(m_module);
    if (!module || module->IsRunning())
        return;
    ModuleInterface* host = module->GetModuleInterface();
    SpectrumTree* tree = host ? host->GetSpectrumTree() : nullptr;
    const std::list<Spectrum*> found = tree ? tree->GetInserters(names, false) : std::list<Spectrum*>();
    // Without a host or a spectrum tree the list is empty, so the drop is reported as an error
    // like one that matched nothing.
    if (found.empty()) {
        module->LogError("Fehler: Kein Spektrum!");
        return;
    }
    // InitModuleEditor gives all three grid fields a role above 0, so a drop on any of them sets
    // all three parameters from the first spectrum found. For points at 380, 385, …, 780 this
    // gives start 380, end 780 and step 5.
    if (m_role > 0) {
        const Spectrum& spectrum = *found.front();
        ns_param::Paramora& p = module->getParameters();
        p.setDoubleParameter("XStart", spectrum.getMinX());
        p.setDoubleParameter("XEnd", spectrum.getMaxX());
        // One point gives no step: the step stays.
        if (spectrum.GetPointCount() >= 2)
            p.setDoubleParameter("XStep", spectrum[1].x - spectrum[0].x);
    }
    // The form holding this field reloads its fields from the parameters just set.
    if (platform::DataExchanger* form = calc::FormOf(this))
        form->UpdateData(false);
}

CLEDCreateSpecsForm::CLEDCreateSpecsForm()
    : calc::CCalcForm(IDD, 420, 300)
{
    auto* outer = new QGridLayout(Content());
    m_leds = Named(new CSelectionEdit(Content()), IDC_LEDS);
    m_group = Named(new CSelectionEdit(Content()), IDC_GROUP);
    auto* box = new QGroupBox("Spektrenparameter", Content());
    m_start = Named(new CLEDCreateSpecsFormSelectionEdit(box), IDC_START);
    m_end = Named(new CLEDCreateSpecsFormSelectionEdit(box), IDC_END);
    m_step = Named(new CLEDCreateSpecsFormSelectionEdit(box), IDC_STEP);
    m_temperature = Named(new QLineEdit(box), IDC_TEMPERATURE);
    m_create = Named(new QPushButton("ERZEUGEN", Content()), IDC_CREATE);

    int row = 0;
    outer->addWidget(new QLabel("Parameter-Eingabe", Content()), row, 0);
    outer->addWidget(m_leds, row++, 1);
    outer->addWidget(new QLabel("Ergebnis(se) speichern in Gruppe...", Content()), row, 0);
    outer->addWidget(m_group, row++, 1);
    auto* grid = new QGridLayout(box);
    int boxRow = 0;
    // Label in column 0 and field in column 1 of the same row inside the box.
    auto addRow = [&](const char* label, QWidget* field) {
        grid->addWidget(new QLabel(label, box), boxRow, 0);
        grid->addWidget(field, boxRow++, 1);
    };
    addRow("Startwellenlänge in nm", m_start);
    addRow("Endwellenlänge in nm", m_end);
    addRow("Schrittweite in nm", m_step);
    addRow("Modell-Temperatur in K", m_temperature);
    outer->addWidget(box, row++, 0, 1, 2);
    outer->addWidget(m_create, row++, 0, 1, 2);
    outer->setRowStretch(row, 1);

    // A refused entry is told, and the run still goes with the fields taken before it.
    SetRefused(Refused::RunAsFarAsTaken);
    connect(m_create, &QPushButton::clicked, this, &CLEDCreateSpecsForm::OnCreate);
}

CLEDCreateSpecsForm::~CLEDCreateSpecsForm() = default;

void CLEDCreateSpecsForm::InitModuleEditor()
{
    // Roles run 1, 2, 3 over start, end, step. The module is handed over first so that OnDropSpecs
    // can reach its parameters.
    int role = 1;
    for (CLEDCreateSpecsFormSelectionEdit* edit : {m_start, m_end, m_step}) {
        edit->SetModule(GetModule());
        edit->SetRole(role++);
        edit->SetCanDropSpecs(true);
        edit->SetCanDropGroup(true);
    }
    m_leds->SetCanDropClipboardObjects(true);
    m_group->SetCanDropSpecs(true);
    m_group->SetCanDropGroup(true);
    m_group->SetCanDropClipboardObjects(true);
    m_group->SetCanDropClipboardGroup(true);
}

void CLEDCreateSpecsForm::ExchangeFields(CDataExchange* pDX)
{
    using M = SpecsCreateModuleBase;
    ns_param::Paramora& p = GetModule()->getParameters();
    // Each field is checked against what the run takes, given the fields before it: a
    // wavelength or temperature below 0 or beyond the registered range, an end before the
    // start, a step that would give more points than a grid holds.
    calc::ExchangeDouble(pDX, m_start, p, "XStart", 0, M::kMaxWavelength);
    // Read back after its own exchange, so on saving the end's lower bound is the start just
    // taken: start 380 requires an end from 380 up to GridEndMax(380, kMaxWavelength).
    const double start = *p.getDoubleParameter("XStart");
    calc::ExchangeDouble(pDX, m_end, p, "XEnd", start, M::GridEndMax(start, M::kMaxWavelength));
    const double end = *p.getDoubleParameter("XEnd");
    double step = *p.getDoubleParameter("XStep");
    // The step goes through a local variable. It is checked from GridStepMin of the start and end
    // upward with no real upper limit, then stored back.
    DDX_Text(pDX, m_step, step);
    DDV_MinMaxDouble(pDX, step, M::GridStepMin(start, end, M::kMinStep), DBL_MAX);
    p.setDoubleParameter("XStep", step);
    // IntPrec is recomputed from the three grid values on every exchange, in both directions.
    p.setIntParameter("IntPrec", calc::GridDecimals({start, end, step}));
    calc::ExchangeDouble(pDX, m_temperature, p, "ModelTemperature", 0, M::kMaxTemperature);
    calc::ExchangeString(pDX, m_leds, p, "LEDsDesc");
    calc::ExchangeString(pDX, m_group, p, "SpecGroup");
}

void CLEDCreateSpecsForm::OnCreate()
{
    // A module of neither type starts no run.
    if (dynamic_cast<LEDSpecsCreateModule*>(GetModule()))
        RunOperation(static_cast<bool (Module::*)()>(&LEDSpecsCreateModule::create_specs));
    else if (dynamic_cast<EDSpecsCreateModule*>(GetModule()))
        RunOperation(static_cast<bool (Module::*)()>(&EDSpecsCreateModule::create_especs));
}
