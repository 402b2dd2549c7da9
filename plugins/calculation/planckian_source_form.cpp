/*
 * Builds the editor form of the Planckian source module: a grid of fields for temperature,
 * wavelength range, step and target group, two normalisation checkboxes, and a button that runs
 * the module's calculate. Dropping a spectrum on the start, end or step field copies that
 * spectrum's range and step into the module parameters and reloads the form. UpdateControls keeps
 * the normalisation controls consistent with the checkboxes and fills blank defaults.
 * ExchangeFields moves values between the fields and the parameters, checks them on save, and then
 * derives "IntPrec" from the stored grid.
 */
#include "calculation/planckian_source_form.h"

#include "calculation/form_helpers.h"
#include "calculation/planckian_source_module.h"

#include "core/module_interface.h"
#include "core/number_text.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cfloat>

// Lets the framework create the form from the runtime class that GetEditorClass returns.
IMPLEMENT_DYNCREATE(CPlanckianSourceForm, CModuleEditor)

const CRuntimeClass* PlanckianSourceModule::GetEditorClass()
{
    return RUNTIME_CLASS(CPlanckianSourceForm);
}

namespace {

// UpdateControls shows the first label while no normalisation is checked and the second once
// either one is.
constexpr char kUnitExitance[] = "Einheit des Wertebereichs:  W / m² / nm / sr";
constexpr char kUnitNormalised[] = "Einheit des Wertebereichs: normiert";


// The integer a field starts with (0 when it starts with none), as atoi reads it.
int LeadingInt(const QLineEdit* edit)
{
    int value = 0;
    number_text::ToInt(edit->text().toStdString().c_str(), value);
    return value;
}

} // namespace

CPlanckianSourceFormSelectionEdit::CPlanckianSourceFormSelectionEdit(QWidget* parent)
    : CSelectionEdit(parent)
{
}

CPlanckianSourceFormSelectionEdit::~CPlanckianSourceFormSelectionEdit() = default;

void CPlanckianSourceFormSelectionEdit::OnDropSpecs(const std::string& names)
{
    if (!m_module)
        return;
    SpectrumTree* tree = m_module->Spectra();
    const std::list<Spectrum*> found = tree ? tree->GetInserters(names, false) : std::list<Spectrum*>();
    // An empty drop, or a first spectrum without points, is logged and leaves every parameter
    // unchanged.
    if (found.empty() || found.front()->GetPointCount() == 0) {
        calc::LogError(m_module->GetModuleInterface(), "Fehler: Kein Spektrum!");
        return;
    }
    const Spectrum& spectrum = *found.front();
    const int n = spectrum.GetPointCount();
    ns_param::Paramora& p = m_module->getParameters();
    // Only the first found spectrum counts. For points at 380, 385 … 780 this gives XStart 380,
    // XEnd 780 and XStep 5.
    p.setDoubleParameter("XStart", spectrum[0].x);
    p.setDoubleParameter("XEnd", spectrum[n - 1].x);
    if (n >= 2) // one point has no step: the step stays
        p.setDoubleParameter("XStep", spectrum[1].x - spectrum[0].x);
    // UpdateData(false) loads the new parameter values back into the fields. Without a form the
    // parameters still change, but the fields show the old values.
    if (platform::DataExchanger* form = calc::FormOf(this))
        form->UpdateData(false);
}

