/*
 * A dialog that edits LED fitter settings: optimizer options, the target function and two spectra
 * sets (targets and observers) shown in CSpecWindowList windows. SetSettings takes settings by
 * copy or by move into plain members and the two sets. GetSettings copies them back out, while
 * TakeSettings moves the sets out. Widgets are read or written only while m_running is set, which
 * DoModal holds around the modal run; otherwise the members are the state. The list windows refer
 * to the sets' spectra, so every refill or hand-over of a set first empties its window.
 */
#include "windows/led_fitter_params_edit_dlg.h"

#include "core/run_bracket.h"
#include "core/widget_names.h"

#include "windows/host_scope.h"
#include "windows/spec_window_list.h"

#include "engine/led_fitter.h"
#include "platform/file_chooser.h"
#include "platform/prompter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <limits>
#include <tuple>

namespace {

using calc::Named;

// Copies the spectra of from into to, with their names.
void CopySet(SpectraSet& to, const SpectraSet& from)
{
    // Clears first, so to ends as an exact copy of from, with the names at the same indices.
    to.Clear();
    for (int i = 0; i < from.GetCount(); ++i)
        to.AddSpectrum(from.GetName(i), from.GetSpectrum(i));
}

// Gives MinValue its unbounded range in both directions.
constexpr double kDoubleMax = std::numeric_limits<double>::max();

} // namespace

