/*
 * Moves data between the host's trees and the LED engine: spectra selections into SpectraSet
 * columns and back, and clipboard objects into LedDB records and back. A run is opened by BeginRun
 * or a Run object and closed by EndRun. During a run, the module's host is the engine's
 * CurrentHost, and the wavelength grid is fixed by the first spectra read, so later reads in that
 * run must match it exactly. Outside a run, each read simply replaces the global grid. The grid
 * helpers bound ends and steps so that differences stay finite and the point count stays within
 * calc::kMaxGridPoints.
 */
#include "modules/led_module_base.h"

#include "engine/engine_log.h"
#include "engine/grid.h"
#include "engine/led_db.h"
#include "engine/led_model.h"
#include "engine/ls_matrix.h"
#include "engine/spectra_set.h"

#include "core/clipboard_object.h"
#include "core/module_interface.h"
#include "core/point_poll.h"
#include "core/path_names.h"
#include "core/plain_text.h"
#include "core/spectrum.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <memory>
#include <vector>

LEDModuleBase::LEDModuleBase(const std::string& name)
    : calc::CalcModule("LED_" + name)
{
}

LEDModuleBase::~LEDModuleBase()
{
    // A module that dies inside a run must not leave the engine a dangling host.
    if (m_inRun && CurrentHost == GetModuleInterface())
        CurrentHost = nullptr;
}

void LEDModuleBase::BeginRun()
{
    m_inRun = true;
    CurrentHost = GetModuleInterface();
}

void LEDModuleBase::EndRun()
{
    m_inRun = false;
    // Clearing m_gridTaken lets the next run take its grid from its own first read.
    m_gridTaken = false;
    CurrentHost = nullptr;
}

void LEDModuleBase::LogError(const char* format, ...)
{
    ModuleInterface* host = GetModuleInterface();
    // Without a host the message is dropped; otherwise the variadic arguments are forwarded to the
    // host as a va_list.
    if (!host)
        return;
    va_list args;
    va_start(args, format);
    host->AddLogColorMessageV(kErrorColour, format, args);
    va_end(args);
}

void LEDModuleBase::LogHint(const char* format, ...)
{
    ModuleInterface* host = GetModuleInterface();
    if (!host)
        return;
    va_list args;
    va_start(args, format);
    host->AddLogColorMessageV(kHintColour, format, args);
    va_end(args);
}

bool LEDModuleBase::ModelValuesFinite(const LEDModel& model, const std::string& recordName)
{
    const ParamContainer& values = model.params;
    for (int k = 0; k < values.Count(); ++k) {
        // Only the first non-finite value is reported, and the check stops there.
        if (!std::isfinite(values.GetDoubleAt(k))) {
            LogError("Fehler: LED-Datensatz '%s': Wert '%s' von '%s' ist keine endliche Zahl!", recordName.c_str(),
                     values.ValueAt(k).c_str(), values.KeyAt(k).c_str());
            return false;
        }
    }
    return true;
}

std::vector<std::string> LEDModuleBase::RecordNames(const std::string& selection)
{
    std::vector<std::string> names;
    ModuleInterface* host = GetModuleInterface();
    // Without a host or a clipboard tree the list of names comes back empty.
    if (ClipboardTree* tree = host ? host->GetClipboardTree() : nullptr)
        for (ClipboardObject* object : tree->GetInserters(selection, false))
            names.push_back(object->GetName());
    return names;
}

bool LEDModuleBase::RecordsFinite(const LedDB& db, const std::string& selection)
{
    const std::vector<std::string> names = RecordNames(selection);
    for (int i = 0; i < db.EntryCount(); ++i) {
        const std::unique_ptr<LEDModel> model(CreateLEDModelFromParams(db.EntryAt(i)));
        const std::size_t k = static_cast<std::size_t>(i);
        // A record that names no known model yields a null model and is skipped. When the
        // selection gives fewer names than there are records, the name used in the message is
        // empty.
        if (model && !ModelValuesFinite(*model, k < names.size() ? names[k] : std::string()))
            return false;
    }
    return true;
}

