/*
 * Drives one range-test series on the worker thread. Run builds a fresh driver and runs it to its
 * end, and the driver calls back here for each probe, sleep and result. Probes go out as hub
 * broadcasts that are answered on this thread. Each result, and the end of the series, is posted
 * to the page through the hub dispatcher. A stop from the page reaches the driver at the checks
 * that follow sleeps and hand-offs.
 */
#include "ui/pages/rangetest/range_test_worker.h"

#include "hub/events/linktest.h"
#include "hub/message_hub.h"

CRangeTestWorker::CRangeTestWorker(CMessageHub& hub, IRangeSeriesSink& sink)
    : CWorker(hub.Workers())
    , m_hub(hub)
    , m_sink(sink)
{
}

CRangeTestWorker::~CRangeTestWorker()
{
    StopAndWait();
}

bool CRangeTestWorker::StartSeries(const RangeTestSettings& settings)
{
    // Refusing while a series runs keeps m_settings unchanged under the running driver.
    if (IsRunning())
        return false;
    m_settings = settings;
    return Begin();
}

void CRangeTestWorker::StopAndWait()
{
    Terminate(0, &m_hub.Dispatcher());
}

int CRangeTestWorker::Run()
{
    // A driver stays stopped once asked: every series gets a fresh one.
    m_driver.emplace(static_cast<IRangeProbe&>(*this), static_cast<IRangeClock&>(*this));
    const RangeTestEnd end = m_driver->run(m_settings, *this);
    // The end goes to the page on the UI thread only after the driver has returned, so it follows
    // every result of the series.
    m_hub.Dispatcher().Run([this, end] { m_sink.SeriesEnded(end); });
    return 0;
}

void CRangeTestWorker::passStopOn()
{
    // A stop request on the worker becomes the driver's own stop here, and the driver keeps it
    // once set.
    if (StopRequested())
        m_driver->requestStop();
}

bool CRangeTestWorker::setDestination(uint16_t address)
{
    // The hub handler sets ok; if nothing answers, ok stays 0 and the destination counts as not
    // set.
    const int destination = address;
    int ok = 0;
    m_hub.Broadcast<MSG_TMP_SET_DEST>(destination, ok);
    return ok != 0;
}

void CRangeTestWorker::restoreDestination()
{
    m_hub.Broadcast<MSG_TMP_RESTORE_DEST>();
}

RangeProbeResult CRangeTestWorker::loopback(const std::vector<uint8_t>& payload, int timeoutMs)
{
    const LoopbackRequest request { payload.data(), static_cast<int>(payload.size()), timeoutMs };
    int ok = 0;
    m_hub.Broadcast<MSG_LOOPBACK_TEST>(request, ok);
    // A loopback gives no RSSI, so both readings are kNoRssi.
    return { ok != 0, true, kNoRssi, kNoRssi };
}

RangeProbeResult CRangeTestWorker::readRssi(int timeoutMs)
{
    RssiRequest request { kNoRssi, kNoRssi, timeoutMs };
    int ok = 0;
    m_hub.Broadcast<MSG_GET_RSSI>(request, ok);
    // The handler writes both readings into the request; any reading it leaves alone stays
    // kNoRssi.
    return { ok != 0, true, request.first, request.second };
}

void CRangeTestWorker::sleepMs(int ms)
{
    // Checking after the wait lets a stop asked during a pause end the series before the next
    // packet.
    WaitFor(ms);
    passStopOn();
}

void CRangeTestWorker::seriesStarted()
{
    m_hub.Dispatcher().Run([this] { m_sink.SeriesStarted(); });
    passStopOn();
}

void CRangeTestWorker::packetTested(const RangePacket& packet)
{
    m_hub.Dispatcher().Run([this, &packet] { m_sink.PacketTested(packet); });
    passStopOn();
}
