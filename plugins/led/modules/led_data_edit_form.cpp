/*
 * Builds the editor of the LED data-edit module: an LED selection field with an import button, a
 * condition line, a list editor with a record pane below it, and a result-group field with export
 * and erase buttons. InitModuleEditor binds the list editor and the pane to the module's LED list,
 * which the form then holds by pointer. The condition reaches that list through ApplyCondition,
 * both as it is typed and when loading brings a different value. Import, export and erase run
 * module operations. After import and erase the list is bound to the editor again, as long as the
 * form still exists.
 */
#include "modules/led_data_edit_form.h"

#include "modules/led_data_edit_module.h"

#include "windows/editor_win.h"
#include "windows/param_container_edit_wnd.h"

#include "core/selection_edit.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

IMPLEMENT_DYNCREATE(CLEDDataEditForm, CModuleEditor)

const CRuntimeClass* LEDDataEditModule::GetEditorClass()
{
    return RUNTIME_CLASS(CLEDDataEditForm);
}

using led::Named;

CLEDDataEditForm::CLEDDataEditForm()
    : calc::CCalcForm(IDD, 520, 560)
{
    auto* grid = new QGridLayout(Content());
    m_leds = Named(new CSelectionEdit(Content()), IDC_LEDS);
    m_import = Named(new QPushButton("IMPORT", Content()), IDC_IMPORT);
    m_condition = Named(new QLineEdit(Content()), IDC_CONDITION);
    m_group = Named(new CSelectionEdit(Content()), IDC_GROUP);
    m_export = Named(new QPushButton("EXPORT", Content()), IDC_EXPORT);
    m_erase = Named(new QPushButton("ERASE", Content()), IDC_ERASE);
    m_editor = Named(new CEditorWin(Content()), IDC_EDITOR);
    // The pane gets no control id; its object name is set directly.
    m_recordPane = new CParamContainerEditWnd(Content());
    m_recordPane->setObjectName("CParamContainerEditWndCtrl");
    // The record pane sits 10 pixels below the list, as wide as it and 150 pixels high.
    auto* listColumn = new QVBoxLayout;
    listColumn->setSpacing(10);
    m_editor->setMinimumHeight(200);
    listColumn->addWidget(m_editor, 1);
    m_recordPane->setFixedHeight(150);
    listColumn->addWidget(m_recordPane);

    int row = 0;
    grid->addWidget(new QLabel("LED-Parameter-Eingabe", Content()), row++, 0, 1, 2);
    grid->addWidget(m_leds, row, 0);
    grid->addWidget(m_import, row++, 1);
    grid->addWidget(new QLabel("Auswahlfilter", Content()), row++, 0, 1, 2);
    grid->addWidget(m_condition, row++, 0, 1, 2);
    // The list row is the only row that stretches, so list and pane take all spare height.
    const int listRow = row++;
    grid->addLayout(listColumn, listRow, 0, 1, 2);
    grid->addWidget(new QLabel("Auswahl speichern in Gruppe...", Content()), row++, 0, 1, 2);
    grid->addWidget(m_group, row, 0);
    grid->addWidget(m_export, row++, 1);
    grid->addWidget(m_erase, row++, 1);
    grid->setRowStretch(listRow, 1);

    // A refused entry is told, and the run still goes with the fields taken before it.
    SetRefused(Refused::RunAsFarAsTaken);
    // textChanged fires on every keystroke, so the list is filtered again on each edit.
    connect(m_condition, &QLineEdit::textChanged, this, &CLEDDataEditForm::OnChangeCondition);
    connect(m_export, &QPushButton::clicked, this, &CLEDDataEditForm::OnExport);
    connect(m_import, &QPushButton::clicked, this, &CLEDDataEditForm::OnImport);
    connect(m_erase, &QPushButton::clicked, this, &CLEDDataEditForm::OnErase);
}

CLEDDataEditForm::~CLEDDataEditForm() = default;

