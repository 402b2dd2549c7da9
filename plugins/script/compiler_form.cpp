#include "script/compiler_form.h"

#include "script/compiler_form_rules.h"
#include "script/mervolt.h"
#include "script/script_file.h"
#include "script/syntax_edit.h"

#include "core/load_stream.h"
#include "core/log_colours.h"
#include "core/module_interface.h"
#include "core/run_bracket.h"
#include "core/widget_names.h"
#include "platform/file_chooser.h"
#include "platform/prompter.h"

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <functional>
#include <string_view>

IMPLEMENT_DYNCREATE(CCompilerForm, CModuleEditor)

const CRuntimeClass* Mervolt::GetEditorClass()
{
    return RUNTIME_CLASS(CCompilerForm);
}

namespace {

using calc::Named;

// A source larger than this is put into the editor in pieces between passes of events (4 MB of
// short lines took 0.85 s in one piece).
constexpr std::size_t kShownInSteps = std::size_t(256) << 10;

std::size_t SourceHash(const std::string& source)
{
    return std::hash<std::string_view>{}(source);
}

QString FileMessage(const QString& path, const char* what)
{
    return QStringLiteral("Die Datei '") + QDir::toNativeSeparators(path) + QStringLiteral("' kann nicht ") +
           QString::fromUtf8(what) + QStringLiteral(" werden.");
}

} // namespace

CCompilerForm::CCompilerForm()
    : CModuleEditor(IDD)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_content = new QWidget;
    m_scroll->setWidget(m_content);
    layout->addWidget(m_scroll);

    QWidget* c = m_content;
    m_group = Named(new QGroupBox(QStringLiteral("SCRIPT"), c), IDC_GROUP);
    m_description = Named(new QLabel(QStringLiteral("Info"), c), IDC_DESCRIPTION);
    m_description->setWordWrap(true);
    // The help text stands in its rectangle and scrolls there where its lines need more room,
    // so no syntax example is lost below its edge.
    m_helpArea = new QScrollArea(c);
    m_helpArea->setFrameShape(QFrame::NoFrame);
    m_helpArea->setWidgetResizable(true);
    m_helpArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_help = Named(new QLabel(QStringLiteral("Info")), IDC_HELP);
    m_help->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_help->setTextFormat(Qt::PlainText);
    m_help->setWordWrap(true);
    m_helpArea->setWidget(m_help);
    m_edit = Named(new CSyntaxEdit(c), IDC_EDIT);
    m_edit->SetOwner(this);
    m_status = Named(new QLabel(QStringLiteral("Statisch"), c), IDC_STATUS);
    m_status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_status->setAutoFillBackground(true); // it lies over the help text's first line
    m_run = Named(new QPushButton(QStringLiteral("AUSFÜHREN"), c), IDC_RUN);
    m_load = Named(new QPushButton(QStringLiteral("SKRIPT\nLADEN"), c), IDC_LOAD);
    m_save = Named(new QPushButton(QStringLiteral("SKRIPT SPEICHERN"), c), IDC_SAVE);
    m_demo = Named(new QPushButton(QStringLiteral("DEMO- \nSKRIPT"), c), IDC_DEMO);
    m_smartError = Named(new QCheckBox(QStringLiteral("SmartError"), c), IDC_SMARTERROR);
    m_clipping = Named(new QCheckBox(QStringLiteral("Clipping"), c), IDC_CLIPPING);

    connect(m_run, &QPushButton::clicked, this, &CCompilerForm::OnRun);
    connect(m_load, &QPushButton::clicked, this, &CCompilerForm::OnLoad);
    connect(m_save, &QPushButton::clicked, this, &CCompilerForm::OnSave);
    connect(m_demo, &QPushButton::clicked, this, &CCompilerForm::OnDemo);
    connect(m_edit, &QPlainTextEdit::textChanged, m_edit, &CSyntaxEdit::Recolour);
    ApplyLayout();
}

CCompilerForm::~CCompilerForm() = default;

void CCompilerForm::InitModuleEditor()
{
    m_description->setText(QString::fromUtf8(script::kDescription));
    m_help->setText(script::CompilerHelpText());
    ApplyLayout();
    UpdateData(false);
    ShowStatus();
    m_edit->Reset();
}

void CCompilerForm::ShowStatus()
{
    m_status->setText(m_edit->GetCaretText());
}

