#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

#include "foundation/app_paths.h"
#include "foundation/config_document.h"
#include "foundation/messenger.h"
#include "frame_fixture.h"
#include "hub/events/topology.h"
#include "hub/message_hub.h"
#include "ui/pages/topology/topology_dlg.h"
#include "ui/pages/topology/topology_view.h"
#include "ui/shell/tool_registry.h"
#include "ui/shell/ui_context.h"

// Plays the device controller for the topology events. Like the module library,
// a search forgets a stop that came before it began; with `waitForStop` a
// search starts 150 ms late and then lasts until it is stopped (or 20 s pass).
class FakeTopologyDevice : public CBaseController {
public:
    explicit FakeTopologyDevice(CMessageHub& hub)
        : m_hub(hub)
    {
    }

    std::vector<TopologyNodeInfo> answer; // set before a search, read by it
    bool waitForStop = false;

    struct Request {
        std::optional<int> address;
        int timeoutMs = 0;
    };

    bool OnEvent(const HubEvent& event) override
    {
        if (const auto* byAddress = event.As<MSG_TOPOLOGY_BY_ADDR>())
            search(Request { byAddress->arg1, byAddress->arg2 });
        else if (const auto* broadcast = event.As<MSG_TOPOLOGY_BROADCAST>())
            search(Request { std::nullopt, broadcast->arg1 });
        else if (event.As<MSG_TOPOLOGY_STOP>() != nullptr) {
            std::lock_guard lock(m_mutex);
            m_stop = true;
            m_changed.notify_all();
        } else
            return false;
        return true;
    }
    std::vector<Request> Requests() const
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

private:
    void search(const Request& request)
    {
        {
            std::unique_lock lock(m_mutex);
            m_requests.push_back(request);
            // The call may wait for the session's lock before the library clears
            // its stop flag: a stop in that gap is what gets lost.
            if (waitForStop)
                m_changed.wait_for(lock, std::chrono::milliseconds(150), [] { return false; });
            m_stop = false; // what the library does when a search begins
            if (waitForStop)
                m_changed.wait_for(lock, std::chrono::seconds(20), [this] { return m_stop; });
        }
        const std::vector<TopologyNodeInfo> nodes = answer;
        m_hub.Send<MSG_TOPOLOGY_RESULT>(WND_TOPOLOGY, nodes);
    }

    CMessageHub& m_hub;
    mutable std::mutex m_mutex; // guards m_requests and m_stop
    std::condition_variable m_changed;
    std::vector<Request> m_requests;
    bool m_stop = false;
};

// The topology page on its own, with the shipped texts and a scripted device.
class TopologyPageTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    CConfigDocument texts;
    CMessageHub hub;
    CMessenger messenger { hub.Dispatcher(), texts };
    MessageRecorder boxes;
    CToolRegistry tools;
    CUiContext ui { hub, texts, messenger, tools };
    FakeTopologyDevice* device = nullptr;
    std::unique_ptr<CTopologyView> view;

    void SetUp() override
    {
        ASSERT_TRUE(texts.Load((GetProgramDir() + QStringLiteral("config.xml")).toStdString()));
        messenger.SetSink(&boxes);
        auto owned = std::make_unique<FakeTopologyDevice>(hub);
        device = owned.get();
        hub.AddController(CTRL_DEVICE, std::move(owned));
        view = std::make_unique<CTopologyView>(ui);
        view->resize(1100, 700);
        view->show();
        hub.RegisterWindow(WND_TOPOLOGY, view.get());
        Dlg()->SetPositionFile(dir.filePath(QStringLiteral("places.json")));
    }
    void TearDown() override
    {
        hub.RegisterWindow(WND_TOPOLOGY, nullptr);
        view.reset();
    }

    CTopologyDlg* Dlg() const { return view->Dialog(); }
    QString T(const char* key) const { return texts.GetText(key); }
    // Presses search and waits until the search has ended.
    bool Search()
    {
        Dlg()->SearchOrStop();
        return WaitFor([this] { return !Dlg()->Searching(); });
    }
};

inline TopologyNodeInfo Node(uint16_t addr, uint8_t type, std::vector<TopologyNeighbourInfo> neighbours = {})
{
    return { addr, type, std::move(neighbours) };
}
inline TopologyNeighbourInfo Heard(uint16_t addr, uint8_t lqi)
{
    return { addr, static_cast<uint8_t>(addr == 0 ? 2 : 1), lqi };
}

// Presses the left button on `grip`, moves by `by` with it held, releases.
inline void DragBy(QWidget* widget, QPoint grip, QPoint by)
{
    QTest::mousePress(widget, Qt::LeftButton, {}, grip);
    QMouseEvent move(QEvent::MouseMove, grip + by, widget->mapToGlobal(grip + by), Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(widget, &move);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, grip + by);
}