CLedFitterParamsEditDlg::CLedFitterParamsEditDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("6603"));
    setWindowTitle(QStringLiteral("LED-Fit-Parameter (Levenberg-Marquardt-NNLS)"));

    auto* lm = new QGroupBox(QStringLiteral("Levenberg-Marquardt-Algorithmus"), this);
    auto* lmGrid = new QGridLayout(lm);
    auto* intro = new QLabel(QStringLiteral("Diese Parameter steuern den zum Fit verwendeten Levenberg-Marquardt-Algorithmus."), lm);
    intro->setWordWrap(true);
    lmGrid->addWidget(intro, 0, 0, 1, 2);

    // A group box of labelled edits.
    auto group = [](QWidget* parent, const char* title, std::initializer_list<std::pair<const char*, QLineEdit**>> rows,
                    std::initializer_list<int> ids) {
        auto* box = new QGroupBox(QString::fromUtf8(title), parent);
        auto* grid = new QGridLayout(box);
        int r = 0;
        auto id = ids.begin();
        for (const auto& [label, edit] : rows) {
            grid->addWidget(new QLabel(QString::fromUtf8(label), box), r, 0);
            *edit = Named(new QLineEdit(box), *id++);
            (*edit)->setFixedWidth(130);
            grid->addWidget(*edit, r++, 1);
        }
        return box;
    };
    lmGrid->addWidget(group(lm, "Allgemeine Abbruchkriterien",
                            {{"Maximale Anzahl Iterationen", &m_maxIterations},
                             {"Minimaler Gradient", &m_minGradient},
                             {"Minimaler Funktionswert", &m_minValue}},
                            {6621, 6604, 6605}),
                      1, 0);
    lmGrid->addWidget(group(lm, "Schrittweitensteuerung",
                            {{"Minimale Schrittweite", &m_minStep},
                             {"Maximale Schrittweite", &m_maxStep},
                             {"Vergrößerungsfaktor", &m_upsize},
                             {"Verkleinerungsfaktor", &m_downsize}},
                            {6607, 6609, 6611, 6613}),
                      1, 1);
    lmGrid->addWidget(group(lm, "Störterm-Parameter",
                            {{"K-Vergrößerungs-Offset", &m_kUpsize}, {"K-Verkleinerungs-Offset", &m_kDownsize}},
                            {6601, 6602}),
                      2, 0);
    lmGrid->addWidget(group(lm, "Konvergenz-Kontrolle",
                            {{"Konvergenzfaktor", &m_convergence}, {"Schrittanzahl", &m_convergenceSteps}},
                            {6615, 6617}),
                      2, 1);
    lmGrid->setRowStretch(3, 1);

    auto* target = new QGroupBox(QStringLiteral("Zielfunktion"), this);
    auto* tGrid = new QGridLayout(target);
    tGrid->addWidget(new QLabel(QStringLiteral("Diese Parameter legen das Optimierungsziel fest"), target), 0, 0, 1, 3);
    tGrid->addWidget(new QLabel(QStringLiteral("Zielfunktion"), target), 1, 0);
    m_function = Named(new QComboBox(target), IDC_FUNCTION);
    // Item order is the OptimizationFunction index, 0 to 4, as checked in ExchangeFields.
    m_function->addItems({QStringLiteral("Euklidischer Abstand"), QStringLiteral("Relativer Abstand"),
                          QStringLiteral("begrenzter Euklidischer Abstand"),
                          QStringLiteral("Euklidischer und Relativer Abstand (0 <= Parameter <= 1)"),
                          QStringLiteral("Logarithmischer Abstand")});
    tGrid->addWidget(m_function, 1, 1, 1, 2);
    tGrid->addWidget(new QLabel(QStringLiteral("Parameter der Zielfunktion"), target), 2, 0);
    m_functionParam = Named(new QLineEdit(target), IDC_FUNCTIONPARAM);
    m_functionParam->setFixedWidth(130);
    tGrid->addWidget(m_functionParam, 2, 1);
    m_targetDriven = Named(new QCheckBox(QStringLiteral("Target-bezogen optimieren"), target), IDC_TARGETDRIVEN);
    tGrid->addWidget(m_targetDriven, 3, 0, 1, 3);

    // The two sets: a list over its placeholder's area, with its "Durchsuchen" button.
    auto setRow = [&](int row, const char* label, int placeholderId, int buttonId, CSpecWindowList*& list) {
        tGrid->addWidget(new QLabel(QString::fromUtf8(label), target), row, 0, Qt::AlignTop);
        auto* placeholder = Named(new QWidget(target), placeholderId);
        auto* holder = new QGridLayout(placeholder);
        holder->setContentsMargins(0, 0, 0, 0);
        list = new CSpecWindowList(placeholder);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        holder->addWidget(list);
        placeholder->setMinimumSize(420, 150);
        tGrid->addWidget(placeholder, row, 1);
        auto* browse = Named(new QPushButton(QStringLiteral("Durchsuchen"), target), buttonId);
        tGrid->addWidget(browse, row, 2, Qt::AlignTop);
        return browse;
    };
    connect(setRow(4, "Targetsatz", 6627, 6624, m_targetList), &QPushButton::clicked, this,
            &CLedFitterParamsEditDlg::OnBnClickedBrowseTargets);
    connect(setRow(5, "Beobachter", 6628, 6629, m_observerList), &QPushButton::clicked, this,
            &CLedFitterParamsEditDlg::OnBnClickedBrowseObservers);

    // Id 1 for the OK button; its click goes through accept, which validates first.
    auto* ok = Named(new QPushButton(QStringLiteral("OK"), this), 1);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CLedFitterParamsEditDlg::accept);

    auto* layout = new QGridLayout(this);
    layout->addWidget(lm, 0, 0);
    layout->addWidget(target, 0, 1);
    layout->addWidget(ok, 1, 1, Qt::AlignRight);
}

CLedFitterParamsEditDlg::~CLedFitterParamsEditDlg()
{
    // The lists' windows refer to the sets, which are members: the windows go first.
    m_targetList->RemoveAll();
    m_observerList->RemoveAll();
}

void CLedFitterParamsEditDlg::DoDataExchange(CDataExchange* pDX)
{
    // A refused entry leaves every member as it was: the dialog is read back however it
    // closes, also after a refused "OK", and must not hand on the refused value.
    const auto members = [this] {
        // std::tie gives a tuple of references, so the assignment on a refusal writes into the
        // members themselves.
        return std::tie(ConvergenceSteps, MinStep, KDownsizeOffset, KUpsizeOffset, MaxStep, MinConvergence,
                        MinGradient, MinValue, StepDownsizeFactor, StepUpsizeFactor, MaxIterations,
                        OptimizationFunction, AddTargetDrivenOptimization, FunctionParam);
    };
    // A tuple of values copied before the exchange. Example: MaxIterations is 100 and 0 is typed;
    // DDX writes 0, DDV refuses it and the catch puts 100 back before rethrowing.
    const auto before = std::apply([](const auto&... m) { return std::make_tuple(m...); }, members());
    try {
        ExchangeFields(pDX);
    } catch (const platform::DataExchangeStop&) {
        members() = before;
        throw;
    }
}

