/*
 * Builds the fixed command table of the TRM57x common-frame device. Each entry gives a code, a
 * display name, a group, a property id, an access mode, a value length and an offset into the
 * 110-byte parameter image. Basic and extended parameters have image offsets; commands use -1
 * there. Handlers are left empty, so a caller that wants reply processing must set them on its
 * copy.
 */
#include "protocol/Trm57xCommands.h"

namespace radiocore {

// A fresh vector is returned on each call, so callers may attach handlers or edit entries without
// affecting other callers.
std::vector<DEV_CMD_INFO> trm57xCommandTable()
{
    using C = DEV_CMD_INFO;
    // Offsets are not in code order and the image has gaps. For example, 0x07 occupies bytes
    // 60–61, 0x06 occupies 66–68, and bytes 69–74 belong to no entry. The last value, 0x48 at
    // offset 109 with length 1, ends exactly at the 110-byte image size. A length of 0 marks
    // commands with no value bytes, and -1 marks variable length.
    return {
        { 0x00, "协议类型", C::kBasicParam, 0, C::kReadOnly, 2, 0, {} },
        { 0x01, "设备MAC", C::kBasicParam, 9, C::kReadOnly, 8, 2, {} },
        { 0x03, "固件版本", C::kBasicParam, 50, C::kReadOnly, 16, 10, {} },
        { 0x04, "设备名称", C::kBasicParam, 2, C::kReadWrite, 16, 26, {} },
        { 0x05, "配置密码", C::kBasicParam, 3, C::kWriteOnly, 16, 42, {} },
        { 0x06, "本地地址", C::kBasicParam, 8, C::kReadWrite, 3, 66, {} },
        { 0x07, "信道", C::kBasicParam, 48, C::kReadWrite, 2, 60, {} },
        { 0x08, "发射功率", C::kBasicParam, 49, C::kReadWrite, 1, 63, {} },
        { 0x09, "数据模式", C::kBasicParam, 51, C::kReadWrite, 1, 101, {} },
        { 0x0A, "串口参数", C::kBasicParam, -1, C::kReadWrite, 4, 95, {} },
        { 0x0B, "设备类型", C::kBasicParam, 4, C::kReadWrite, 1, 58, {} },
        { 0x0C, "心跳包", C::kBasicParam, -1, C::kReadWrite, 7, 102, {} },
        { 0x40, "空中速率等级", C::kExtendedParam, 43, C::kReadWrite, 1, 62, {} },
        { 0x41, "网络号", C::kExtendedParam, 7, C::kReadWrite, 2, 64, {} },
        { 0x42, "透传目的地址", C::kExtendedParam, 10, C::kReadWrite, 3, 75, {} },
        { 0x43, "透传帧间隔时间", C::kExtendedParam, 53, C::kReadWrite, 1, 99, {} },
        { 0x44, "重发次数", C::kExtendedParam, 14, C::kReadWrite, 1, 84, {} },
        { 0x45, "重发间隔", C::kExtendedParam, 15, C::kReadWrite, 4, 85, {} },
        { 0x46, "休眠时间", C::kExtendedParam, 29, C::kReadWrite, 4, 89, {} },
        { 0x47, "工作模式", C::kExtendedParam, 46, C::kReadWrite, 1, 59, {} },
        { 0x48, "运行状态", C::kExtendedParam, 52, C::kReadWrite, 1, 109, {} },
        { 0x80, "读多个参数", C::kCommand, -1, C::kReadOnly, -1, -1, {} },
        { 0x82, "设备复位", C::kCommand, -1, C::kWriteOnly, 0, -1, {} },
        { 0x83, "恢复出厂设置", C::kCommand, -1, C::kWriteOnly, 0, -1, {} },
        { 0x85, "查询信号强度", C::kCommand, -1, C::kReadOnly, 2, -1, {} },
        { 0x8A, "搜索设备", C::kCommand, -1, C::kReadOnly, -1, -1, {} },
        { 0x8B, "模块登陆", C::kCommand, -1, C::kReadWrite, -1, -1, {} },
        { 0x8C, "透传配置使能", C::kCommand, -1, C::kWriteOnly, -1, -1, {} },
        { 0xC1, "启动自组网功能", C::kExtendedCommand, -1, C::kReadWrite, 2, -1, {} },
        { 0xCE, "进入升级模式", C::kExtendedCommand, -1, C::kWriteOnly, 0, -1, {} },
        { 0xCF, "固件升级", C::kExtendedCommand, -1, C::kWriteOnly, 0, -1, {} },
        { 0xD1, "透传模式发送数据头包含目标地址", C::kExtendedCommand, -1, C::kReadWrite, 1, -1, {} },
        { 0xD2, "透传模式接收数据头包含源地址", C::kExtendedCommand, -1, C::kReadWrite, 1, -1, {} },
    };
}

} // namespace radiocore