CPlanckianSourceForm::CPlanckianSourceForm()
    : calc::CCalcForm(IDD, 456, 180)
{
    QWidget* c = Content();
    auto* grid = new QGridLayout(c);
    m_temperature = calc::Named(new QLineEdit(c), IDC_TEMPERATURE);
    m_start = calc::Named(new CPlanckianSourceFormSelectionEdit(c), IDC_START);
    m_end = calc::Named(new CPlanckianSourceFormSelectionEdit(c), IDC_END);
    m_step = calc::Named(new CPlanckianSourceFormSelectionEdit(c), IDC_STEP);
    m_targetGroup = calc::Named(new CSelectionEdit(c), IDC_TARGETGROUP);
    m_maximumNormalize = calc::Named(new QCheckBox("auf Maximalwert '1' normieren", c), IDC_MAXIMUMNORMALIZE);
    m_wlNormalize = calc::Named(new QCheckBox("auf Wellenlänge normieren", c), IDC_WLNORMALIZE);
    m_normLambda = calc::Named(new QLineEdit(c), IDC_NORMLAMBDA);
    m_normValue = calc::Named(new QLineEdit(c), IDC_NORMVALUE);
    m_unit = calc::Named(new QLabel(kUnitExitance, c), IDC_UNIT);
    m_calculate = calc::Named(new QPushButton("BERECHNEN", c), IDC_CALCULATE);

    int row = 0;
    // Each row puts a label in column 0 and the field across columns 1 to 3. The checkbox,
    // normalisation, unit and button rows span all four columns.
    auto addRow = [&](const char* label, QWidget* field) {
        grid->addWidget(new QLabel(label, c), row, 0);
        grid->addWidget(field, row++, 1, 1, 3);
    };
    addRow("Temperatur in K", m_temperature);
    addRow("Startwellenlänge in nm", m_start);
    addRow("Endwellenlänge in nm", m_end);
    addRow("Schrittweite in nm", m_step);
    addRow("Ausgabe speichern in Gruppe", m_targetGroup);
    grid->addWidget(m_maximumNormalize, row++, 0, 1, 4);
    grid->addWidget(m_wlNormalize, row++, 0, 1, 4);
    // "Wellenlängeneintrag [nm]  nm  normieren auf [value]" reads as one line.
    auto* normRow = new QHBoxLayout;
    normRow->addWidget(new QLabel("Wellenlängeneintrag", c));
    normRow->addWidget(m_normLambda);
    normRow->addWidget(new QLabel("nm  normieren auf", c));
    normRow->addWidget(m_normValue);
    normRow->addStretch(1);
    grid->addLayout(normRow, row++, 0, 1, 4);
    grid->addWidget(m_unit, row++, 0, 1, 4);
    grid->addWidget(m_calculate, row++, 0, 1, 4);
    // Stretching the row after the last one keeps the rows packed at the top.
    grid->setRowStretch(row, 1);

    connect(m_calculate, &QPushButton::clicked, this, [this] {
        // The cast gives calculate the member-pointer type that RunOperation takes.
        RunOperation(static_cast<bool (Module::*)()>(&PlanckianSourceModule::calculate));
    });
    // Each click on either checkbox runs UpdateControls again, so the enabled states and the unit
    // text follow it.
    connect(m_maximumNormalize, &QCheckBox::clicked, this, &CPlanckianSourceForm::UpdateControls);
    connect(m_wlNormalize, &QCheckBox::clicked, this, &CPlanckianSourceForm::UpdateControls);
}

CPlanckianSourceForm::~CPlanckianSourceForm() = default;

void CPlanckianSourceForm::InitModuleEditor()
{
    auto* module = dynamic_cast<PlanckianSourceModule*>(GetModule());
    int mode = 1;
    // The start, end and step fields get modes 1, 2 and 3 in that order.
    for (CPlanckianSourceFormSelectionEdit* edit : {m_start, m_end, m_step}) {
        edit->SetModule(module);
        edit->SetMode(mode++);
    }
    // The casts give the initializer list one element type, so the target-group edit can sit
    // beside the three derived edits.
    for (CSelectionEdit* edit : {static_cast<CSelectionEdit*>(m_start), static_cast<CSelectionEdit*>(m_end),
                                 static_cast<CSelectionEdit*>(m_step), m_targetGroup}) {
        edit->SetCanDropSpecs(true);
        edit->SetCanDropGroup(true);
    }
    if (module) {
        ns_param::Paramora& p = module->getParameters();
        m_normLambda->setText(QString::number(*p.getIntParameter("NormLambda")));
        // "%4.1f" shows a value of 1 as " 1.0".
        m_normValue->setText(QString::fromStdString(platform::Format("%4.1f", *p.getDoubleParameter("NormValue"))));
    }
    UpdateControls();
}

