/*
 * Qt editor form for the spectral filter module. It shows the spectra source, the filter choice,
 * the result group and the value, steps and checkbox options. Which options are enabled, and the
 * ranges shown in their labels, depend on the selected filter and the adaptive checkbox.
 * ExchangeFields moves values between the widgets and the module parameters and checks the numeric
 * ranges for each filter. The run button starts the module's SpectralFilter operation.
 */
#include "calculation/spectral_filter_form.h"

#include "calculation/form_helpers.h"
#include "calculation/spectral_filter_module.h"
#include "calculation/spectral_filters.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

IMPLEMENT_DYNCREATE(SpectralFilterForm, CModuleEditor)

const CRuntimeClass* SpectralFilterModule::GetEditorClass()
{
    return RUNTIME_CLASS(SpectralFilterForm);
}

namespace {

constexpr char kSensitivity01[] = "Sensitivity [0, 1]";
constexpr char kSensitivityPositive[] = "Sensitivity [>0]";
constexpr char kSteps3[] = "Steps [1, 3]";
constexpr char kSteps5[] = "Steps [1, 5]";
constexpr char kWidth[] = "Width [3, 63]";
constexpr char kAdaptive[] = "adaptiv";
constexpr char kOutliersOnly[] = "nur Ausreißer";


} // namespace

SpectralFilterForm::SpectralFilterForm()
    : calc::CCalcForm(IDD, 456, 180)
{
    QWidget* c = Content();
    auto* layout = new QVBoxLayout(c);
    auto* grid = new QGridLayout;
    m_specDesc = calc::Named(new CSelectionEdit(c), IDC_SPECDESC);
    m_specGroup = calc::Named(new CSelectionEdit(c), IDC_SPECGROUP);
    m_filter = calc::Named(new QComboBox(c), IDC_FILTER);
    m_valueLabel = calc::Named(new QLabel("Sensitivity [0, max]", c), IDC_VALUELABEL);
    m_value = calc::Named(new QLineEdit(c), IDC_VALUE);
    m_stepsLabel = calc::Named(new QLabel("Steps / Width [1, 63]", c), IDC_STEPSLABEL);
    m_steps = calc::Named(new QLineEdit(c), IDC_STEPS);
    int row = 0;
    // Each pair fills one grid row, with the label in column 0 and the field in column 1. Column 1
    // stretches with the form width.
    for (auto [label, field] : {std::pair<QLabel*, QWidget*>{calc::Named(new QLabel("A: Spektrensammlung", c), IDC_SPECDESCLABEL), m_specDesc},
                                {calc::Named(new QLabel("Filterauswahl:    B = ", c), IDC_FILTERLABEL), m_filter},
                                {calc::Named(new QLabel("B: Ergebnis(se) speichern in Gruppe", c), IDC_SPECGROUPLABEL), m_specGroup},
                                {m_valueLabel, m_value},
                                {m_stepsLabel, m_steps}}) {
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row++, 1);
    }
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    m_keepSign = calc::Named(new QCheckBox("vorzeichenbehaftete Filterergebnisse zulassen", c), IDC_KEEPSIGN);
    m_adaptive = calc::Named(new QCheckBox(kAdaptive, c), IDC_ADAPTIVE);
    layout->addWidget(m_keepSign);
    layout->addWidget(m_adaptive);
    m_run = calc::Named(new QPushButton("SPEKTREN FILTERN", c), IDC_RUN);
    layout->addWidget(m_run);
    layout->addStretch(1);

    connect(m_run, &QPushButton::clicked, this, &SpectralFilterForm::OnBnClickedRun);
    connect(m_filter, &QComboBox::activated, this, &SpectralFilterForm::OnCbnSelchangeFilter);
    connect(m_adaptive, &QCheckBox::clicked, this, &SpectralFilterForm::OnBnClickedAdaptive);
}

SpectralFilterForm::~SpectralFilterForm() = default;

void SpectralFilterForm::InitModuleEditor()
{
    m_specGroup->SetCanDropSpecs(true);
    m_specDesc->SetCanDropSpecs(true);
    m_specDesc->SetCanDropGroup(true);
    {
        // A temporary module supplies the registered filter names, so the combo box can be filled
        // before any module is attached.
        SpectralFilterModule registered;
        m_filter->clear();
        platform::FillComboBox(m_filter, *registered.getParameters().getEnumParameter("Filter"));
    }
    // All options start disabled and get the generic labels. The blocks below enable only what the
    // stored filter uses.
    for (QWidget* w : std::initializer_list<QWidget*>{m_value, m_steps, m_adaptive, m_keepSign})
        w->setEnabled(false);
    m_adaptive->setChecked(false);
    m_valueLabel->setText(kSensitivity01);
    m_adaptive->setText(kAdaptive);

    if (Module* module = GetModule()) {
        ns_param::Paramora& p = module->getParameters();
        calc::SyncEnumFromSel(p, "Filter");
        const int filter = p.getEnumParameter("Filter")->getIndex();
        // The stored adaptive flag affects only mean2, which gets the width range, and median,
        // which gets outliers-only with a positive sensitivity.
        const bool adaptive = *p.getBoolParameter("FilterAdaptiv");
        using namespace spectral_filter;
        if (filter == kMean2) {
            m_stepsLabel->setText(kSteps3);
            m_adaptive->setEnabled(true);
            m_value->setEnabled(false);
            if (adaptive) {
                m_stepsLabel->setText(kWidth);
                m_adaptive->setChecked(true);
            }
        }
        if (filter == kMedian)
            m_stepsLabel->setText(kWidth);
        if (filter == kSobel || filter == kLaplace)
            m_keepSign->setEnabled(true);
        if (filter == kMean2 || filter == kMedian || filter == kContinuity)
            m_steps->setEnabled(true);
        if (filter == kMedian) {
            m_adaptive->setEnabled(true);
            m_adaptive->setText(kOutliersOnly);
            if (adaptive) {
                m_value->setEnabled(true);
                m_valueLabel->setText(kSensitivityPositive);
            }
        }
        if (filter == kContinuity) {
            m_stepsLabel->setText(kSteps5);
            m_adaptive->setEnabled(true);
            m_value->setEnabled(true);
        }
    }
    // Pushes the parameter values into the freshly configured widgets.
    UpdateData(false);
}