LEDModuleBase::Run::Run(LEDModuleBase& module, bool onlyIfNone)
    : m_module(module)
    , m_opened(!onlyIfNone || !module.InRun())
{
    // With onlyIfNone and a run already open, m_opened is false. Neither BeginRun nor EndRun is
    // then called, so the outer run keeps its grid and its host.
    if (m_opened)
        m_module.BeginRun();
}

LEDModuleBase::Run::~Run()
{
    if (m_opened)
        m_module.EndRun();
}

std::string LEDModuleBase::Prefix(const std::string& group)
{
    // For example, "G" gives "G:" and "" stays "", so names filed under an empty group get no
    // leading colon.
    return group.empty() ? group : group + ":";
}

LEDModuleBase::Span LEDModuleBase::FiniteSpan(double lo)
{
    // From a value that is no finite number no span is finite (a form shows such a stored
    // value; a run has refused it before).
    if (!std::isfinite(lo))
        return {lo, lo};
    // lo +- DBL_MAX rounded may still overflow against lo: step inward until it does not.
    double lowest = std::max(lo - DBL_MAX, -DBL_MAX);
    // Worked cases: lo = 0 gives [-DBL_MAX, DBL_MAX], and lo = DBL_MAX gives [0, DBL_MAX]. The
    // loops only move a bound when rounding pushed it so far that the difference overflows to
    // infinity.
    double highest = std::min(lo + DBL_MAX, DBL_MAX);
    while (!std::isfinite(lo - lowest))
        lowest = std::nextafter(lowest, lo);
    while (!std::isfinite(highest - lo))
        highest = std::nextafter(highest, lo);
    return {lowest, highest};
}

double LEDModuleBase::GridEndMax(double start, double maxEnd)
{
    return std::min(maxEnd, FiniteSpan(start).highest);
}

double LEDModuleBase::GridStepMin(double start, double end, double minStep)
{
    // The step must be at least (end - start) / (kMaxGridPoints - 1), so that (end - start) / step
    // + 1 never exceeds calc::kMaxGridPoints; minStep may raise the bound further.
    return std::max(minStep, (end - start) / (calc::kMaxGridPoints - 1));
}

bool LEDModuleBase::GridInRange(double start, double end, double step, double maxEnd, double minStep)
{
    const double endMax = GridEndMax(start, maxEnd);
    // An end equal to start passes this check. The range message names start and endMax as the
    // allowed bounds.
    if (end < start || end > endMax) {
        LogOutOfRange("XEnd", start, endMax);
        return false;
    }
    const double stepMin = GridStepMin(start, end, minStep);
    if (step < stepMin) {
        // The step has no upper bound here other than DBL_MAX.
        LogOutOfRange("XStep", stepMin, DBL_MAX);
        return false;
    }
    return true;
}

