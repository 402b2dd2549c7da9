/*
 * Editor form of the colour-taking module, with one field for the spectra to recolour and one for
 * the reference spectra, bound to the parameters SpecDesc and RefSpecDesc through ExchangeFields.
 * The reference field is a subclass whose drops may be rewritten into short names, and it does
 * nothing with a drop until InitModuleEditor hands it the module. The start button runs the
 * module's normalize operation.
 */
#include "calculation/col_normalize_form.h"

#include "calculation/form_helpers.h"
#include "calculation/col_normalize_module.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

IMPLEMENT_DYNCREATE(CColNormalizeForm, CModuleEditor)

const CRuntimeClass* ColNormalizeModule::GetEditorClass()
{
    return RUNTIME_CLASS(CColNormalizeForm);
}

CColNormalizeFormSelectionEdit::CColNormalizeFormSelectionEdit(QWidget* parent)
    : CSelectionEdit(parent)
{
}

CColNormalizeFormSelectionEdit::~CColNormalizeFormSelectionEdit() = default;

void CColNormalizeFormSelectionEdit::OnDropSpecs(const std::string& names)
{
    // Until InitModuleEditor has set the module, a drop is ignored altogether and nothing is
    // inserted.
    if (!m_module)
        return;
    // In mode 1 the dropped ";"-list is turned into the trimmed short names of the spectra it
    // resolves to, and without a tree an empty text is passed on; any other mode passes the names
    // unchanged.
    if (m_mode == 1) {
        SpectrumTree* tree = m_module->Spectra();
        CSelectionEdit::OnDropSpecs(tree ? calc::DroppedShortNames(*tree, names) : std::string());
    } else {
        CSelectionEdit::OnDropSpecs(names);
    }
    // The form that holds this edit, if there is one, then shows its fields again.
    if (platform::DataExchanger* form = calc::FormOf(this))
        form->UpdateData(false);
}

CColNormalizeForm::CColNormalizeForm()
    : calc::CCalcForm(IDD, 456, 180)
{
    QWidget* c = Content();
    auto* layout = new QVBoxLayout(c);

    auto* selection = calc::Named(new QGroupBox("Spektrenauswahl", c), IDC_SELECTIONBOX);
    auto* selectionGrid = new QGridLayout(selection);
    m_specDesc = calc::Named(new CSelectionEdit(selection), IDC_SPECDESC);
    selectionGrid->addWidget(new QLabel("Eingabe-/Zielspektren", selection), 0, 0);
    selectionGrid->addWidget(m_specDesc, 0, 1);
    layout->addWidget(selection);

    auto* references = calc::Named(new QGroupBox("Spektren-Vorgabe", c), IDC_REFSPECBOX);
    auto* referenceGrid = new QGridLayout(references);
    m_refSpec = calc::Named(new CColNormalizeFormSelectionEdit(references), IDC_REFSPEC);
    referenceGrid->addWidget(new QLabel("Spektren \nzur Farbübernahme", references), 0, 0);
    referenceGrid->addWidget(m_refSpec, 0, 1);
    layout->addWidget(references);

    m_start = calc::Named(new QPushButton("STARTEN", c), IDC_START);
    layout->addWidget(m_start);
    layout->addStretch(1);

    connect(m_start, &QPushButton::clicked, this, &CColNormalizeForm::OnBnClickedStart);
    // Enter in the reference field only takes the text and shows the fields again.
    connect(m_refSpec, &QLineEdit::returnPressed, this, [this] {
        if (GetModule() && UpdateData(true))
            UpdateData(false);
    });
}

CColNormalizeForm::~CColNormalizeForm() = default;

void CColNormalizeForm::InitModuleEditor()
{
    UpdateData(false);
    // Both edits accept dropped spectra and groups; the static_cast gives the initializer list the
    // single element type CSelectionEdit*.
    for (CSelectionEdit* edit : {m_specDesc, static_cast<CSelectionEdit*>(m_refSpec)}) {
        edit->SetCanDropSpecs(true);
        edit->SetCanDropGroup(true);
    }
    // This is null when the form's module is no ColNormalizeModule, and then every drop on the
    // reference edit is ignored.
    m_refSpec->SetModule(dynamic_cast<ColNormalizeModule*>(GetModule()));
}

void CColNormalizeForm::OnBnClickedStart()
{
    // The cast turns normalize into the Module member-function type that RunOperation takes.
    RunOperation(static_cast<bool (Module::*)()>(&ColNormalizeModule::normalize));
}

void CColNormalizeForm::ExchangeFields(CDataExchange* pDX)
{
    ns_param::Paramora& p = GetModule()->getParameters();
    calc::ExchangeString(pDX, m_specDesc, p, "SpecDesc");
    calc::ExchangeString(pDX, m_refSpec, p, "RefSpecDesc");
}
