#include "models/search/channel_sweep.h"

#include "foundation/ui_dispatcher.h"

namespace {

// The module gets a breath between two channels.
constexpr int kPauseBetweenChannelsMs = 10;

} // namespace

CChannelSweep::CChannelSweep(CWorkerSet& workers, CUiDispatcher& ui)
    : CWorker(workers)
    , m_ui(ui)
{
}

CChannelSweep::~CChannelSweep()
{
    // Serves the hand-offs the thread may wait for while it ends.
    Terminate(0, &m_ui);
}

bool CChannelSweep::Sweep(std::vector<int> channels, Steps steps)
{
    if (IsRunning())
        return false;
    m_channels = std::move(channels);
    m_steps = std::move(steps);
    return Begin();
}

int CChannelSweep::Run()
{
    if (m_steps.started)
        m_ui.Run(m_steps.started);
    for (const int channel : m_channels) {
        if (StopRequested() || !m_steps.search(channel) || !WaitFor(kPauseBetweenChannelsMs))
            break;
    }
    if (m_steps.ended)
        m_ui.Run(m_steps.ended);
    return 0;
}
