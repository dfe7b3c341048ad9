// ZigBee modules: firmware upgrade, backup and restore.
#include "device/CZigbeeDev.h"

namespace radiocore {

int CZigbeeDev::Upgrade(const char*, ProgressCallback)
{
    return 0;
}

int CZigbeeDev::Backup(const char*, ProgressCallback)
{
    return 0;
}

int CZigbeeDev::Restore(const char*, ProgressCallback)
{
    return 0;
}

} // namespace radiocore
