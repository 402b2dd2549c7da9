/*
 * Keeps one reconstruction spectrum per window beside a spectrum window list's targets and
 * recomputes it from an LED array and drive values. SetTargetSpectra and
 * CreateReconstructionWindows rebuild the windows and then call ResetReconstructions, which
 * replaces every reconstruction with zeros. ShowReconstruction writes the spectrum and stores its
 * drive text. WindowMade gives both to windows that are made later, as they come into view.
 */
#include "windows/reconstruction_spec_window_list.h"

#include "windows/spec_window.h"

#include "engine/grid.h"
#include "engine/led_array.h"
#include "engine/led_fitter.h"
#include "engine/ls_matrix.h"

#include <cstdio>

CReconstructionSpecWindowList::CReconstructionSpecWindowList(QWidget* parent) : CSpecWindowList(parent) {}

CReconstructionSpecWindowList::~CReconstructionSpecWindowList()
{
    // The windows refer to the reconstructions: they go first.
    RemoveAll();
}

std::string CReconstructionSpecWindowList::DriveText(const std::vector<double>& drives)
{
    std::string text;
    char buf[64];
    for (double d : drives) {
        // For example, drives {0.5, 1} give "0.500 1.000 " with its trailing space; no drives give
        // an empty text.
        std::snprintf(buf, sizeof buf, "%0.3f ", d);
        text += buf;
    }
    return text;
}

void CReconstructionSpecWindowList::SetTargetSpectra(const SpectraSet& targets)
{
    // Cleared before the windows are rebuilt, so a window made during the rebuild cannot show an
    // old combination.
    m_driveTexts.clear();
    SetSpectra(targets);
    ResetReconstructions();
}

void CReconstructionSpecWindowList::CreateReconstructionWindows(int count)
{
    m_driveTexts.clear();
    CreateWindows(count);
    ResetReconstructions();
}

void CReconstructionSpecWindowList::ResetReconstructions()
{
    // The windows let go of the old reconstructions before the set frees them.
    for (const auto& [i, w] : MadeWindows())
        if (i < m_reconstructions.GetCount())
            w->RemoveSpectrum(m_reconstructions.GetSpectrum(i));
    m_reconstructions.Clear();
    const int n = GridPointCount();
    char name[64];
    for (int i = 0; i < WindowCount(); ++i) {
        LSMatrixHandle zero(n, 1);
        MatZero(zero);
        // Window 7 gets "LED_007_Reconstruction"; each spectrum is a GridPointCount by 1 matrix of
        // zeros.
        std::snprintf(name, sizeof name, "LED_%03d_Reconstruction", i);
        m_reconstructions.AddSpectrum(name, zero);
    }
    // Windows not yet made receive theirs in WindowMade.
    for (const auto& [i, w] : MadeWindows())
        w->AddSpectrum(m_reconstructions.GetSpectrum(i), RGB(0, 255, 0));
}

void CReconstructionSpecWindowList::WindowMade(int i, CSpecWindow& window)
{
    if (i < m_reconstructions.GetCount())
        window.AddSpectrum(m_reconstructions.GetSpectrum(i), RGB(0, 255, 0));
    // An empty text means no combination was shown for this window yet.
    if (static_cast<std::size_t>(i) < m_driveTexts.size() && !m_driveTexts[static_cast<std::size_t>(i)].empty())
        ShowDriveText(i, window);
}

void CReconstructionSpecWindowList::ShowDriveText(int i, CSpecWindow& window) const
{
    const std::string& title = window.GetTitle();
    // Keeps the title up to its first line break, or the whole title if there is none, so a
    // repeated call replaces the drive line instead of adding one. For example, "Target\n0.100 "
    // becomes "Target\n0.500 1.000 ".
    window.SetTitle(title.substr(0, title.find('\n')) + "\n" + m_driveTexts[static_cast<std::size_t>(i)]);
}

void CReconstructionSpecWindowList::ShowReconstructions(const LEDArray& leds, const LEDFitter& fitter)
{
    std::vector<double> drives;
    for (int i = 0; i < WindowCount(); ++i) {
        // One vector is reused for every window and filled by the fitter each time.
        fitter.GetDriveValues(i, drives);
        ShowReconstruction(i, leds, drives);
    }
}

void CReconstructionSpecWindowList::ShowReconstruction(int i, const LEDArray& leds, const std::vector<double>& drives)
{
    if (i < 0 || i >= WindowCount())
        return;
    // A null reconstruction skips the computation, but the drive text is still recorded.
    if (LSMatrix spectrum = m_reconstructions.GetSpectrum(i))
        leds.ComputeSpectrum(spectrum, drives, nullptr);
    // Sized to the window count on the first show, or after the count changed; older texts are
    // dropped then.
    if (m_driveTexts.size() != static_cast<std::size_t>(WindowCount()))
        m_driveTexts.assign(static_cast<std::size_t>(WindowCount()), std::string());
    m_driveTexts[static_cast<std::size_t>(i)] = DriveText(drives);
    // A window out of view shows it when it is made.
    const auto made = MadeWindows().find(i);
    if (made == MadeWindows().end())
        return;
    ShowDriveText(i, *made->second);
    // Painted with the next pass of events, which the search lets through: one paint at once
    // per window and reported combination stalled the search in a real window.
    made->second->update();
}

void CReconstructionSpecWindowList::Clear()
{
    // The windows go before the reconstructions they show, as in the destructor.
    RemoveAll();
    m_reconstructions.Clear();
    m_driveTexts.clear();
}
