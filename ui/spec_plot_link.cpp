/*
 * Adapts the CSpecDisplay control to the SpecPlotLink interface. Each call forwards to the
 * display; with a null display it does nothing or returns empty or false.
 */
#include "ui/spec_plot_link.h"

#include "controls/spectrum_plot.h"

#include <utility>

SpecPlotLink::~SpecPlotLink() = default;

CSpecDisplayLink::CSpecDisplayLink(CSpecDisplay* display) : m_display(display) {}

CSpecDisplayLink::~CSpecDisplayLink() = default;

void CSpecDisplayLink::SetFromSpectrumList(std::vector<Spectrum*>&& spectra)
{
    if (m_display)
        m_display->ShowSpectra(std::move(spectra));
}

void CSpecDisplayLink::RemoveFromShownList(const Spectrum* spectrum)
{
    if (m_display)
        m_display->RemoveFromShownList(spectrum);
}

std::vector<const Spectrum*> CSpecDisplayLink::ShownSpectra() const
{
    if (!m_display)
        return {};
    const std::vector<Spectrum*>& shown = m_display->GetShownList();
    // The pointers are copied as const into a new vector, so callers may change the shown list
    // while walking it.
    return {shown.begin(), shown.end()};
}

bool CSpecDisplayLink::IsDensView() const
{
    return m_display && m_display->IsDensView();
}

void CSpecDisplayLink::RequestRedraw()
{
    if (m_display)
        m_display->NeedRedraw(true);
}
