/*
 * The editor form of the two multi-create modules. The constructor lays out the fields, and
 * InitModuleEditor fills the model combo with the twin's entries (chosen by the module's dynamic
 * type) and sets the help text. ExchangeFields moves values between the fields and the module's
 * parameters with the same limits the run applies. The end field is greyed exactly when the count
 * is 1, by InitModuleEditor and by each edit of the count. The six extended fields are hidden
 * again after every init, exchange and model change. OnCreate starts the twin's operation.
 */
#include "modules/multi_led_create_form.h"

#include "modules/multi_led_create_module.h"

#include "core/number_text.h"
#include "core/selection_edit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cfloat>
#include <memory>

// Lets RUNTIME_CLASS below name this form as the editor class that MultiCreateModuleBase hands
// out.
IMPLEMENT_DYNCREATE(CMultiLEDCreateForm, CModuleEditor)

const CRuntimeClass* MultiCreateModuleBase::GetEditorClass()
{
    return RUNTIME_CLASS(CMultiLEDCreateForm);
}

using led::Named;

namespace {

// Index k is the parameter exchanged with m_ext[k]; the module's source holds the same table in
// the same order.
constexpr const char* kExtNames[6] = {"ExtModelParam1", "ExtModelParam2", "ExtModelParam3",
                                      "ExtModelParam4", "ExtModelParam5", "ExtModelParam6"};

} // namespace

const char* CMultiLEDCreateForm::HelpText(bool led)
{
    // The non-LED list adds RectModel, matching the fourth entry only that twin's ModelEntries
    // has.
    return led ? "Modelle:\r\n\r\nGaussianLEDModel\r\nLorentzianLEDModel\r\nPanShenFengLEDModel"
               : "Modelle:\r\n\r\nGaussianModel\r\nLorentzianModel\r\nPanShenFengModel\r\n\r\nRectModel";
}

CMultiLEDCreateForm::CMultiLEDCreateForm()
    : calc::CCalcForm(IDD, 420, 420)
{
    auto* grid = new QGridLayout(Content());
    m_start = Named(new QLineEdit(Content()), IDC_START);
    m_end = Named(new QLineEdit(Content()), IDC_END);
    m_count = Named(new QLineEdit(Content()), IDC_COUNT);
    m_fwhm = Named(new QLineEdit(Content()), IDC_FWHM);
    m_group = Named(new CSelectionEdit(Content()), IDC_GROUP);
    m_create = Named(new QPushButton("ERZEUGEN", Content()), IDC_CREATE);
    m_metaData = Named(new QCheckBox("    Namen durch Modellparameter ergänzen", Content()), IDC_META_DATA);
    m_help = Named(new QLabel(Content()), IDC_HELP);
    m_model = Named(new QComboBox(Content()), IDC_MODEL);
    m_noised = Named(new QCheckBox("    Modellparameter verrauschen", Content()), IDC_NOISED);
    // Same order as kExtNames, so m_ext[k] carries ExtModelParam(k+1): slope first, then width,
    // the two offsets and the two offset slopes.
    const int extIds[6] = {IDC_EXT_SLOPE, IDC_EXT_WIDTH, IDC_EXT_OFFSET_LEFT,
                           IDC_EXT_OFFSET_RIGHT, IDC_EXT_SLOPE_LEFT, IDC_EXT_SLOPE_RIGHT};
    for (int k = 0; k < 6; ++k)
        m_ext[k] = Named(new QLineEdit(Content()), extIds[k]);
    const char* extTexts[6] = {"Anstieg Hauptmode ( > 0)", "Peakbreite in nm", "Sperroffset links % [0,1]",
                               "Sperroffset rechts % [0,1]", "Anstieg Sperroffset links  (|a_l| < 5)",
                               "Anstieg Sperroffset rechts  (|a_r| < 5)"};
    for (int k = 0; k < 6; ++k)
        m_extLabels[k] = Named(new QLabel(extTexts[k], Content()), IDC_EXT_LABEL_FIRST + k);

    int row = 0;
    grid->addWidget(new QLabel("Unimodale Modellfunktion", Content()), row, 0);
    grid->addWidget(m_model, row++, 1);
    grid->addWidget(m_help, row++, 0, 1, 2);
    auto addRow = [&](const char* label, QWidget* field) {
        grid->addWidget(new QLabel(label, Content()), row, 0);
        grid->addWidget(field, row++, 1);
    };
    addRow("Startwellenlänge in nm", m_start);
    addRow("Endwellenlänge in nm", m_end);
    addRow("Anzahl", m_count);
    addRow("Breite (FWHM, ...) in nm", m_fwhm);
    addRow("Ergebnis(se) speichern in Gruppe...", m_group);
    grid->addWidget(m_metaData, row++, 0, 1, 2);
    auto* box = new QGroupBox("Modellparameter", Content());
    auto* boxGrid = new QGridLayout(box);
    for (int k = 0; k < 6; ++k) {
        // The labels and edits are created on Content() and moved into the box before the box's
        // grid places them.
        m_extLabels[k]->setParent(box);
        m_ext[k]->setParent(box);
        boxGrid->addWidget(m_extLabels[k], k, 0);
        boxGrid->addWidget(m_ext[k], k, 1);
    }
    m_noised->setParent(box);
    boxGrid->addWidget(m_noised, 6, 0, 1, 2);
    grid->addWidget(box, row++, 0, 1, 2);
    grid->addWidget(m_create, row++, 0, 1, 2);
    // The stretch on the row after the last widget keeps the rows packed at the top.
    grid->setRowStretch(row, 1);

    // A refused entry is told, and the run still goes with the fields taken before it.
    SetRefused(Refused::RunAsFarAsTaken);
    connect(m_create, &QPushButton::clicked, this, &CMultiLEDCreateForm::OnCreate);
    connect(m_model, &QComboBox::currentIndexChanged, this, &CMultiLEDCreateForm::OnSelChangeModel);
    connect(m_count, &QLineEdit::textChanged, this, &CMultiLEDCreateForm::OnChangeCount);
}

