/*
 * Builds the gnuplot export module's editor: a field for the clipboard objects, the init sequence,
 * the plot style and a save button. ExchangeFields moves the three fields to and from the module's
 * parameters. OnSave takes the fields, asks for a file name and runs the export into that file.
 * The module's GetEditorClass is defined here and names this form as its editor.
 */
#include "modules/gnuplot_export_form.h"

#include "modules/gnuplot_export_module.h"

#include "core/selection_edit.h"
#include "platform/file_chooser.h"

#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

IMPLEMENT_DYNCREATE(CGnuplotExportForm, CModuleEditor)

const CRuntimeClass* GnuplotExportModule::GetEditorClass()
{
    return RUNTIME_CLASS(CGnuplotExportForm);
}

using led::Named;

CGnuplotExportForm::CGnuplotExportForm()
    : calc::CCalcForm(IDD, 360, 220)
{
    auto* grid = new QGridLayout(Content());
    m_objects = Named(new CSelectionEdit(Content()), IDC_OBJECTS);
    m_init = Named(new QPlainTextEdit(Content()), IDC_INIT);
    m_init->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_init->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_init->setFixedHeight(72); // room for four lines: the form fits the editor pane
    m_style = Named(new QLineEdit(Content()), IDC_STYLE);
    m_save = Named(new QPushButton("Speichern", Content()), IDC_SAVE);
    int row = 0;
    grid->addWidget(new QLabel("Objekte", Content()), row++, 0);
    grid->addWidget(m_objects, row++, 0);
    grid->addWidget(new QLabel("Initialisierungssequenz", Content()), row++, 0);
    grid->addWidget(m_init, row++, 0);
    grid->addWidget(new QLabel("Anzeigeeinstellungen", Content()), row++, 0);
    grid->addWidget(m_style, row++, 0);
    grid->addWidget(m_save, row++, 0, Qt::AlignLeft);
    // Stretch below the last row keeps the widgets at the top when the pane is taller.
    grid->setRowStretch(row, 1);
    // A refused entry is told, and the run still goes with the fields taken before it.
    SetRefused(Refused::RunAsFarAsTaken);
    connect(m_save, &QPushButton::clicked, this, &CGnuplotExportForm::OnSave);
}

CGnuplotExportForm::~CGnuplotExportForm() = default;

void CGnuplotExportForm::InitModuleEditor()
{
    m_objects->SetCanDropClipboardObjects(true);
}

void CGnuplotExportForm::ExchangeFields(CDataExchange* pDX)
{
    Module* module = GetModule();
    if (!module)
        return;
    ns_param::Paramora& p = module->getParameters();
    calc::ExchangeString(pDX, m_objects, p, "ClipboardObjectsDesc");
    // The init text passes through a local string, which is read from the parameter and set back
    // in both exchange directions.
    std::string init = *p.getStringParameter("InitSequence");
    DDX_Text(pDX, m_init, init);
    p.setStringParameter("InitSequence", init);
    calc::ExchangeString(pDX, m_style, p, "ViewSettings");
}

void CGnuplotExportForm::OnSave()
{
    auto* module = dynamic_cast<GnuplotExportModule*>(GetModule());
    // Nothing happens during a running export or when a field is refused; the fields are taken
    // before the file dialog, so the run uses what is on screen.
    if (!module || module->IsRunning() || !TakeFields(this))
        return;
    const QString name = platform::GetFileChooser().GetSaveFileName(this, QString(), QString(), QString());
    // An empty name, as from a cancelled dialog, leaves "Filename" unchanged.
    if (name.isEmpty())
        return;
    module->getParameters().setStringParameter("Filename", name.toStdString());
    // The export is passed as a Module member pointer, the type RunBracketed takes.
    calc::RunBracketed(module, static_cast<bool (Module::*)()>(&GnuplotExportModule::do_export));
}
