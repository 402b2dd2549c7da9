/*
 * Builds the editor for both colour-calculation modules: selection fields, two mode buttons, the
 * integral options and the calculate button. InitModuleEditor fixes what depends on the module,
 * and ExchangeFields moves the fields to and from the stored parameters. ApplyLabelRule keeps the
 * observer label and the QE box in line with the mode. CheckObservers switches to integral mode
 * when the observer selection names more than three curves. m_plainLabel drops the
 * "(Empfindlichkeit)" suffix: it is set only after fields are loaded and cleared by any change of
 * QE or mode.
 */
#include "colour/colour_calculation_form.h"

#include "colour/colour_calculation.h"

#include "core/spectrum.h"
#include "core/widget_names.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

IMPLEMENT_DYNCREATE(CColorCalculationForm, CModuleEditor)

const CRuntimeClass* ColorCalculationModule::GetEditorClass()
{
    // The colour-calculation modules' editor class is defined here together with the form.
    return RUNTIME_CLASS(CColorCalculationForm);
}

namespace {

using calc::Named;

} // namespace

CColorCalculationForm::CColorCalculationForm()
    : calc::CCalcForm(IDD, 460, 420)
{
    QWidget* c = Content();
    auto* grid = new QGridLayout(c);
    m_specs = Named(new CSelectionEdit(c), IDC_SPECS);
    m_lights = Named(new CSelectionEdit(c), IDC_LIGHTS);
    m_observers = Named(new CSelectionEdit(c), IDC_OBSERVERS);
    m_target = Named(new CSelectionEdit(c), IDC_TARGETGROUP);
    m_observerLabel = Named(new QLabel("Spektrale Beobachterempfindlichkeit", c), IDC_OBSERVERLABEL);
    m_colourValues = Named(new QRadioButton("colorimetrisch (Farbwerte)", c), IDC_COLOURVALUES);
    m_integrals = Named(new QRadioButton("unnormiert (Integralwerte)", c), IDC_INTEGRALS);
    auto* featureBox = new QGroupBox("Integralwert-Berechnung", c);
    m_qe = Named(new QCheckBox("Beobachterfunktion ist Quanteneffizienz. ", featureBox), IDC_QE);
    m_saveResponse = Named(
        new QCheckBox("Beobachterfunktion (Empfindlichkeit) im Ordner '_resp' speichern ", featureBox),
        IDC_SAVERESPONSE);
    m_sort = Named(new QCheckBox("Beobachterspektrensammlung Integralwert-sortiert im Ordner '_sortobs' ablegen ",
                                 featureBox),
                   IDC_SORT);
    m_calculate = Named(new QPushButton("BERECHNEN", c), IDC_CALCULATE);
    // Each of the two buttons shows its own flag, so both or neither may stand as stored; a
    // click checks the button clicked and clears the other.
    m_colourValues->setAutoExclusive(false);
    m_integrals->setAutoExclusive(false);

    int row = 0;
    grid->addWidget(new QLabel("Spektrensammlung", c), row++, 0);
    grid->addWidget(m_specs, row++, 0);
    grid->addWidget(new QLabel("Spektrales Gewicht (z.B. Beleuchtung, optional)", c), row++, 0);
    grid->addWidget(m_lights, row++, 0);
    grid->addWidget(m_observerLabel, row++, 0);
    grid->addWidget(m_observers, row++, 0);
    grid->addWidget(new QLabel("Ergebnis(se) speichern in  Gruppe ...", c), row++, 0);
    grid->addWidget(m_target, row++, 0);
    grid->addWidget(m_colourValues, row++, 0);
    grid->addWidget(m_integrals, row++, 0);
    auto* boxLayout = new QVBoxLayout(featureBox);
    boxLayout->addWidget(m_qe);
    boxLayout->addWidget(m_saveResponse);
    boxLayout->addWidget(m_sort);
    grid->addWidget(featureBox, row++, 0);
    grid->addWidget(m_calculate, row++, 0);
    grid->setRowStretch(row, 1);

    // A refused entry is told, and the run still goes with the fields taken before it.
    SetRefused(Refused::RunAsFarAsTaken);
    // The operation is chosen by module type: a ColorTessarine runs CalculateColors, any other
    // module runs CalculateIntegrals.
    connect(m_calculate, &QPushButton::clicked, this, [this] {
        if (dynamic_cast<ColorTessarine*>(GetModule()))
            RunOperation(static_cast<bool (Module::*)()>(&ColorTessarine::CalculateColors));
        else
            RunOperation(static_cast<bool (Module::*)()>(&IntTessarine::CalculateIntegrals));
    });
    connect(m_qe, &QCheckBox::clicked, this, [this] {
        // Saving the response can be chosen only while the observer is marked as quantum
        // efficiency.
        m_saveResponse->setEnabled(m_qe->isChecked());
        m_plainLabel = false;
        ApplyLabelRule();
    });
    connect(m_colourValues, &QRadioButton::clicked, this, [this] {
        // A click on an already checked button that is not auto-exclusive would uncheck it, so
        // checked is set again explicitly.
        m_colourValues->setChecked(true);
        m_integrals->setChecked(false);
    });
    connect(m_integrals, &QRadioButton::clicked, this, [this] {
        m_integrals->setChecked(true);
        m_colourValues->setChecked(false);
    });
    // toggled also fires on programmatic changes from CheckObservers, InitModuleEditor and the
    // exchange, so the label follows every change of mode.
    connect(m_colourValues, &QRadioButton::toggled, this, [this] {
        m_plainLabel = false;
        ApplyLabelRule();
    });
    // Every edit of the observer text recounts the curves.
    connect(m_observers, &QLineEdit::textChanged, this, &CColorCalculationForm::CheckObservers);
}

