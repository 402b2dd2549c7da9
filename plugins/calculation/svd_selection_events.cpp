/*
 * Turns the selection library's events into the host's progress bar and status line, and checks
 * for a user abort before each event. It also gathers the library's text output into prefixed log
 * lines. The handler and the stream buffer each hold the host pointer and do nothing with it while
 * it is null.
 */
#include "calculation/svd_selection_events.h"

#include "calculation/calc_common.h"
#include "core/module_interface.h"

SVDSelEventHandler::~SVDSelEventHandler() = default;

void SVDSelEventHandler::OnEvent(int type)
{
    if (!m_host)
        return;
    const unsigned count = GetCount();
    const unsigned index = GetIndex();
    // The abort is asked before the event is shown, so an event that meets an abort sets no
    // progress or status.
    if (AbortWanted())
        return;
    switch (type) {
    case 3:
        m_host->SetProgressBarPercentage(0);
        m_host->SetStatusText(platform::Format("Optimale algebraische Targetauswahl von %d Targets",
                                               static_cast<int>(count)));
        break;
    case 4:
        // Progress divides by count + 1 so that it stays below 100 until event 5: index 2 of 4
        // gives 2 / 5 * 100 = 40%, shown as "Target 3 von 4".
        m_host->SetProgressBarPercentage(
            static_cast<int>(static_cast<double>(index) / (static_cast<double>(count) + 1) * 100));
        m_host->SetStatusText(platform::Format("Optimale algebraische Targetauswahl (Target %d von %d)",
                                               static_cast<int>(index) + 1, static_cast<int>(count)));
        break;
    case 5:
        m_host->SetProgressBarPercentage(100);
        m_host->SetStatusText("Optimale algebraische Targetauswahl fertig");
        break;
    default:
        break;
    }
}

bool SVDSelEventHandler::AbortWanted()
{
    if (!m_host || !m_host->UserWantsAbort())
        return false;
    // The library's abort flag is set before the bar is filled and the line is logged.
    SetAbort(true);
    m_host->SetProgressBarPercentage(100);
    m_host->AddLogColorMessage(kErrorColour, "%s", "Bitte Warten! Berechnung wird abgebrochen.");
    return true;
}

SVDSelectionStreamBuf::~SVDSelectionStreamBuf() = default;

SVDSelectionStreamBuf::int_type SVDSelectionStreamBuf::overflow(int_type ch)
{
    // A newline or end-of-file flushes the gathered line, and any other character is appended.
    // With no put area set, every character written arrives here.
    if (traits_type::eq_int_type(ch, traits_type::eof()) || ch == '\n') {
        if (m_host)
            m_host->AddLogMessage("AlgebraicSel: %s", m_line.c_str());
        m_line.clear();
    } else {
        m_line += traits_type::to_char_type(ch);
    }
    return ch;
}