void CLEDDataEditForm::InitModuleEditor()
{
    auto* module = dynamic_cast<LEDDataEditModule*>(GetModule());
    // m_list is null when the module is not a LEDDataEditModule, and the condition handlers then
    // return at once.
    m_list = module ? &module->GetLEDList() : nullptr;
    m_editor->SetHost(module ? module->GetModuleInterface() : nullptr);
    m_editor->SetParamContainerSet(m_list);
    m_editor->SetRecordEditor(m_recordPane);
    m_group->SetCanDropClipboardGroup(true);
    m_leds->SetCanDropClipboardObjects(true);
    // autoKeys is switched off; the pane takes its keys from the list here and in ApplyCondition.
    m_recordPane->autoKeys = false;
    if (m_list)
        m_recordPane->SetKeys(m_list->GetKeys());
    // The fields are taken into the parameters first, so the list opens filtered by the condition
    // now shown.
    UpdateData(true);
    OnChangeCondition();
}

void CLEDDataEditForm::ExchangeFields(CDataExchange* pDX)
{
    ns_param::Paramora& p = GetModule()->getParameters();
    // Remembered so it can be told afterwards whether loading changed the shown condition.
    const QString shownCondition = m_condition->text();
    {
        // Loading the condition must not run its edit handler, which would save the fields
        // not loaded yet over their parameters; the list takes a new condition below.
        const QSignalBlocker quiet(m_condition);
        calc::ExchangeString(pDX, m_condition, p, "ConditionString");
    }
    calc::ExchangeString(pDX, m_leds, p, "LEDsDesc");
    calc::ExchangeString(pDX, m_group, p, "ClipboardTargetGroup");
    // The list is filtered again only when loading and only when the text changed, for instance
    // when a stored condition replaces an empty field. On saving, OnChangeCondition applies the
    // condition after its own save.
    if (!pDX->m_bSaveAndValidate && m_condition->text() != shownCondition)
        ApplyCondition();
}

void CLEDDataEditForm::AttachList()
{
    m_editor->SetParamContainerSet(m_list);
}

void CLEDDataEditForm::OnChangeCondition()
{
    auto* module = dynamic_cast<LEDDataEditModule*>(GetModule());
    if (!module || !m_list || module->IsRunning())
        return;
    // Saving first puts the typed text into ConditionString, which ApplyCondition reads.
    UpdateData(true);
    ApplyCondition();
}

void CLEDDataEditForm::ApplyCondition()
{
    auto* module = dynamic_cast<LEDDataEditModule*>(GetModule());
    if (!module || !m_list || module->IsRunning())
        return;
    m_list->SetCondition(*module->getParameters().getStringParameter("ConditionString"));
    // The record editor is detached while the list is rebound and its column keys reset. It is
    // then attached again, and the pane gets the keys of the filtered list.
    m_editor->SetRecordEditor(nullptr);
    m_editor->SetParamContainerSet(m_list);
    m_editor->SetColumnKeys(m_list->GetKeys());
    m_editor->SetRecordEditor(m_recordPane);
    m_recordPane->SetKeys(m_list->GetKeys());
}

void CLEDDataEditForm::OnExport()
{
    // Exporting leaves the list as it is, so nothing is rebound here.
    RunOperation(static_cast<bool (Module::*)()>(&LEDDataEditModule::ExportList));
}

void CLEDDataEditForm::OnImport()
{
    // The run may destroy this form; the QPointer is then null, and the list is not rebound.
    const QPointer<CLEDDataEditForm> alive(this);
    RunOperation(static_cast<bool (Module::*)()>(&LEDDataEditModule::ImportList));
    if (alive)
        AttachList();
}

void CLEDDataEditForm::OnErase()
{
    const QPointer<CLEDDataEditForm> alive(this);
    RunOperation(static_cast<bool (Module::*)()>(&LEDDataEditModule::Erase));
    if (alive)
        AttachList();
}
