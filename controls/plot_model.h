#pragma once
// What the spectrum plot shows, without the widget: its settings, the list of shown
// spectra, the rules that derive the limits and the shown range from them, and the
// geometry of the current client rectangle. Runs on the GUI thread only; the widget stops
// its drawing worker before it changes the list.
#include "controls/plot_buttons.h"
#include "controls/plot_geometry.h"
#include "controls/plot_renderer.h"
#include "controls/plot_settings.h"

#include <list>
#include <unordered_set>
#include <vector>

class Spectrum;

class PlotModel {
public:
    PlotModel();

    PlotSettings settings;

    // Spectra with at least one point, in the order of the list last passed.
    const std::vector<Spectrum*>& Shown() const;
    // Shows these spectra and, with automatic ranges, derives limits and shown range:
    // an empty list keeps the shown range (automatic y limits become 0..1); spectra without
    // points are left out; a list without any usable point keeps the previous limits.
    void SetFromSpectrumList(const std::list<Spectrum*>& list);
    // The same, taking the vector over as the shown list: one pass over the spectra.
    void ShowSpectra(std::vector<Spectrum*>&& spectra);
    bool IsInShownList(const Spectrum* spectrum) const { return ShownSet().count(spectrum) != 0; }
    // Drops a spectrum from the shown list, every time it stands there (before it is
    // deleted); false when not shown. Costs a lookup: the list closes its gaps when next read,
    // so dropping each of a million shown spectra is linear in all.
    bool RemoveFromShownList(const Spectrum* spectrum);
    // Limits from the shown spectra (where automatic and the tree is not busy), then the
    // shown range: the limits, with 5 % margins in y when automatic, and the zero floor.
    void ResetToMinMax();

    void SetClient(const PlotRect& client);
    const PlotRect& Client() const { return m_client; }
    PlotRect PlotArea() const { return PlotAreaOf(m_client); }
    void CalculateGrid();
    const PlotGrid& Grid() const { return m_grid; }

    // The Actual* settings.
    PlotRange ShownRange() const;
    void SetShownRange(const PlotRange& range);
    PlotTransform Transform() const;

    // 0 normally, 2 while a picture is exported.
    int exportMode = 0;

    // The first shown spectrum's comment is "%": values are labelled in percent.
    bool PercentMode() const;
    ListSignature Signature() const;

    // A click on a tool button, apart from saving: toggles its setting or resets ranges.
    void ApplyButton(PlotButton button);

    // Smallest and largest finite x and y of spectra's points.
    struct Extent {
        double minX = 1e99, maxX = -1e99, minY = 1e99, maxY = -1e99;
        bool any = false;
    };

private:
    // yScanned: the caller has just scanned the y limits from the spectra; scanned, when
    // given, is the extent of every shown spectrum (no second scan).
    void ResetToMinMax(bool yScanned, const Extent* scanned);
    // The shown spectra as a set, made when first asked after the list changed (only a
    // removal asks).
    const std::unordered_set<const Spectrum*>& ShownSet() const;

    // What is shown, and spectra dropped since it was last read (m_dropped) that it still
    // lists; they are gone from m_shownSet.
    mutable std::vector<Spectrum*> m_shown;
    mutable bool m_dropped = false;
    mutable std::unordered_set<const Spectrum*> m_shownSet;
    mutable bool m_shownSetMade = true;
    PlotRect m_client;
    PlotGrid m_grid;
};

// Equal limits (a zero span, as of a spectrum of one point) are widened by a tenth of |v| on
// each side, by 1 at 0: a span the axis labels can tell apart, where a ten-thousandth gave
// grid lines that all read the same number.
void WidenEqualLimits(double& lo, double& hi);
