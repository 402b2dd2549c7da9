/*
 * Builds and drives the editor form of the LED selection module: selection fields for candidates,
 * targets and the result group, three counts, a button for the fitter settings, a start button,
 * and a list of reconstruction windows below. ExchangeFields stores each count only when it is at
 * least 1. OnStart takes the fields, clears the list and runs do_selection in place within a
 * RunBracket. Meanwhile a Forwarding object routes the module's selector events to this form, so
 * OnNewCombination draws each new best combination against the targets. The destructor unhooks the
 * form from the module when it is still the handler.
 */
#include "modules/led_selection_form.h"

#include "modules/led_fitter_settings_edit.h"
#include "modules/led_selection_module.h"

#include "windows/reconstruction_spec_window_list.h"

#include "core/module_interface.h"
#include "core/run_bracket.h"
#include "core/selection_edit.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <climits>
#include <exception>
#include <utility>

// Lets the form be created from the runtime class that the module's GetEditorClass returns.
IMPLEMENT_DYNCREATE(CLedSelectionForm, CModuleEditor)

const CRuntimeClass* LEDSelectionModule::GetEditorClass()
{
    return RUNTIME_CLASS(CLedSelectionForm);
}

using led::Named;

CLedSelectionForm::CLedSelectionForm()
    : calc::CCalcForm(IDD, 520, 640)
{
    auto* outer = new QGridLayout(Content());
    auto* box = new QGroupBox("Auswahl/Fitting", Content());
    outer->addWidget(box, 0, 0);
    auto* grid = new QGridLayout(box);
    m_leds = Named(new CSelectionEdit(box), IDC_LEDS);
    m_targets = Named(new CSelectionEdit(box), IDC_TARGETS);
    m_group = Named(new CSelectionEdit(box), IDC_GROUP);
    m_ledCount = Named(new QLineEdit(box), IDC_LED_COUNT);
    m_proposals = Named(new QLineEdit(box), IDC_PROPOSALS);
    m_iterations = Named(new QLineEdit(box), IDC_ITERATIONS);
    m_start = Named(new QPushButton("AUSWAHL STARTEN", box), IDC_START);
    m_settings = Named(new QPushButton("Parameter bearbeiten", box), IDC_SETTINGS);
    int row = 0;
    const std::pair<const char*, QWidget*> drops[] = {
        {"LED-Parameter-Eingabe", m_leds},
        {"Zielspektren", m_targets},
        {"Ergebnisausgabe (LED-Auswahl- und -Parameter) in Gruppe...", m_group}};
    // Each selection field gets its label on one row and the field on the next, both across two
    // columns.
    for (const auto& [label, field] : drops) {
        grid->addWidget(new QLabel(label, box), row++, 0, 1, 2);
        grid->addWidget(field, row++, 0, 1, 2);
    }
    const std::pair<const char*, QWidget*> counts[] = {{"Anzahl LEDs", m_ledCount},
                                                       {"Anzahl Vorschläge pro Selektor-Iteration", m_proposals},
                                                       {"Anzahl Selektor-Iterationen", m_iterations}};
    // Each count puts its label in column 0 and its edit in column 1 of the same row.
    for (const auto& [label, field] : counts) {
        grid->addWidget(new QLabel(label, box), row, 0);
        grid->addWidget(field, row++, 1);
    }
    // Both buttons share the last row: settings on the left, start on the right.
    grid->addWidget(m_settings, row, 0, Qt::AlignLeft);
    grid->addWidget(m_start, row++, 1);

    // The list sits in the outer grid's second row, which takes all spare height.
    m_list = new CReconstructionSpecWindowList(Content());
    m_list->setMinimumSize(480, 320);
    outer->addWidget(m_list, 1, 0);
    outer->setRowStretch(1, 1);

    // A refused count is told, and the run still goes with the fields taken before it.
    SetRefused(Refused::RunAsFarAsTaken);
    connect(m_start, &QPushButton::clicked, this, &CLedSelectionForm::OnStart);
    connect(m_settings, &QPushButton::clicked, this, &CLedSelectionForm::OnEditSettings);
}

