/*
 * Builds the editor of the C source export: three selection fields and a file name, bound to the
 * module's parameters of the same keys. The save button runs the module's create_source through
 * RunOperation. The choose button writes a picked name into the "Filename" parameter first and
 * then shows it in the field.
 */
#include "modules/create_source_form.h"

#include "modules/create_source_module.h"

#include "core/selection_edit.h"
#include "platform/file_chooser.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

IMPLEMENT_DYNCREATE(CCreateSourceForm, CModuleEditor)

const CRuntimeClass* CreateSourceModule::GetEditorClass()
{
    return RUNTIME_CLASS(CCreateSourceForm);
}

using led::Named;

CCreateSourceForm::CCreateSourceForm()
    : calc::CCalcForm(IDD, 360, 260)
{
    // Rows: each label and each selection takes a row spanning both columns (rows 0 to 5), the
    // file label row 6, the name with the choose button beside it row 7, save row 8; row 9 takes
    // the leftover height.
    auto* grid = new QGridLayout(Content());
    m_targets = Named(new CSelectionEdit(Content()), IDC_TARGETS);
    m_leds = Named(new CSelectionEdit(Content()), IDC_LEDS);
    m_interpolators = Named(new CSelectionEdit(Content()), IDC_INTERPOLATORS);
    m_fileName = Named(new QLineEdit(Content()), IDC_FILE_NAME);
    m_choose = Named(new QPushButton("Dateiauswahl", Content()), IDC_CHOOSE);
    m_save = Named(new QPushButton("Speichern", Content()), IDC_SAVE);
    int row = 0;
    const std::pair<const char*, QWidget*> fields[] = {
        {"Zielspektren", m_targets}, {"LED-Spektren", m_leds}, {"Interpolatoren", m_interpolators}};
    for (const auto& [label, field] : fields) {
        grid->addWidget(new QLabel(label, Content()), row++, 0, 1, 2);
        grid->addWidget(field, row++, 0, 1, 2);
    }
    grid->addWidget(new QLabel("Dateiname", Content()), row++, 0, 1, 2);
    grid->addWidget(m_fileName, row, 0);
    grid->addWidget(m_choose, row++, 1);
    grid->addWidget(m_save, row++, 0, Qt::AlignLeft);
    grid->setRowStretch(row, 1);
    // A refused entry is told, and the run still goes with the fields taken before it.
    SetRefused(Refused::RunAsFarAsTaken);
    connect(m_choose, &QPushButton::clicked, this, &CCreateSourceForm::OnChooseFile);
    connect(m_save, &QPushButton::clicked, this, &CCreateSourceForm::OnSave);
}

CCreateSourceForm::~CCreateSourceForm() = default;

void CCreateSourceForm::InitModuleEditor()
{
    for (CSelectionEdit* edit : {m_targets, m_leds, m_interpolators})
        edit->SetCanDropSpecs(true);
}

// Each key must be one the module added in its constructor. Without a module nothing is exchanged,
// in either direction.
void CCreateSourceForm::ExchangeFields(CDataExchange* pDX)
{
    Module* module = GetModule();
    if (!module)
        return;
    ns_param::Paramora& p = module->getParameters();
    calc::ExchangeString(pDX, m_targets, p, "TargetSpecs");
    calc::ExchangeString(pDX, m_leds, p, "LEDSpecs");
    calc::ExchangeString(pDX, m_interpolators, p, "InterpolatorSpecs");
    calc::ExchangeString(pDX, m_fileName, p, "Filename");
}

void CCreateSourceForm::OnChooseFile()
{
    auto* module = dynamic_cast<CreateSourceModule*>(GetModule());
    // Ignored during a run, so that the file name does not change under a running export.
    if (!module || module->IsRunning())
        return;
    const QString name = platform::GetFileChooser().GetSaveFileName(this, QString(), QString(), QString());
    // An empty name means the dialog was cancelled, and the parameter keeps its old value.
    if (name.isEmpty())
        return;
    module->getParameters().setStringParameter("Filename", name.toStdString());
    // The name is set in the parameter, not in the field; UpdateData(false) copies it from there
    // into the field.
    UpdateData(false);
}

void CCreateSourceForm::OnSave()
{
    // The cast gives the member pointer the Module type that RunOperation takes.
    RunOperation(static_cast<bool (Module::*)()>(&CreateSourceModule::create_source));
}
