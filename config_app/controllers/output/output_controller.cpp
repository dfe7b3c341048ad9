#include "controllers/output/output_controller.h"

#include "foundation/log.h"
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
    QString text = data;
    m_hub.Send(WND_OUTPUT, MSG_LOG_TEXT, toArg(&text), 0);
}