void CLedFitterParamsEditDlg::ExchangeFields(CDataExchange* pDX)
{
    // Each field is written and then checked, so a refusal stops with the earlier members already
    // changed; the restore in DoDataExchange undoes them.
    DDX_Text(pDX, m_maxIterations, MaxIterations);
    // No iteration would divide the fitting's progress by 0 (and a negative count make it
    // negative).
    DDV_MinMaxInt(pDX, MaxIterations, 1, std::numeric_limits<int>::max());
    DDX_Text(pDX, m_minGradient, MinGradient);
    DDV_MinMaxDouble(pDX, MinGradient, 1e-307, 1e308);
    DDX_Text(pDX, m_minValue, MinValue);
    DDV_MinMaxDouble(pDX, MinValue, -kDoubleMax, kDoubleMax);
    DDX_Text(pDX, m_minStep, MinStep);
    DDV_MinMaxDouble(pDX, MinStep, 1e-12, 1e100);
    DDX_Text(pDX, m_maxStep, MaxStep);
    DDV_MinMaxDouble(pDX, MaxStep, 1e-12, 1e308);
    DDX_Text(pDX, m_upsize, StepUpsizeFactor);
    DDV_MinMaxDouble(pDX, StepUpsizeFactor, 1.1111111, 10);
    DDX_Text(pDX, m_downsize, StepDownsizeFactor);
    DDV_MinMaxDouble(pDX, StepDownsizeFactor, 0.1, 0.9);
    DDX_Text(pDX, m_kUpsize, KUpsizeOffset);
    DDV_MinMaxDouble(pDX, KUpsizeOffset, 1e-12, 1e100);
    DDX_Text(pDX, m_kDownsize, KDownsizeOffset);
    DDV_MinMaxDouble(pDX, KDownsizeOffset, 1e-12, 1e100);
    DDX_Text(pDX, m_convergence, MinConvergence);
    DDV_MinMaxDouble(pDX, MinConvergence, 0, 1);
    DDX_Text(pDX, m_convergenceSteps, ConvergenceSteps);
    DDV_MinMaxInt(pDX, ConvergenceSteps, 1, 100);
    DDX_CBIndex(pDX, m_function, OptimizationFunction);
    DDV_MinMaxInt(pDX, OptimizationFunction, 0, 4);
    DDX_Text(pDX, m_functionParam, FunctionParam);
    // FunctionParam and the check box take any value.
    DDX_Check(pDX, m_targetDriven, AddTargetDrivenOptimization);
}

void CLedFitterParamsEditDlg::ShowSets()
{
    // The old spectra are removed from each window before the current set is shown.
    m_targetList->RemoveAll();
    m_targetList->SetSpectra(targetSet);
    m_observerList->RemoveAll();
    m_observerList->SetSpectra(observerSet);
}

void CLedFitterParamsEditDlg::SetMembers(const LEDFitterSettings& settings)
{
    const OptimizerOptions& o = settings.Options;
    ConvergenceSteps = o.ConvergenceSteps;
    MinStep = o.MinStep;
    KDownsizeOffset = o.KDownsizeOffset;
    KUpsizeOffset = o.KUpsizeOffset;
    MaxStep = o.MaxStep;
    MinConvergence = o.MinConvergence;
    MinGradient = o.MinGradient;
    MinValue = o.MinValue;
    StepDownsizeFactor = o.StepDownsizeFactor;
    StepUpsizeFactor = o.StepUpsizeFactor;
    MaxIterations = o.MaxIterations;
    OptimizationFunction = settings.OptimizationFunction;
    FunctionParam = settings.FunctionParam;
    AddTargetDrivenOptimization = settings.AddTargetDrivenOptimization;
    // The windows let go of the spectra before the sets are refilled.
    m_targetList->RemoveAll();
    m_observerList->RemoveAll();
}

void CLedFitterParamsEditDlg::SetSettings(const LEDFitterSettings& settings)
{
    SetMembers(settings);
    CopySet(targetSet, settings.TargetSpecs);
    CopySet(observerSet, settings.ObserverSpecs);
    // Widgets are updated only while the dialog runs; otherwise OnInitDialog shows the sets and
    // members at the next DoModal.
    if (m_running) {
        ShowSets();
        UpdateData(false);
    }
}