void CCompilerForm::LogError(const QString& line)
{
    Module* module = GetModule();
    if (ModuleInterface* host = module ? module->GetModuleInterface() : nullptr)
        host->AddLogColorMessage(kErrorColour, "%s", line.toUtf8().constData());
}

void CCompilerForm::UpdateEditorEnabled()
{
    m_edit->setEnabled(!m_running && !m_hiddenLine && !m_edit->FillingLater());
}

void CCompilerForm::DoDataExchange(CDataExchange* pDX)
{
    CModuleEditor::DoDataExchange(pDX);
    Module* module = GetModule();
    if (!module)
        return;
    ns_param::Paramora& p = module->getParameters();
    // The stored source itself, exchanged in place: a source of megabytes is not copied in
    // and out on every exchange.
    std::string& source = *p.getStringParameter("SourceCode");
    bool clipping = *p.getBoolParameter("Clipping");
    bool smartError = *p.getBoolParameter("SmartError");
    if (!pDX->m_bSaveAndValidate) {
        // A line the editor could not lay out and edit at speed: the editor stays empty and
        // disabled rather than frozen, the source stays as it is.
        const std::size_t hidden = script::LongLineFinder().Feed(source);
        if (hidden && hidden != m_hiddenLine)
            LogError(QStringLiteral("Fehler: Zeile %1 des Skripts hat mehr als %2 Zeichen - das Skript wird nicht "
                                    "angezeigt und bleibt unverändert.")
                         .arg(hidden)
                         .arg(script::kLongestLine));
        m_hiddenLine = hidden;
        if (!hidden && source.size() > kShownInSteps) {
            // A large source goes in a few pieces between passes of events; the editor is
            // disabled until it stands whole. The same source exchanged again meanwhile lets the
            // fill run on (a form exchanges twice as it opens).
            const std::string* filling = m_edit->FillingLater();
            if (!filling || *filling != source) {
                m_edit->FillLater(source, [this] {
                    UpdateEditorEnabled();
                    m_edit->Recolour();
                });
                m_shownHash = SourceHash(source);
            }
        } else if (hidden) {
            m_edit->StopFillLater();
            std::string none;
            DDX_Text(pDX, m_edit, none);
        } else {
            m_edit->StopFillLater();
            DDX_Text(pDX, m_edit, source);
            m_edit->MarkTaken();
            m_shownHash = SourceHash(source);
        }
        UpdateEditorEnabled();
    } else if (!m_hiddenLine && !m_edit->FillingLater() &&
               (m_edit->ChangedSinceTaken() || SourceHash(source) != m_shownHash)) {
        // Only what the editor shows whole is the source; it is read back (which for megabytes
        // takes as long as setting it) when it or the source changed since it was set.
        DDX_Text(pDX, m_edit, source);
        m_edit->MarkTaken();
        m_shownHash = SourceHash(source);
    }
    DDX_Check(pDX, m_clipping, clipping);
    DDX_Check(pDX, m_smartError, smartError);
    p.setBoolParameter("Clipping", clipping);
    p.setBoolParameter("SmartError", smartError);
    m_edit->Recolour();
}

void CCompilerForm::OnRun()
{
    auto* module = dynamic_cast<Mervolt*>(GetModule());
    if (!module || module->IsRunning() || !UpdateData(true))
        return;
    // Events flow while the script runs: the form may be gone afterwards, the host is not.
    ModuleInterface* host = module->GetModuleInterface();
    const QPointer<CCompilerForm> alive(this);
    // Both end on every way out: the controls come back first (if the form is still there),
    // then the calculation ends.
    const RunBracket run(host);
    m_run->setEnabled(false);
    m_running = true;
    UpdateEditorEnabled();
    const auto controlsBack = qScopeGuard([this, &alive] {
        if (alive) {
            m_running = false;
            UpdateEditorEnabled();
            m_run->setEnabled(true);
        }
    });
    try {
        module->Compile();
        module->Interprete(); // also after a failed compile: it reports that nothing was compiled
    } catch (const std::exception& e) {
        if (host)
            host->AddLogColorMessage(kErrorColour, "Fehler: %s", e.what());
    }
}