void CPlanckianSourceForm::UpdateControls()
{
    m_maximumNormalize->setEnabled(true);
    m_wlNormalize->setEnabled(true);
    m_unit->setText(kUnitExitance);
    // With maximum normalisation checked, the wavelength checkbox is disabled and the unit reads
    // normalised.
    if (m_maximumNormalize->isChecked()) {
        m_wlNormalize->setEnabled(false);
        m_unit->setText(kUnitNormalised);
    }
    // Without wavelength normalisation, both of its fields are disabled and no defaults are filled
    // in.
    if (!m_wlNormalize->isChecked()) {
        m_normLambda->setEnabled(false);
        m_normValue->setEnabled(false);
        return;
    }
    m_maximumNormalize->setEnabled(false);
    m_unit->setText(kUnitNormalised);
    m_normLambda->setEnabled(true);
    m_normValue->setEnabled(true);
    // A blank or zero wavelength takes the integer part of the start field. A start of "380.5"
    // gives "380".
    if (LeadingInt(m_normLambda) == 0)
        m_normLambda->setText(QString::number(LeadingInt(m_start)));
    double normValue = 0;
    // A value that does not parse, or is zero, becomes " 1.0".
    if (!platform::ParseDouble(m_normValue->text(), normValue) || normValue == 0)
        m_normValue->setText(QString::fromStdString(platform::Format("%4.1f", 1.0)));
}

void CPlanckianSourceForm::ExchangeFields(CDataExchange* pDX)
{
    ns_param::Paramora& p = GetModule()->getParameters();
    const bool save = pDX->m_bSaveAndValidate;

    // A negative temperature has no black body; the hottest is the run's own limit.
    calc::ExchangeDouble(pDX, m_temperature, p, "Temperature", 0, PlanckianSourceModule::kMaxTemperature);
    // The start goes through a local so it can be checked against the end before it is stored.
    // When data is loaded, it only passes through to the field.
    double start = *p.getDoubleParameter("XStart");
    DDX_Text(pDX, m_start, start);
    if (save && !m_start->text().trimmed().isEmpty()) {
        double end = *p.getDoubleParameter("XEnd");
        // The end is taken from its field's text when that parses, else from the stored XEnd. An
        // end of 780 limits the start to 0.01 … 779.99.
        platform::ParseDouble(m_end->text(), end);
        DDV_MinMaxDouble(pDX, start, 0.01, end - 0.01);
    }
    p.setDoubleParameter("XStart", start);
    calc::ExchangeDouble(pDX, m_end, p, "XEnd");
    calc::ExchangeString(pDX, m_targetGroup, p, "TargetGroup");
    calc::ExchangeCheck(pDX, m_maximumNormalize, p, "MaximumNormalize");
    calc::ExchangeCheck(pDX, m_wlNormalize, p, "WLNormalize");

    int normLambda = *p.getIntParameter("NormLambda");
    DDX_Text(pDX, m_normLambda, normLambda);
    if (save && normLambda != 0 && !m_wlNormalize->isChecked())
        DDV_MinMaxInt(pDX, normLambda, LeadingInt(m_start), LeadingInt(m_end));
    p.setIntParameter("NormLambda", normLambda);
    calc::ExchangeDouble(pDX, m_normValue, p, "NormValue");
    // The step must be at least 0.01.
    calc::ExchangeDouble(pDX, m_step, p, "XStep", 0.01, DBL_MAX);

    // Reads the three parameters after the exchanges above, so on save they already hold the
    // entered values.
    p.setIntParameter("IntPrec", calc::GridDecimals({*p.getDoubleParameter("XStart"), *p.getDoubleParameter("XEnd"),
                                                     *p.getDoubleParameter("XStep")}));
}
