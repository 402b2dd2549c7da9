/*
 * Builds and runs the editor pane shared by the loader modules. The constructor lays out the
 * controls on a scrolled page whose resize callback re-places the group field beside the load
 * button and refits the description. InitModuleEditor asks the module's GetFileDescription which
 * fields apply and shows or hides them through LoadFormRules. DoDataExchange moves five parameters
 * between the controls and the module in either direction. OnLoad stores the fields, asks for
 * files and runs the module's Load on each one inside a single RunBracket, writing one log line
 * per file.
 */
#include "load_form.h"

#include <QPointer>

#include "form_rules.h"
#include "form_widgets.h"
#include "load_module_base.h"
#include "messages.h"
#include "module_support.h"

#include "core/module_interface.h"
#include "core/run_bracket.h"
#include "core/selection_edit.h"
#include "platform/file_chooser.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace loadsave;

IMPLEMENT_DYNCREATE(LoadForm, CModuleEditor)

const CRuntimeClass* LoadModuleBase::GetEditorClass() { return RUNTIME_CLASS(LoadForm); }

LoadForm::LoadForm()
    : CModuleEditor(IDD)
{
    // The controls down to the wavelength factor need 376 pixels, more when the description
    // needs more than its 190; a lower pane scrolls.
    QWidget* page = NewScrolledPage(this, QSize(456, 376), [this](QSize size) {
        PlaceSelectionRow(size, m_preName, m_load);
        if (m_descriptionBlock)
            m_descriptionBlock->Fit();
    });
    m_preNameLabel = Named(new QLabel(QStringLiteral("Speichern in Gruppe"), page), "PreNameLabel");
    m_preName = Named(new CSelectionEdit(page), "PreName");
    m_load = Named(new QPushButton(QStringLiteral("LADEN"), page), "Load");
    m_description = NewDescriptionLabel(page);
    m_separatorLabel = Named(new QLabel(QStringLiteral("Trennzeichen"), page), "SeparatorLabel");
    m_separator = Named(new QLineEdit(page), "Trennzeichen");
    m_baseNameLabel = Named(new QLabel(QStringLiteral("Objektname"), page), "ObjBaseNameLabel");
    m_baseName = Named(new QLineEdit(page), "ObjBaseName");
    m_namesFromFile =
        Named(new QCheckBox(QStringLiteral("Spektrennamen aus optionaler Datenzeile übernehmen"), page),
              "UseNamesFromFile");
    m_factorLabel = Named(new QLabel(QStringLiteral("Wellenlängen-Normierungsfaktor [->nm]"), page),
                          "WavelengthNorm2nmLabel");
    m_factor = Named(new QLineEdit(page), "WavelengthNorm2nm");

    PlaceText(m_preNameLabel, {10, 8, 300, 18});
    // Each edit field starts 10 pixels past the x that PlaceText returns for its label, two pixels
    // above the label's row.
    m_separator->setGeometry(PlaceText(m_separatorLabel, {10, 262, 200, 20}) + 10, 260, 80, 22);
    m_baseName->setGeometry(PlaceText(m_baseNameLabel, {10, 290, 200, 20}) + 10, 288, 200, 22);
    PlaceText(m_namesFromFile, {10, 318, 440, 22});
    m_factor->setGeometry(PlaceText(m_factorLabel, {10, 348, 240, 20}) + 10, 346, 120, 22);
    m_descriptionBlock = std::make_unique<DescriptionBlock>(page, m_description, QRect(10, 62, 640, 190), 376);
    m_descriptionBlock->AddBelow({m_separatorLabel, m_separator, m_baseNameLabel, m_baseName, m_namesFromFile,
                                  m_factorLabel, m_factor});
    m_load->resize(80, 24);
    // The pane may shrink to 180 pixels although the page needs 376; the scrolled page shows the
    // rest.
    setMinimumSize(456, 180);

    // Groups dropped from either tree name the target group.
    m_preName->SetCanDropGroup(true);
    m_preName->SetCanDropClipboardGroup(true);
    connect(m_load, &QPushButton::clicked, this, &LoadForm::OnLoad);
}

LoadForm::~LoadForm() = default;

// Null when there is no module or it is not a loader; every caller returns early then.
LoadModuleBase* LoadForm::Loader() const { return dynamic_cast<LoadModuleBase*>(GetModule()); }

