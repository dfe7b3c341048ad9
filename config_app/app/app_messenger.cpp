/*
 * Builds the program's one messenger on first call, from the hub's dispatcher and the
 * configuration document.
 */
#include "app/app_messenger.h"

#include "foundation/config_document.h"
#include "foundation/messenger.h"
#include "hub/message_hub.h"

CMessenger& AppMessenger()
{
    static CMessenger messenger(CMessageHub::Instance().Dispatcher(), CConfigDocument::Instance());
    return messenger;
}