void CCompilerForm::OnLoad()
{
    Module* module = GetModule();
    if (!module || !UpdateData(true))
        return;
    const QString path = platform::GetFileChooser().GetOpenFileName(this, QString(), QString::fromUtf8(kPattern),
                                                                    QString::fromUtf8(kFilter));
    if (path.isEmpty())
        return;
    // The read lets events through (its bar and abort button): bracketed as a run, and the
    // form may be gone afterwards.
    ModuleInterface* host = module->GetModuleInterface();
    const QPointer<CCompilerForm> alive(this);
    std::string text;
    std::string reason;
    script::ScriptRead read = script::ScriptRead::kUnreadable;
    {
        const RunBracket run(host);
        // Beside the text the form will hold the module's copy of it and what the editor shows:
        // counted while the file is read, so a script the form could not hold is refused before
        // anything is copied.
        const auto keeping = [](std::string_view piece) {
            return static_cast<double>(piece.size()) + CSyntaxEdit::HeldBytes(piece);
        };
        // The editor is filled within the load, with its bar and abort; stopped meanwhile, it
        // shows what it showed before again (the module's source, or nothing when it did not
        // show that source).
        const auto taking = [&](calc::LoadStream& load, const std::string& script) {
            if (!alive)
                return false;
            if (m_edit->Fill(script, [&](double share) {
                    load.ShowShare(share);
                    return load.Poll();
                }))
                return true;
            if (alive) {
                const std::string& source = *module->getParameters().getStringParameter("SourceCode");
                m_edit->Fill(m_hiddenLine ? std::string_view() : std::string_view(source), [&](double) {
                    load.Pump();
                    return true;
                });
            }
            return false;
        };
        read = script::ReadScriptFile(path.toStdString(), text, host, &reason, keeping, taking);
    }
    if (!alive)
        return;
    if (read == script::ScriptRead::kAborted) {
        m_edit->Recolour();
        return;
    }
    if (read != script::ScriptRead::kRead) {
        // A file that cannot be read, or a script too large to hold, says why.
        QString message = FileMessage(path, "gelesen");
        if (!reason.empty())
            message += QLatin1Char(' ') + QString::fromStdString(reason);
        platform::ShowMessage(this, QStringLiteral("Fehler"), message, platform::PromptIcon::Error);
        return;
    }
    m_shownHash = SourceHash(text);
    module->getParameters().setStringParameter("SourceCode", text);
    text = std::string();
    m_hiddenLine = 0;
    UpdateEditorEnabled();
    // The editor shows the text already; the exchange would only set it once more.
    m_edit->Reset();
    m_edit->Recolour();
}

void CCompilerForm::OnSave()
{
    Module* module = GetModule();
    if (!module || !UpdateData(true))
        return;
    const QString path = platform::GetFileChooser().GetSaveFileName(this, QString(), QString::fromUtf8(kPattern),
                                                                    QString::fromUtf8(kFilter));
    if (path.isEmpty())
        return;
    std::string reason;
    if (!script::SaveScriptFile(path.toStdString(), *module->getParameters().getStringParameter("SourceCode"), &reason))
        platform::ShowMessage(this, QStringLiteral("Fehler"),
                              FileMessage(path, "geschrieben") + QLatin1Char(' ') + QString::fromStdString(reason),
                              platform::PromptIcon::Error);
}

void CCompilerForm::OnDemo()
{
    Module* module = GetModule();
    if (!module)
        return;
    m_run->setEnabled(false);
    module->getParameters().setStringParameter("SourceCode", script::DemoScript());
    m_edit->Reset();
    UpdateData(false);
    m_run->setEnabled(true);
}

void CCompilerForm::resizeEvent(QResizeEvent* event)
{
    CModuleEditor::resizeEvent(event);
    ApplyLayout();
}

void CCompilerForm::ApplyLayout()
{
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const QSize area(width() - bar, height());
    const script::CompilerFormRects r = script::CompilerFormLayout(area);
    m_description->setGeometry(10, 4, r.edit.width(), r.edit.y() - 6);
    m_edit->setGeometry(r.edit);
    m_status->setGeometry(r.status);
    m_helpArea->setGeometry(r.help);
    m_group->setGeometry(r.group);
    m_run->setGeometry(r.run);
    m_load->setGeometry(r.load);
    m_save->setGeometry(r.save);
    m_demo->setGeometry(r.demo);
    m_smartError->setGeometry(r.smartError);
    m_clipping->setGeometry(r.clipping);
    // The status line lies over the help text's top right corner; it stays readable.
    m_status->raise();
    QRect all;
    for (QWidget* w : m_content->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        all |= w->geometry();
    m_content->resize(std::max(area.width(), all.right() + 11), std::max(area.height(), all.bottom() + 11));
}