void LoadForm::InitModuleEditor()
{
    LoadModuleBase* loader = Loader();
    if (!loader)
        return;
    std::string extensions;
    std::string description;
    bool separatorUsed = false;
    bool baseNameUsed = false;
    bool namesOffered = false;
    loader->GetFileDescription(extensions, description, &separatorUsed, &baseNameUsed, &namesOffered);
    // The view turns the loader's flags into the base-name label, the visibility of each optional
    // field and the description text shown.
    const LoadFormView view = LoadFormRules(extensions, description, separatorUsed, baseNameUsed, namesOffered);

    m_baseNameLabel->setText(QString::fromStdString(view.baseNameLabel));
    m_factor->setVisible(view.factorShown);
    m_factorLabel->setVisible(view.factorShown);
    // The text is only kept here; DoDataExchange puts it into the label when the controls are
    // filled, which the UpdateData below triggers.
    m_descriptionText = view.description;
    m_separator->setVisible(view.separatorShown);
    m_separatorLabel->setVisible(view.separatorShown);
    m_baseName->setVisible(view.baseNameShown);
    m_baseNameLabel->setVisible(view.baseNameShown);
    m_namesFromFile->setVisible(view.namesFromFileShown);
    UpdateData(false);
}

void LoadForm::DoDataExchange(CDataExchange* pDX)
{
    CModuleEditor::DoDataExchange(pDX);
    Module* module = GetModule();
    if (!module)
        return;
    ns_param::Paramora& p = module->getParameters();

    // Only when filling the controls: saving leaves the description label as it is.
    if (!pDX->m_bSaveAndValidate) {
        m_description->setText(DisplayText(m_descriptionText));
        m_descriptionBlock->Fit();
    }

    // Each getter is dereferenced at once, relying on LoadModuleBase's constructor having added
    // the parameter.
    std::string preName = *p.getStringParameter("PreName");
    std::string separator = *p.getStringParameter("Trennzeichen");
    DDX_Text(pDX, m_preName, preName);
    DDX_Text(pDX, m_separator, separator);
    // Written back in both directions: when filling, this stores the unchanged value just read;
    // when saving, it stores the edited text.
    p.setStringParameter("PreName", preName);
    p.setStringParameter("Trennzeichen", separator);

    std::string baseName = *p.getStringParameter("ObjBaseName");
    DDX_Text(pDX, m_baseName, baseName);
    p.setStringParameter("ObjBaseName", baseName);

    bool useNames = *p.getBoolParameter("UseNamesFromFile");
    DDX_Check(pDX, m_namesFromFile, useNames);
    p.setBoolParameter("UseNamesFromFile", useNames);

    double factor = *p.getDoubleParameter("WavelengthNorm2nm");
    DDX_Text(pDX, m_factor, factor);
    // The range matches the bounds given to "WavelengthNorm2nm" in LoadModuleBase's constructor.
    DDV_MinMaxDouble(pDX, factor, 0.0, 1000000.0);
    p.setDoubleParameter("WavelengthNorm2nm", factor);
}

void LoadForm::OnLoad()
{
    // The fields are taken as far as they are valid: a refused one has told its message and the
    // load goes on with what is stored, unless the form went meanwhile.
    const QPointer<LoadForm> self(this);
    UpdateData(true);
    if (!self)
        return;
    LoadModuleBase* loader = Loader();
    ModuleInterface* host = loader ? loader->GetModuleInterface() : nullptr;
    if (!host)
        return;
    std::string extensions;
    std::string description;
    loader->GetFileDescription(extensions, description, nullptr, nullptr, nullptr);
    // The filter is built from the loader's description and extensions; a cancelled dialog gives
    // an empty list.
    const QStringList files = platform::GetFileChooser().GetOpenFileNames(
        this, QString(), QString(), QtFileFilter(FileFilter(description, extensions)));
    if (files.isEmpty())
        return;

    const RunBracket run(host);
    for (qsizetype i = 0; i < files.size(); ++i) {
        // "Abbrechen" ends the whole load: no later file is read, whatever its loader.
        if (i > 0 && host->UserWantsAbort())
            break;
        const std::string path = files[i].toStdString();
        // "PreName" is read again for each file. Load turns an out-of-memory failure into an error
        // line and false, so such a file counts as not loaded below.
        const std::string* preName = loader->getParameters().getStringParameter("PreName");
        if (loader->Load(path, preName ? *preName : std::string())) {
            host->AddLogMessage("%s", msg::FileLoaded(path).c_str());
            continue;
        }
        // An aborted file has said so in its hint: no failure line beside it.
        if (host->UserWantsAbort())
            break;
        // Failure line in the error colour, once per file that failed without an abort.
        host->AddLogColorMessage(kErrorColour, "%s", msg::FileNotLoaded(path).c_str());
    }
}
