/*
 * Holds the range checks, the memory budget, the run guards and the form plumbing shared by
 * calculation modules and their editor forms. Number parameters are read through NumberOf and
 * tested by Meets as an OwnRange says, and only the first failure is logged as the range line.
 * CalcModule's wrappers supply the host's log and the module's OwnRangeOf answers. RunGuard holds
 * the module's running flag for a whole run, and RunScope adds the host, trees and parameters to
 * it. CCalcForm takes fields into parameters through DoDataExchange, putting them back when a save
 * is stopped, then runs operations from a button or Enter, checking after each step that lets
 * events flow whether the form still exists.
 */
#include "core/calc_form.h"

#include "core/module_interface.h"
#include "core/run_bracket.h"
#include "platform/vformat.h"

#include <paramora/parameter_types.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <utility>

namespace calc {

void LogError(ModuleInterface* host, const std::string& text)
{
    // Without a host the message is dropped; LogHint below does the same.
    if (host)
        host->AddLogColorMessage(kErrorColour, "%s", text.c_str());
}

void LogHint(ModuleInterface* host, const std::string& text)
{
    if (host)
        host->AddLogColorMessage(kHintColour, "%s", text.c_str());
}

namespace {

// The value of a byte, int, float or double parameter; nothing for other kinds.
std::optional<double> NumberOf(const ns_param::BaseParameterType& parameter)
{
    // Each cast matches the type tag just tested, so the reference is of the right kind.
    switch (parameter.getType()) {
    case ns_param::TYPE_BYTE:
        return static_cast<const ns_param::ByteParameterType&>(parameter).getValue();
    case ns_param::TYPE_INT:
        return static_cast<const ns_param::IntParameterType&>(parameter).getValue();
    case ns_param::TYPE_FLOAT:
        return static_cast<const ns_param::FloatParameterType&>(parameter).getValue();
    case ns_param::TYPE_DOUBLE:
        return static_cast<const ns_param::DoubleParameterType&>(parameter).getValue();
    default:
        return std::nullopt;
    }
}

bool Meets(const ns_param::BaseParameterType& parameter, double value, OwnRange own)
{
    // Unused passes before the finiteness test, so even NaN is accepted.
    if (own == OwnRange::Unused)
        return true;
    // NaN fails every comparison; an infinity fails where the range is finite, and the
    // finiteness test also where it is not.
    if (!std::isfinite(value))
        return false;
    // AsItStands and Clamped accept any finite value because the run itself copes with the range.
    // For a range 1..10, Absolute takes -5 as 5 and passes it, but takes -12 as 12 and fails it.
    // RaisedBelow lifts -3 to 1 and passes it, yet 12 still fails at the maximum.
    switch (own) {
    case OwnRange::AsItStands:
    case OwnRange::Clamped:
        return true;
    case OwnRange::Absolute:
        value = std::fabs(value);
        break;
    case OwnRange::RaisedBelow:
        value = std::max(value, parameter.getMin());
        break;
    default:
        break;
    }
    // Both bounds are inclusive; None reaches this test with the value unchanged.
    return value >= parameter.getMin() && value <= parameter.getMax();
}

// An int or byte parameter holds whole numbers only.
bool IsWhole(const ns_param::BaseParameterType& parameter)
{
    return parameter.getType() == ns_param::TYPE_INT || parameter.getType() == ns_param::TYPE_BYTE;
}

bool InRange(const ns_param::BaseParameterType& parameter, double value, const char* name, ModuleInterface* host,
             OwnRange own = OwnRange::None)
{
    if (Meets(parameter, value, own))
        return true;
    // whole picks the digit format of the limits in the range line.
    LogOutOfRange(host, name, parameter.getMin(), parameter.getMax(), IsWhole(parameter));
    return false;
}

// A whole limit of 35791394 prints as "35791394", where "%g" would give "3.57914e+07". A non-whole
// 0.5 prints as "0.5".
std::string LimitText(double limit, bool whole)
{
    // Whole limits lie within the ints (a count is capped at INT_MAX): "%.0f" writes every digit.
    return platform::Format(whole ? "%.0f" : "%g", limit);
}

bool InRange(const ns_param::BaseParameterType& parameter, const std::string& name, ModuleInterface* host,
             const OwnRanges& own)
{
    const std::optional<double> value = NumberOf(parameter);
    // Kinds without a number pass. An empty own is never called and counts as None.
    return !value || InRange(parameter, *value, name.c_str(), host, own ? own(name) : OwnRange::None);
}

} // namespace

// The same test without a log line.
bool MeetsRangeRule(const ns_param::BaseParameterType& parameter, OwnRange own)
{
    const std::optional<double> value = NumberOf(parameter);
    return !value || Meets(parameter, *value, own);
}

bool ParametersInRange(const ns_param::Paramora& p, ModuleInterface* host, const OwnRanges& own)
{
    // An empty exception list checks every parameter.
    return ParametersInRangeExcept(p, host, {}, own);
}

bool ParametersInRange(const ns_param::Paramora& p, ModuleInterface* host, std::initializer_list<const char*> names,
                       const OwnRanges& own)
{
    // Names are checked in the order given, and names with no parameter are skipped. The loop
    // stops at the first failure, so only one range line is logged.
    for (const char* name : names) {
        const ns_param::BaseParameterType* parameter = p.getParameter(name);
        if (parameter && !InRange(*parameter, name, host, own))
            return false;
    }
    return true;
}

bool ParametersInRangeExcept(const ns_param::Paramora& p, ModuleInterface* host,
                             std::initializer_list<const char*> settled, const OwnRanges& own)
{
    for (auto it = p.getFirstParameter(); it != p.getLastParameter(); ++it) {
        // Names listed in settled are left to the operation's own checks.
        if (std::find(settled.begin(), settled.end(), it->first) == settled.end()
            && !InRange(*it->second, it->first, host, own))
            return false;
    }
    return true;
}

bool ValueInRange(const ns_param::Paramora& p, ModuleInterface* host, const char* name, double value)
{
    const ns_param::BaseParameterType* parameter = p.getParameter(name);
    // A missing or non-number parameter passes. The value is held to the plain rule, with no
    // OwnRange.
    return !parameter || !NumberOf(*parameter) || InRange(*parameter, value, name, host);
}

void LogOutOfRange(ModuleInterface* host, const char* name, double min, double max, bool whole)
{
    if (host)
        host->AddLogColorMessage(kErrorColour,
                                 "Fehler: Parameter '%s' liegt außerhalb des zulässigen Bereichs (%s bis %s)!", name,
                                 LimitText(min, whole).c_str(), LimitText(max, whole).c_str());
}

double RunMemoryBudget()
{
    // Worked out once on the first call. With 8 GiB of physical memory, half is 4 GiB, which is
    // capped at the 2 GiB ceiling. With 2 GiB, the budget is 1 GiB. If sysconf reports no size,
    // the ceiling is used.
    static const double budget = [] {
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long size = sysconf(_SC_PAGE_SIZE);
        const double physical = pages > 0 && size > 0 ? static_cast<double>(pages) * static_cast<double>(size) : 0.0;
        return physical > 0.0 ? std::min(physical / 2.0, kRunMemoryCeiling) : kRunMemoryCeiling;
    }();
    return budget;
}

double CountInBudget(double bytesEach, double fixedBytes, double max)
{
    // A negative fixedBytes counts as 0. The negated test also returns 0 when room is NaN.
    const double room = RunMemoryBudget() - std::max(fixedBytes, 0.0);
    if (!(room > 0.0))
        return 0.0;
    // A bytesEach below 1 counts as 1, which keeps the division finite. With a 2 GiB budget, no
    // fixed bytes and 8 bytes each, the result is 268435456, under the default max.
    return std::clamp(std::floor(room / std::max(bytesEach, 1.0)), 0.0, max);
}

bool CountFitsMemory(ModuleInterface* host, const char* name, double count, double min, double bytesEach,
                     double fixedBytes)
{
    const double limit = CountInBudget(bytesEach, fixedBytes);
    if (count <= limit)
        return true;
    // The count is written whole, from min up to the largest count that fits.
    LogOutOfRange(host, name, min, limit, true);
    return false;
}

CalcModule::~CalcModule() = default;

namespace {

OwnRanges OwnRangesOf(CalcModule& module)
{
    // The lambda refers to the module, so the OwnRanges must not outlive it; each wrapper below
    // uses it only for the length of its call.
    return [&module](const std::string& name) { return module.OwnRangeOf(name); };
}

} // namespace

bool CalcModule::CountFitsMemory(const char* name, double count, double min, double bytesEach, double fixedBytes)
{
    return calc::CountFitsMemory(GetModuleInterface(), name, count, min, bytesEach, fixedBytes);
}

OwnRange CalcModule::OwnRangeOf(const std::string&)
{
    // Every name takes the plain rule unless a module overrides this.
    return OwnRange::None;
}

bool CalcModule::ParametersInRange()
{
    return calc::ParametersInRange(getParameters(), GetModuleInterface(), OwnRangesOf(*this));
}

bool CalcModule::ParametersInRange(std::initializer_list<const char*> names)
{
    return calc::ParametersInRange(getParameters(), GetModuleInterface(), names, OwnRangesOf(*this));
}

bool CalcModule::ParametersInRangeExcept(std::initializer_list<const char*> settled)
{
    return calc::ParametersInRangeExcept(getParameters(), GetModuleInterface(), settled, OwnRangesOf(*this));
}

bool CalcModule::ValueInRange(const char* name, double value)
{
    return calc::ValueInRange(getParameters(), GetModuleInterface(), name, value);
}

void CalcModule::LogOutOfRange(const char* name, double min, double max)
{
    const ns_param::BaseParameterType* parameter = getParameters().getParameter(name);
    calc::LogOutOfRange(GetModuleInterface(), name, min, max, parameter && IsWhole(*parameter));
}

SpectrumTree* CalcModule::Spectra() const
{
    ModuleInterface* host = GetModuleInterface();
    return host ? host->GetSpectrumTree() : nullptr;
}

CalcModule::RunGuard::RunGuard(CalcModule& module, Numbers numbers)
    : m_module(module)
    , m_held(!module.m_running && (numbers != Numbers::Read || module.ParametersInRange()))
{
    if (m_held) {
        module.m_running = true;
        // Deferred frees begin only for a held guard.
        m_frees.emplace();
    }
}

CalcModule::RunGuard::~RunGuard()
{
    // A guard that was refused leaves the flag alone, since it belongs to the run already going.
    if (m_held)
        m_module.m_running = false;
}

// Members start in declaration order: the guard first, so its range line comes first, and m_ready
// last, so it can read the trees. For example, trees = kSpectra | kClipboard needs both trees.
CalcModule::RunScope::RunScope(CalcModule& module, Numbers numbers, unsigned trees)
    : m_guard(module, numbers)
    , host(module.GetModuleInterface())
    , spectra(host ? host->GetSpectrumTree() : nullptr)
    , clipboard(host ? host->GetClipboardTree() : nullptr)
    , p(module.getParameters())
    , m_ready(m_guard && (!(trees & kSpectra) || spectra) && (!(trees & kClipboard) || clipboard))
{
}

void RunBracketed(CalcModule* module, bool (Module::*operation)())
{
    // A null or busy module gets no bracket at all.
    if (!module || module->IsRunning())
        return;
    // Events flow during the operation: nothing of the caller (a form, a field) is touched
    // afterwards, only the host, which outlives its modules. The bracket ends on every way
    // out; what is not a standard exception goes on to the caller after it.
    ModuleInterface* host = module->GetModuleInterface();
    // The bracket's destructor ends the calculation on a normal return as well as on any
    // exception. The operation's bool result is discarded.
    const RunBracket run(host);
    try {
        (module->*operation)();
    } catch (const std::exception& e) {
        LogError(host, std::string("Fehler: ") + e.what());
    }
}

platform::DataExchanger* FormOf(QWidget* field)
{
    // The search starts at the parent, not the field itself, and stops at the window boundary, so
    // it never reaches another window's form.
    for (QWidget* w = field ? field->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* form = dynamic_cast<platform::DataExchanger*>(w))
            return form;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

void ExchangeString(CDataExchange* pDX, QLineEdit* edit, ns_param::Paramora& p, const char* name)
{
    // The current value is read first so that a load shows it. Both directions then write it back,
    // which leaves it unchanged on a load.
    std::string value = *p.getStringParameter(name);
    DDX_Text(pDX, edit, value);
    p.setStringParameter(name, value);
}

void ExchangeDouble(CDataExchange* pDX, QLineEdit* edit, ns_param::Paramora& p, const char* name)
{
    double value = *p.getDoubleParameter(name);
    DDX_Text(pDX, edit, value);
    p.setDoubleParameter(name, value);
}

void ExchangeDouble(CDataExchange* pDX, QLineEdit* edit, ns_param::Paramora& p, const char* name, double min,
                    double max)
{
    double value = *p.getDoubleParameter(name);
    DDX_Text(pDX, edit, value);
    // The check comes before the store, so a value outside min..max is not stored in the
    // parameter.
    DDV_MinMaxDouble(pDX, value, min, max);
    p.setDoubleParameter(name, value);
}

void ExchangeCheck(CDataExchange* pDX, QAbstractButton* box, ns_param::Paramora& p, const char* name)
{
    bool value = *p.getBoolParameter(name);
    DDX_Check(pDX, box, value);
    p.setBoolParameter(name, value);
}

CCalcForm::CCalcForm(int templateId, int minWidth, int minHeight)
    : CModuleEditor(templateId)
{
    auto* layout = new QVBoxLayout(this);
    // Zero margins let the scroll area fill the whole form.
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The scrolled widget is at least minWidth x minHeight and at least what the controls
    // need: a spacer of the floor size shares one grid cell with the content. A minimum set on
    // the content itself would replace its layout's minimum and squeeze the controls.
    auto* scrolled = new QWidget;
    auto* floor = new QGridLayout(scrolled);
    floor->setContentsMargins(0, 0, 0, 0);
    // With the Minimum policy, the spacer's size acts as a floor that the cell can grow beyond.
    floor->addItem(new QSpacerItem(minWidth, minHeight, QSizePolicy::Minimum, QSizePolicy::Minimum), 0, 0);
    m_content = new QWidget(scrolled);
    floor->addWidget(m_content, 0, 0);
    m_scroll->setWidget(scrolled);
    layout->addWidget(m_scroll);
}

CCalcForm::~CCalcForm() = default;

void CCalcForm::DoDataExchange(CDataExchange* pDX)
{
    CModuleEditor::DoDataExchange(pDX);
    Module* module = GetModule();
    if (!module)
        return;
    // Loading changes no parameters, so nothing needs restoring.
    if (!pDX->m_bSaveAndValidate) {
        ExchangeFields(pDX);
        return;
    }
    // No snapshot is taken: fields taken before the refused one stay in the parameters.
    if (m_refused == Refused::RunAsFarAsTaken) {
        ExchangeFields(pDX);
        return;
    }
    // The whole parameter set is copied, so every field taken before a stop can be undone.
    const ns_param::Paramora before = module->getParameters();
    try {
        ExchangeFields(pDX);
    } catch (const platform::DataExchangeStop&) {
        module->getParameters() = before;
        // Rethrown after restoring, so the caller still sees the refusal.
        throw;
    }
}

bool CCalcForm::TakeFields(CCalcForm* form)
{
    return TakeFields(form, form->m_refused);
}

bool CCalcForm::TakeFields(CCalcForm* form, Refused refused)
{
    // UpdateData may show a message and let events flow; the QPointer tells afterwards whether the
    // form was deleted meanwhile.
    const QPointer<CCalcForm> alive(form);
    // The rule given applies to this one exchange; the form's own rule is saved and put back
    // afterwards.
    const Refused own = std::exchange(form->m_refused, refused);
    const bool taken = form->UpdateData(true);
    if (!alive)
        return false;
    form->m_refused = own;
    // When a refused entry meets RunAsFarAsTaken, UpdateData returns false but the handler still
    // goes on.
    return taken || refused == Refused::RunAsFarAsTaken;
}

void CCalcForm::RunOperation(bool (Module::*operation)(), QAbstractButton* button)
{
    auto* module = dynamic_cast<CalcModule*>(GetModule());
    if (!module || module->IsRunning() || !TakeFields(this))
        return;
    // TakeFields lets events flow, so the module is fetched again rather than trusted from before.
    module = dynamic_cast<CalcModule*>(GetModule());
    if (!module)
        return;
    // Events flow during the run too; the button goes with the form.
    struct Disabled {
        // A QPointer, so a button deleted during the run is not touched when re-enabled.
        QPointer<QAbstractButton> button;
        explicit Disabled(QAbstractButton* b) : button(b)
        {
            if (button)
                button->setEnabled(false);
        }
        ~Disabled()
        {
            if (button)
                button->setEnabled(true);
        }
    } disabled(button);
    // The button is re-enabled when disabled leaves scope, after the bracket has ended.
    RunBracketed(module, operation);
}

void CCalcForm::showEvent(QShowEvent* event)
{
    // findChildren searches recursively, so combo boxes nested in group boxes are covered too.
    for (QComboBox* combo : m_content->findChildren<QComboBox*>()) {
        combo->setFocusPolicy(Qt::StrongFocus);
        combo->installEventFilter(this); // installed once: a second install only moves it
    }
    CModuleEditor::showEvent(event);
}

bool CCalcForm::eventFilter(QObject* watched, QEvent* event)
{
    // Only wheel events over an unfocused combo box are redirected; a focused one turns as usual.
    if (event->type() == QEvent::Wheel && qobject_cast<QComboBox*>(watched) &&
        !static_cast<QWidget*>(watched)->hasFocus()) {
        // The scroll area turns instead (through its viewport, as a wheel over a gap would).
        QCoreApplication::sendEvent(m_scroll->viewport(), event);
        // True consumes the event, so the combo box keeps its choice.
        return true;
    }
    return CModuleEditor::eventFilter(watched, event);
}

void CCalcForm::OnEnter(QLineEdit* edit, bool (Module::*operation)())
{
    // With this as the context object, the connection ends when the form is destroyed.
    connect(edit, &QLineEdit::returnPressed, this, [this, operation] {
        auto* module = dynamic_cast<CalcModule*>(GetModule());
        // This handler alone runs as far as the fields were taken, whatever the form's own rule
        // is.
        if (!module || module->IsRunning() || !TakeFields(this, Refused::RunAsFarAsTaken))
            return;
        // The same bracket as the run button; events flow during the operation, so the form
        // may be gone afterwards.
        const QPointer<CCalcForm> alive(this);
        RunBracketed(module, operation);
        // The parameters the run leaves are shown in the controls only if the form survived.
        if (alive)
            UpdateData(false);
    });
}

} // namespace calc