bool LEDModuleBase::ReadGridSpectra(GridSpectra& grid, const std::string& selection)
{
    // grid is reset first, so every early return leaves it empty, with refused marking the logged
    // cases.
    grid = GridSpectra();
    ModuleInterface* host = GetModuleInterface();
    SpectrumTree* tree = host ? host->GetSpectrumTree() : nullptr;
    if (!tree)
        return false;
    SpectrumList list;
    list = tree->GetInserters(selection, false);

    double step = 0.0, start = 0.0, end = 0.0;
    // A step of 0 (equal x values) would give no grid: it counts as not equidistant.
    if (!list.SpecsSameEquiDistant(&step, &start, &end) || (!list.empty() && !(step > 0.0))) {
        LogError("Fehler: Spektren sind nicht äquidistant oder haben unterschiedliche Defintionsbereiche in '%s'",
                 selection.c_str());
        grid.refused = true;
        return false;
    }
    if (list.empty())
        return false;
    // The 1e-7 absorbs rounding in the division; for example, 380 to 780 nm in steps of 1 nm gives
    // about 400.0000001, so n is 401. A count that is not finite or would exceed the limit is
    // refused with the same message as above.
    const double count = (end - start) / step + 1e-7;
    if (!std::isfinite(count) || count + 1 > calc::kMaxGridPoints) {
        LogError("Fehler: Spektren sind nicht äquidistant oder haben unterschiedliche Defintionsbereiche in '%s'",
                 selection.c_str());
        grid.refused = true;
        return false;
    }
    const int n = static_cast<int>(count) + 1;

    // The tree's x values are in nm, while the global grid keeps them divided by 1000.
    start /= 1000.0;
    end /= 1000.0;
    step /= 1000.0;
    if (m_inRun && m_gridTaken) {
        // The comparison is exact, so grids that differ only by rounding in the division count as
        // different.
        if (start != XStart || end != XEnd || step != XStep) {
            LogError("Fehler: Der Definitionsbereich stimmt nicht mit vorhergehender Spektrenmenge überein:");
            host->AddLogMessage("   (%g bis %g mit Schrittweite %g) zu (%g bis %g mit Schrittweite %g)",
                                XStart * 1000.0, XEnd * 1000.0, XStep * 1000.0, start * 1000.0, end * 1000.0,
                                step * 1000.0);
            // Spectra on another grid would be read as if they lay on the run's grid: the
            // set stays empty instead.
            grid.refused = true;
            // Returning true makes ReadSpectraSet clear the caller's set, because grid.spectra is
            // still empty.
            return true;
        }
    } else {
        XStart = start;
        XEnd = end;
        XStep = step;
        if (m_inRun)
            m_gridTaken = true;
    }

    // The set counts its rows with the grid's own rule; a vector of another length would
    // be refused, so each one gets exactly that many rows.
    grid.rows = GridPointCount(XStart, XEnd, XStep);
    // With no rows the spectra are not kept, so the caller's set ends up cleared.
    if (grid.rows <= 0)
        return true;
    grid.spectra = std::move(list);
    // points is the spectra's own point count and rows is the global grid's count; CopyColumn
    // copies the smaller of the two.
    grid.points = n;
    return true;
}

void LEDModuleBase::ReadSpectraSet(SpectraSet& set, const std::string& selection)
{
    GridSpectra grid;
    if (!ReadGridSpectra(grid, selection))
        return;
    // The set is cleared only after ReadGridSpectra returned true; on false the caller's set keeps
    // its contents.
    set.Clear();
    if (grid.spectra.empty())
        return;
    LSMatrixHandle column(grid.rows, 1);
    // One column buffer is filled anew for each spectrum before AddSpectrum receives it. If the
    // buffer cannot be allocated, the set stays cleared.
    if (!column)
        return;
    for (std::size_t i = 0; i < grid.spectra.size(); ++i) {
        grid.CopyColumn(i, column.get());
        set.AddSpectrum(grid.spectra[i]->GetName(), column);
    }
}

void LEDModuleBase::GridSpectra::CopyColumn(std::size_t i, double* column) const
{
    const Spectrum& spectrum = *spectra[i];
    const int count = spectrum.GetPointCount();
    const int copied = std::min({points, rows, count});
    // A spectrum no longer than rows is read straight into the column. A longer one goes through a
    // temporary vector, so the column is never written past rows.
    if (count <= rows) {
        spectrum.getYPointsAsArray(column);
    } else {
        std::vector<double> y(static_cast<std::size_t>(count));
        spectrum.getYPointsAsArray(y.data());
        std::copy_n(y.data(), copied, column);
    }
    // Everything from the copied count up to rows is zeroed; for example, 399 points on a 401-row
    // grid leave the last two rows at 0.
    std::fill(column + copied, column + rows, 0.0);
}

