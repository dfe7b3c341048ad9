#pragma once

#include "hub/base_controller.h"

class CMessageHub;
class CLog;

// Carries log text to the data terminal. Attaches itself to the log it is given
// and detaches when it goes.
class COutputController : public CBaseController {
public:
    COutputController(CMessageHub& hub, CLog& log);
    ~COutputController() override;

    void OnUpdate(const QString& data) override;

private:
    CMessageHub& m_hub;
    CLog& m_log;
};