CLedSelectionForm::~CLedSelectionForm()
{
    // A module must never pass events on to a form that is gone.
    auto* module = dynamic_cast<LEDSelectionModule*>(GetModule());
    // A handler set later by someone else is left in place.
    if (module && module->GetForwardHandler() == this)
        module->SetForwardHandler(nullptr);
}

void CLedSelectionForm::InitModuleEditor()
{
    m_targets->SetCanDropSpecs(true);
    m_leds->SetCanDropClipboardObjects(true);
    m_group->SetCanDropClipboardGroup(true);
    // Showing and repainting here makes the list appear when the editor opens.
    m_list->show();
    m_list->viewport()->update();
}

void CLedSelectionForm::ExchangeFields(CDataExchange* pDX)
{
    Module* module = GetModule();
    if (!module)
        return;
    ns_param::Paramora& p = module->getParameters();
    calc::ExchangeString(pDX, m_targets, p, "TargetSpecs");
    // A run needs at least one of each (none would divide its progress by 0, leave its
    // population empty or let every list of candidates pass); a refused count is not stored.
    const std::pair<QLineEdit*, const char*> counts[] = {
        {m_iterations, "SelectorIterationCount"}, {m_proposals, "ProposalCount"}, {m_ledCount, "LEDCount"}};
    for (const auto& [edit, name] : counts) {
        // The typed count lands in a local int, so DDV_MinMaxInt checks it against 1..INT_MAX
        // before setIntParameter writes it.
        int count = *p.getIntParameter(name);
        DDX_Text(pDX, edit, count);
        DDV_MinMaxInt(pDX, count, 1, INT_MAX);
        p.setIntParameter(name, count);
    }
    calc::ExchangeString(pDX, m_leds, p, "LEDsDesc");
    calc::ExchangeString(pDX, m_group, p, "ClipboardTargetGroup");
}

void CLedSelectionForm::resizeEvent(QResizeEvent* event)
{
    calc::CCalcForm::resizeEvent(event);
    m_list->viewport()->update();
}

void CLedSelectionForm::OnStart()
{
    auto* module = dynamic_cast<LEDSelectionModule*>(GetModule());
    // A second start while a run is going, or with fields that could not be taken, does nothing.
    if (!module || module->IsRunning() || !TakeFields(this))
        return;
    // An empty list makes the first new combination of this run set the target spectra afresh.
    m_list->Clear();
    ModuleInterface* host = module->GetModuleInterface();
    const RunBracket run(host);
    try {
        // The previous handler comes back when this scope ends, also when do_selection throws.
        LEDSelectionModule::Forwarding forwarding(*module, this);
        module->do_selection();
    } catch (const std::exception& e) {
        // The error goes to the host's log with a prefix and is not passed on.
        calc::LogError(host, std::string("Fehler: ") + e.what());
    }
}

void CLedSelectionForm::OnEditSettings()
{
    auto* module = dynamic_cast<LEDSelectionModule*>(GetModule());
    // Settings are not edited while a run is going.
    if (!module || module->IsRunning())
        return;
    // The dialog shows none of the form's fields: the counts and selections typed and not
    // yet taken stay as they are.
    led::EditFitterSettings(this, *module);
}

void CLedSelectionForm::OnNewCombination(LEDSelector*, LEDFitter* fitter, LEDArray* array)
{
    auto* module = dynamic_cast<LEDSelectionModule*>(GetModule());
    // Nothing is drawn without targets or without a fitter and an array to show.
    if (!module || module->GetTargetSpectra().GetCount() == 0 || !fitter || !array)
        return;
    // Only the first combination after a Clear sets the targets; later ones reuse the windows.
    if (m_list->WindowCount() == 0)
        m_list->SetTargetSpectra(module->GetTargetSpectra());
    m_list->ShowReconstructions(*array, *fitter);
    m_list->viewport()->update();
}