void SpectralFilterForm::LimitSteps(int low, int high)
{
    int v = 0;
    // Unparsable or out-of-range text is reset to the low bound. For example, with bounds 1 and 3
    // the text "7" becomes "1".
    if (!platform::ParseInt(m_steps->text(), v) || v < low || v > high)
        m_steps->setText(QString::number(low));
}

void SpectralFilterForm::OnCbnSelchangeFilter()
{
    using namespace spectral_filter;
    const int sel = m_filter->currentIndex();
    for (QWidget* w : std::initializer_list<QWidget*>{m_value, m_steps, m_keepSign, m_adaptive})
        w->setEnabled(false);
    m_valueLabel->setText(kSensitivity01);
    // Switching to any other filter clears the adaptive check. A newly chosen median therefore
    // starts with outliers-only off and the sensitivity field disabled.
    if (sel != kMean2)
        m_adaptive->setChecked(false);
    if (sel == kMean2) {
        m_steps->setEnabled(true);
        m_adaptive->setEnabled(true);
        m_stepsLabel->setText(kSteps3);
        LimitSteps(1, 3);
    }
    if (sel == kSobel || sel == kLaplace)
        m_keepSign->setEnabled(true);
    if (sel == kMedian || sel == kContinuity)
        m_steps->setEnabled(true);
    if (sel == kContinuity) {
        m_stepsLabel->setText(kSteps5);
        m_adaptive->setEnabled(true);
        m_value->setEnabled(true);
        LimitSteps(1, 5);
    }
    if (sel == kMedian) {
        m_stepsLabel->setText(kWidth);
        LimitSteps(3, 63);
    }
    // This runs after the mean2 block, so adaptive mean2 overrides the steps range 1 to 3 with the
    // width range 3 to 63.
    if (sel == kMean2 && m_adaptive->isChecked()) {
        m_stepsLabel->setText(kWidth);
        LimitSteps(3, 63);
    }
    m_adaptive->setText(kAdaptive);
    if (sel == kMedian) {
        m_adaptive->setEnabled(true);
        m_adaptive->setText(kOutliersOnly);
        m_valueLabel->setText(kSensitivityPositive);
        m_value->setEnabled(m_adaptive->isChecked());
    }
    // Stores the new choice and any corrected steps in the parameters.
    UpdateData(true);
}

void SpectralFilterForm::OnBnClickedAdaptive()
{
    using namespace spectral_filter;
    // Saves first, so the parameters already hold the new check state when the fields are
    // rearranged.
    UpdateData(true);
    const int sel = m_filter->currentIndex();
    // Only mean2 and median change layout with this box. For continuity it is read during exchange
    // only.
    if (sel != kMean2 && sel != kMedian)
        return;
    m_value->setEnabled(false);
    m_steps->setEnabled(true);
    if (m_adaptive->isChecked()) {
        m_stepsLabel->setText(kWidth);
        LimitSteps(3, 63);
        if (sel == kMedian) {
            m_valueLabel->setText(kSensitivityPositive);
            m_value->setEnabled(true);
        }
    } else if (sel == kMean2) {
        m_stepsLabel->setText(kSteps3);
        LimitSteps(1, 3);
    }
}

void SpectralFilterForm::OnBnClickedRun()
{
    RunOperation(static_cast<bool (Module::*)()>(&SpectralFilterModule::SpectralFilter), m_run);
}

void SpectralFilterForm::ExchangeFields(CDataExchange* pDX)
{
    using namespace spectral_filter;
    // With pDX saving, parameters take the widget values. Otherwise widgets are loaded. Range
    // checks apply only to the filters listed, and the others accept any number.
    ns_param::Paramora& p = GetModule()->getParameters();
    calc::ExchangeCheck(pDX, m_keepSign, p, "FilterPostProc_Abs");
    calc::ExchangeCheck(pDX, m_adaptive, p, "FilterAdaptiv");
    const int filter = calc::ExchangeEnumAndSel(pDX, m_filter, p, "Filter");
    calc::ExchangeString(pDX, m_specGroup, p, "SpecGroup");
    calc::ExchangeString(pDX, m_specDesc, p, "SpecDesc");

    double value = *p.getDoubleParameter("AMIVal");
    DDX_Text(pDX, m_value, value);
    // Continuity limits the value to 0 to 1. The median sensitivity is not range-checked here.
    if (filter == kContinuity)
        DDV_MinMaxDouble(pDX, value, 0, 1);
    p.setDoubleParameter("AMIVal", value);

    int steps = *p.getIntParameter("AMISteps");
    DDX_Text(pDX, m_steps, steps);
    if (filter == kContinuity) {
        DDV_MinMaxInt(pDX, steps, 1, 5);
        // For continuity, the adaptive box also feeds the AutoDetect parameter.
        calc::ExchangeCheck(pDX, m_adaptive, p, "AutoDetect");
    } else if (filter == kMedian) {
        DDV_MinMaxInt(pDX, steps, 3, 63);
    } else if (filter == kMean2 && !*p.getBoolParameter("FilterAdaptiv")) {
        DDV_MinMaxInt(pDX, steps, 1, 3);
    }
    p.setIntParameter("AMISteps", steps);
}