CMultiLEDCreateForm::~CMultiLEDCreateForm() = default;

void CMultiLEDCreateForm::HideExtendedControls()
{
    for (int k = 0; k < 6; ++k) {
        m_ext[k]->hide();
        m_extLabels[k]->hide();
    }
}

void CMultiLEDCreateForm::InitModuleEditor()
{
    m_group->SetCanDropClipboardGroup(true);
    HideExtendedControls();
    const bool led = dynamic_cast<MultiLEDCreateModule*>(GetModule()) != nullptr;
    // Keeps clear, addItem and setCurrentIndex from emitting currentIndexChanged, so
    // OnSelChangeModel does not run while the combo is refilled.
    const QSignalBlocker quiet(m_model);
    m_model->clear();
    for (const std::string& entry : MultiCreateModuleBase::ModelEntries(led))
        m_model->addItem(QString::fromStdString(entry));
    m_help->setText(HelpText(led));
    if (Module* module = GetModule()) {
        m_model->setCurrentIndex(module->getParameters().getEnumParameter("LEDModel")->getIndex());
        // A count of 1 greys the end, as OwnRangeOf then marks XEnd unused.
        m_end->setEnabled(*module->getParameters().getIntParameter("LEDCount") != 1);
    }
}

void CMultiLEDCreateForm::ExchangeFields(CDataExchange* pDX)
{
    ns_param::Paramora& p = GetModule()->getParameters();
    // Before InitModuleEditor fills it the combo has no entries, so its index is not exchanged.
    if (m_model->count() > 0)
        DDX_CBIndex(pDX, m_model, *p.getEnumParameter("LEDModel"));
    calc::ExchangeString(pDX, m_group, p, "ClipboardTargetGroup");
    // Wavelengths and width as the run takes them: not below 0 (a negative wavelength or
    // width makes records of no LED), and within int range in nm where the names carry them.
    // The end is not read for a single record (its field is greyed then).
    const double max = m_metaData->isChecked() ? MultiCreateModuleBase::kMaxNameNm : DBL_MAX;
    calc::ExchangeDouble(pDX, m_start, p, "XStart", 0, max);
    if (m_end->isEnabled())
        calc::ExchangeDouble(pDX, m_end, p, "XEnd", 0, max);
    else
        calc::ExchangeDouble(pDX, m_end, p, "XEnd");
    // Goes through a local int because DDX_Text takes an int. On load the same value is written
    // back.
    int count = *p.getIntParameter("LEDCount");
    DDX_Text(pDX, m_count, count);
    p.setIntParameter("LEDCount", count);
    calc::ExchangeDouble(pDX, m_fwhm, p, "FWHM", 0, max);
    calc::ExchangeCheck(pDX, m_metaData, p, "AddMetaData2Name");
    calc::ExchangeCheck(pDX, m_noised, p, "NoisedParameters");
    for (int k = 0; k < 6; ++k)
        calc::ExchangeDouble(pDX, m_ext[k], p, kExtNames[k]);
    if (pDX->m_bSaveAndValidate) {
        // The extended parameters' limits; the exchange checks none of them while their
        // fields are hidden.
        const double fwhm = *p.getDoubleParameter("FWHM");
        // The width limit uses the FWHM just saved above; the slope needs at least 0.0001, the
        // offsets lie in [0,1] and the offset slopes in [-5,5].
        const double limits[6][2] = {{0.0001, DBL_MAX}, {0, fwhm}, {0, 1}, {0, 1}, {-5, 5}, {-5, 5}};
        for (int k = 0; k < 6; ++k) {
            // Points a refused value at its own field.
            pDX->PrepareCtrl(m_ext[k]);
            DDV_MinMaxDouble(pDX, *p.getDoubleParameter(kExtNames[k]), limits[k][0], limits[k][1]);
        }
    }
    HideExtendedControls();
}

void CMultiLEDCreateForm::OnChangeCount()
{
    int count = 0;
    number_text::ToInt(m_count->text().toStdString(), count);
    // Only a parsed count of exactly 1 greys the end field, matching the test in InitModuleEditor.
    m_end->setEnabled(count != 1);
}

void CMultiLEDCreateForm::OnSelChangeModel()
{
    HideExtendedControls();
}

void CMultiLEDCreateForm::OnCreate()
{
    // The operation is chosen by the module's dynamic type; a module of neither twin starts
    // nothing.
    if (dynamic_cast<MultiLEDCreateModule*>(GetModule()))
        RunOperation(static_cast<bool (Module::*)()>(&MultiLEDCreateModule::create));
    else if (dynamic_cast<MultiEDCreateModule*>(GetModule()))
        RunOperation(static_cast<bool (Module::*)()>(&MultiEDCreateModule::ecreate));
}