CColorCalculationForm::~CColorCalculationForm() = default;

void CColorCalculationForm::InitModuleEditor()
{
    for (CSelectionEdit* edit : {m_specs, m_lights, m_observers, m_target}) {
        edit->SetCanDropSpecs(true);
        edit->SetCanDropGroup(true);
    }
    auto* module = dynamic_cast<ColorCalculationModule*>(GetModule());
    // Without a colour-calculation module the form behaves as the colour module.
    const bool integral = module && module->IsIntegralModule();
    // Integral module: sorting shown and only the integral button enabled. Colour module: the
    // reverse.
    m_sort->setVisible(integral);
    m_colourValues->setChecked(!integral);
    m_integrals->setChecked(integral);
    m_integrals->setEnabled(integral);
    m_colourValues->setEnabled(!integral);
    if (module) {
        ns_param::Paramora& p = module->getParameters();
        m_qe->setChecked(*p.getBoolParameter("ObserverIsQE"));
        // The stored QE flag decides whether saving the response is offered.
        m_saveResponse->setEnabled(*p.getBoolParameter("ObserverIsQE"));
    }
    m_plainLabel = false;
    ApplyLabelRule();
    CheckObservers();
}

// Colour mode clears and disables QE; the stored ObserverIsQE changes only at the next save.
void CColorCalculationForm::ApplyLabelRule()
{
    if (m_colourValues->isChecked()) {
        m_qe->setChecked(false);
        m_qe->setEnabled(false);
        m_observerLabel->setText("Beobachter-Spektralwertkurven");
        return;
    }
    m_qe->setEnabled(true);
    if (m_qe->isChecked())
        m_observerLabel->setText("Beobachter-Wichtungsfunktionen (Quanteneffizienz)");
    else
        m_observerLabel->setText(m_plainLabel ? "Beobachter-Wichtungsfunktionen"
                                              : "Beobachter-Wichtungsfunktionen (Empfindlichkeit)");
}

void CColorCalculationForm::CheckObservers()
{
    // Without a module or spectrum tree nothing is counted, and the mode stays as it is.
    auto* module = dynamic_cast<calc::CalcModule*>(GetModule());
    SpectrumTree* tree = module ? module->Spectra() : nullptr;
    // The whole text is read: a cut selection would miscount the curves.
    if (tree && tree->GetInserters(m_observers->text().toStdString(), false).size() > 3) {
        // The switch goes one way only: fewer curves never bring colour mode back.
        m_colourValues->setChecked(false);
        m_integrals->setChecked(true);
    }
    ApplyLabelRule();
}

void CColorCalculationForm::ExchangeFields(CDataExchange* pDX)
{
    ns_param::Paramora& p = GetModule()->getParameters();
    calc::ExchangeString(pDX, m_specs, p, "SpecDesc");
    calc::ExchangeString(pDX, m_lights, p, "LightDesc");
    calc::ExchangeString(pDX, m_observers, p, "ObserverDesc");
    calc::ExchangeString(pDX, m_target, p, "TargetGroup");
    calc::ExchangeCheck(pDX, m_qe, p, "ObserverIsQE");
    calc::ExchangeCheck(pDX, m_saveResponse, p, "SaveObserverResponse");
    calc::ExchangeCheck(pDX, m_sort, p, "SortResponses");
    calc::ExchangeCheck(pDX, m_colourValues, p, "IsColorValue");
    calc::ExchangeCheck(pDX, m_integrals, p, "IsIntegralValue");
    // On save the fields are only stored; the label and the count are left alone.
    if (pDX->m_bSaveAndValidate)
        return;
    // Set after the exchange: the toggled handler clears the flag whenever the loaded mode flags
    // change the buttons.
    m_plainLabel = true;
    CheckObservers();
}