void CLedFitterParamsEditDlg::SetSettings(LEDFitterSettings&& settings)
{
    SetMembers(settings);
    // After the swap the dialog owns the given spectra; clearing the source releases the dialog's
    // previous ones and leaves settings empty.
    targetSet.Swap(settings.TargetSpecs);
    observerSet.Swap(settings.ObserverSpecs);
    settings.TargetSpecs.Clear();
    settings.ObserverSpecs.Clear();
    if (m_running) {
        ShowSets();
        UpdateData(false);
    }
}

bool CLedFitterParamsEditDlg::GetMembers(LEDFitterSettings& settings)
{
    // While running, the fields are validated into the members first; on a refusal settings stay
    // untouched. Otherwise the members as last set are copied.
    if (m_running && !UpdateData(true))
        return false;
    OptimizerOptions& o = settings.Options;
    o.ConvergenceSteps = ConvergenceSteps;
    o.MinStep = MinStep;
    o.KDownsizeOffset = KDownsizeOffset;
    o.KUpsizeOffset = KUpsizeOffset;
    o.MaxStep = MaxStep;
    o.MinConvergence = MinConvergence;
    o.MinGradient = MinGradient;
    o.MinValue = MinValue;
    o.StepDownsizeFactor = StepDownsizeFactor;
    o.StepUpsizeFactor = StepUpsizeFactor;
    o.MaxIterations = MaxIterations;
    settings.OptimizationFunction = OptimizationFunction;
    settings.FunctionParam = FunctionParam;
    settings.AddTargetDrivenOptimization = AddTargetDrivenOptimization;
    return true;
}

bool CLedFitterParamsEditDlg::GetSettings(LEDFitterSettings& settings)
{
    if (!GetMembers(settings))
        return false;
    // Copies, so the dialog keeps its sets and their windows.
    CopySet(settings.TargetSpecs, targetSet);
    CopySet(settings.ObserverSpecs, observerSet);
    return true;
}

bool CLedFitterParamsEditDlg::TakeSettings(LEDFitterSettings& settings)
{
    if (!GetMembers(settings))
        return false;
    // The windows refer to the spectra that leave.
    m_targetList->RemoveAll();
    m_observerList->RemoveAll();
    // After the swap and clear, settings own the spectra and the dialog's sets are empty.
    settings.TargetSpecs.Swap(targetSet);
    settings.ObserverSpecs.Swap(observerSet);
    targetSet.Clear();
    observerSet.Clear();
    return true;
}

void CLedFitterParamsEditDlg::OnInitDialog()
{
    ShowSets();
    UpdateData(false);
}

int CLedFitterParamsEditDlg::DoModal()
{
    // Fills the widgets before m_running is set and the modal run starts.
    OnInitDialog();
    m_running = true;
    const int result = platform::GetPrompter().RunModal(*this);
    m_running = false;
    return result;
}

void CLedFitterParamsEditDlg::accept()
{
    // The dialog only closes when every field validates; a refused entry leaves the members as
    // they were.
    if (UpdateData(true))
        QDialog::accept();
}

void CLedFitterParamsEditDlg::Browse(SpectraSet& set, CSpecWindowList* list)
{
    const QString path = platform::GetFileChooser().GetOpenFileName(this, QString(), QString(), QString());
    // A cancelled chooser leaves the set and its window unchanged.
    if (path.isEmpty())
        return;
    // The host scope spans the whole load, and RunBracket only the file loading; the window gets
    // the set back after the bracket ends.
    HostScope scope(m_host);
    list->RemoveAll(); // the windows let go of the set's spectra first
    {
        // A run of the host: busy, with the bar.
        const RunBracket run(m_host);
        set.LoadChosenFile(path.toStdString());
    }
    list->SetSpectra(set);
}

void CLedFitterParamsEditDlg::OnBnClickedBrowseTargets()
{
    Browse(targetSet, m_targetList);
}

void CLedFitterParamsEditDlg::OnBnClickedBrowseObservers()
{
    Browse(observerSet, m_observerList);
}
