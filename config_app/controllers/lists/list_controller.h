#pragma once

#include "hub/base_controller.h"
#include "hub/event_table.h"
#include "hub/events/lists.h"

class CDeviceContext;

// Groups, the black list and the white list: their switches and their entries.
class CListController : public CBaseController {
public:
    explicit CListController(CDeviceContext& device);

    bool OnEvent(const HubEvent& event) override { return m_events.Dispatch(*this, event); }

private:
    void onAlterGroup(GroupRequest& request, int& ok);
    void onBlacklistEnable(BlacklistRequest& request, int& ok);
    void onWhitelistEnable(WhitelistRequest& request, int& ok);
    void onAlterBlacklist(BlacklistRequest& request, int& ok);
    void onAlterWhitelist(WhitelistRequest& request, int& ok);

    // The switch of either list: read when `get` is set, else written.
    template <class Request> void listEnable(Request& request, int& ok, bool blacklist);
    QString listFailure(const char* formatKey, int operation);

    CDeviceContext& m_device;
    CEventTable<CListController> m_events;
};
