/*
 * Forwards each log update to the output window as MSG_LOG_TEXT; it stays attached to the log from
 * construction until destruction.
 */
#include "controllers/output/output_controller.h"

#include "foundation/log.h"
#include "hub/events/terminal.h"
#include "hub/message_hub.h"

COutputController::COutputController(CMessageHub& hub, CLog& log)
    : m_hub(hub)
    , m_log(log)
{
    m_log.Attach(this);
}

COutputController::~COutputController()
{
    m_log.Detach(this);
}

void COutputController::OnUpdate(const QString& data)
{
    m_hub.Send<MSG_LOG_TEXT>(WND_OUTPUT, data);
}