void LEDModuleBase::WriteSpectraSet(const SpectraSet& set, const std::string& group)
{
    ModuleInterface* host = GetModuleInterface();
    SpectrumTree* tree = host ? host->GetSpectrumTree() : nullptr;
    if (!tree)
        return;
    const std::string prefix = Prefix(group);
    const double start = XStart;
    const double step = XStep;
    // The wavelengths are the same for every spectrum of the set.
    std::vector<double> wavelengths;
    for (int i = 0; i < set.GetCount(); ++i) {
        auto spectrum = std::make_unique<Spectrum>();
        std::string name = prefix + set.GetName(i);
        NormColons(name);
        spectrum->SetName(name);
        const LSMatrix column = set.GetSpectrum(i);
        const int rows = MatRows(column);
        // The wavelength table is rebuilt only when a column's row count differs from the previous
        // one. Negative wavelengths clamp to 0, and start 0.38 with step 0.001 gives 380, 381, ...
        // nm.
        if (wavelengths.size() != static_cast<std::size_t>(rows)) {
            wavelengths.resize(static_cast<std::size_t>(rows));
            for (int j = 0; j < rows; ++j)
                wavelengths[static_cast<std::size_t>(j)] = std::max((j * step + start) * 1000.0, 0.0);
        }
        // The points are written once, into the vector the spectrum takes.
        if (rows > 0) {
            std::vector<SPoint> points;
            points.reserve(static_cast<std::size_t>(rows));
            for (int j = 0; j < rows; ++j)
                points.emplace_back(wavelengths[static_cast<std::size_t>(j)], column[j]);
            spectrum->TakePoints(std::move(points));
        }
        // The tree owns the spectrum only when AddInserter succeeds; otherwise the unique_ptr
        // frees it.
        if (tree->AddInserter(spectrum.get()))
            spectrum.release();
    }
}

ParamContainer LEDModuleBase::RecordOf(const ClipboardObject& object)
{
    ParamContainer record;
    const ns_param::Paramora& p = object.GetParameters();
    for (auto it = p.getFirstParameter(); it != p.getLastParameter(); ++it)
        record.AddValue({it->first, it->second->getValueText('.')});
    return record;
}

void LEDModuleBase::ReadLEDList(LedDB& db, const std::string& selection)
{
    ModuleInterface* host = GetModuleInterface();
    ClipboardTree* tree = host ? host->GetClipboardTree() : nullptr;
    if (!tree)
        return;
    for (ClipboardObject* object : tree->GetInserters(selection, false)) {
        db.AddEntry(RecordOf(*object));
        // Abort is checked after each object is added, so the records read so far stay in db.
        if (host->UserWantsAbort())
            break;
    }
}

ClipboardObject* LEDModuleBase::ObjectOf(const ParamContainer& record, const std::string& prefix, int index,
                                         bool trimmed)
{
    auto object = std::make_unique<ClipboardObject>();
    std::string name = record.FindValue("Name").second;
    if (name.empty())
        name = "LED" + std::to_string(index);
    name = prefix + name;
    NormColons(name);
    object->SetName(name);
    ns_param::Paramora& p = object->GetParameters();
    for (int k = 0; k < record.Count(); ++k) {
        // Only the trimmed branch strips both key and value; the other files them exactly as the
        // record holds them.
        if (trimmed)
            p.addStringParameter(trim(record.KeyAt(k), calc::kBlanks), "", trim(record.ValueAt(k), calc::kBlanks), "");
        else
            p.addStringParameter(record.KeyAt(k), "", record.ValueAt(k), "");
    }
    return object.release();
}

void LEDModuleBase::WriteLEDList(LedDB& db, const std::string& group, AtAbort atAbort)
{
    ModuleInterface* host = GetModuleInterface();
    ClipboardTree* tree = host ? host->GetClipboardTree() : nullptr;
    if (!tree)
        return;
    // The group is emptied under the path the objects are filed at (":G:" is G). The tree
    // resolves an empty path to nothing, so an empty group deletes nothing.
    if (db.EntryCount() >= 2) {
        std::string tidy = group;
        NormColons(tidy);
        tree->DeleteInserters(tidy, calc::PassEvents(host));
    }
    const std::string prefix = Prefix(group);
    for (int i = 0; i < db.EntryCount(); ++i) {
        const ParamContainer& record = db.EntryAt(i);
        // A record that fails db's condition is skipped, but its index still counts, and so do the
        // abort check and the "LED<index>" name.
        if (db.MatchesCondition(record)) {
            std::unique_ptr<ClipboardObject> object(ObjectOf(record, prefix, i, false));
            if (tree->AddInserter(object.get()))
                object.release();
        }
        // With AtAbort::WriteAll the abort is never checked and every record is filed.
        if (atAbort == AtAbort::Stop && host->UserWantsAbort())
            break;
    }
}
